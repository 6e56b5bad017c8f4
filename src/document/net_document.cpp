#include "document/net_document.h"

#include <cstring>
#include <memory>
#include <new>

#include <xercesc/util/OutOfMemoryException.hpp>

#include "document/element_shapes.h"
#include "document/output_file.h"
#include "document/xml_engine.h"

using namespace xercesc;

DOMDocument* netDocument = nullptr;
DOMElement* rootElement = nullptr;
DOMElement* placeClassElement = nullptr;
DOMElement* transitionClassElement = nullptr;
DOMElement* commentClassElement = nullptr;
DOMElement* coarsePlaceClassElement = nullptr;
DOMElement* coarseTransitionClassElement = nullptr;
DOMElement* edgeClassElement = nullptr;

namespace {

const XMLCh kOutputEncoding[] = u"iso-8859-1";

struct ReleaseLsOutput {
  void operator()(DOMLSOutput* output) const { output->release(); }
};

DOMElement* AppendNamedElement(DOMElement* parent, const XMLCh* tag,
                               const XMLCh* name) {
  DOMElement* element = AppendElement(parent, tag);
  element->setAttribute(u"name", name);
  return element;
}

}  // namespace

void StartNetDocument(const XMLCh* importedName) {
  netDocument = domImplementation->createDocument(nullptr, u"Travix", nullptr);
  rootElement = netDocument->getDocumentElement();
  rootElement->setAttribute(u"version", u"2");
  rootElement->setAttribute(u"revision", u"0.94");
  rootElement->setAttribute(u"imported", importedName);
  BuildSkeleton();
}

bool BuildSkeleton() {
  AppendNamedElement(rootElement, u"netclass", u"Petri Net");

  DOMElement* nodeClasses = AppendElement(rootElement, u"nodeclasses");
  placeClassElement = AppendNamedElement(nodeClasses, u"nodeclass", u"Place");
  transitionClassElement =
      AppendNamedElement(nodeClasses, u"nodeclass", u"Transition");
  commentClassElement =
      AppendNamedElement(nodeClasses, u"nodeclass", u"Comment");
  coarsePlaceClassElement =
      AppendNamedElement(nodeClasses, u"nodeclass", u"Coarse Place");
  coarseTransitionClassElement =
      AppendNamedElement(nodeClasses, u"nodeclass", u"Coarse Transition");

  DOMElement* edgeClasses = AppendElement(rootElement, u"edgeclasses");
  edgeClassElement = AppendNamedElement(edgeClasses, u"edgeclass", u"Edge");
  return true;
}

namespace {

// Serialises netDocument into output; false when the engine failed. When
// memory runs out the output is abandoned and the exception goes on to the
// caller, which reports it as such.
bool SerialiseInto(PendingOutput& output) {
  try {
    OutputFormatTarget target(output);
    std::unique_ptr<DOMLSOutput, ReleaseLsOutput> destination(
        domImplementation->createLSOutput());
    destination->setEncoding(kOutputEncoding);
    destination->setByteStream(&target);
    const bool serialised = domWriter->write(netDocument, destination.get());
    target.flush();
    return serialised;
  } catch (const OutOfMemoryException&) {
    AbandonOutput(output);
    throw;
  } catch (const std::bad_alloc&) {
    AbandonOutput(output);
    throw;
  } catch (...) {
    return false;
  }
}

// Serialises netDocument into output and puts it in place. False with the
// reason in failure, or with output.needsNamedFile set and failure empty.
bool WriteInto(PendingOutput& output, std::string& failure) {
  if (!SerialiseInto(output) && !output.failed) {
    AbandonOutput(output);
    failure = "the XML engine could not serialise the document";
    return false;
  }
  if (CommitOutput(output)) return true;
  if (!output.needsNamedFile) failure = strerror(output.error);
  return false;
}

}  // namespace

bool WriteDocument(const std::string& outputPath, std::string& failure) {
  failure.clear();
  if (domWriter == nullptr || netDocument == nullptr) {
    failure = "there is no document or no serializer";
    return false;
  }
  PendingOutput output;
  if (!BeginOutput(outputPath, output)) {
    failure = strerror(output.error);
    return false;
  }
  if (WriteInto(output, failure)) return true;
  // The complete file could not be given a name: the document goes into a
  // named file instead.
  if (!output.needsNamedFile) return false;
  if (!BeginNamedOutput(outputPath, output)) {
    failure = strerror(output.error);
    return false;
  }
  return WriteInto(output, failure);
}

void EndNetDocument() {
  if (netDocument != nullptr) netDocument->release();
  netDocument = nullptr;
  rootElement = nullptr;
  placeClassElement = nullptr;
  transitionClassElement = nullptr;
  commentClassElement = nullptr;
  coarsePlaceClassElement = nullptr;
  coarseTransitionClassElement = nullptr;
  edgeClassElement = nullptr;
}
