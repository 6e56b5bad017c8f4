#include "document/net_document.h"

#include <unistd.h>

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

bool BeginFile(bool named, const std::string& path, PendingOutput& output) {
  return named ? BeginNamedOutput(path, output) : BeginOutput(path, output);
}

// Says why an output failed: the system's reason in failure, or needsNamed
// set when only its name could not be given. Always false.
bool OutputFailed(const PendingOutput& output, std::string& failure, bool& needsNamed) {
  if (output.needsNamedFile)
    needsNamed = true;
  else
    failure = strerror(output.error);
  return false;
}

// Writes the companion's file, abandoning the document's output too should
// memory run out while it does.
bool WriteCompanion(bool named, CompanionFile& companion, PendingOutput& document,
                    PendingOutput& output) {
  if (!BeginFile(named, companion.path, output)) return false;
  try {
    companion.write(output);
  } catch (...) {
    AbandonOutput(output);
    AbandonOutput(document);
    throw;
  }
  return true;
}

// Writes the document, and the companion's file when there is one, into
// files without a name unless named is set, and puts them in place. False
// with the reason in failure, or with needsNamed set and failure empty.
bool WriteFiles(bool named, const std::string& outputPath, CompanionFile* companion,
                std::string& failure, bool& needsNamed) {
  PendingOutput document;
  if (!BeginFile(named, outputPath, document))
    return OutputFailed(document, failure, needsNamed);
  if (!SerialiseInto(document) && !document.failed) {
    AbandonOutput(document);
    failure = "the XML engine could not serialise the document";
    return false;
  }
  PendingOutput side;
  if (companion != nullptr && !document.failed &&
      !WriteCompanion(named, *companion, document, side)) {
    AbandonOutput(document);
    companion->failed = true;
    return OutputFailed(side, failure, needsNamed);
  }
  if (!FinishOutput(document)) {
    AbandonOutput(side);
    ReleaseHeldSignals();
    return OutputFailed(document, failure, needsNamed);
  }
  if (companion != nullptr && !(FinishOutput(side) && PutOutputInPlace(side))) {
    AbandonOutput(document);
    ReleaseHeldSignals();
    companion->failed = !side.needsNamedFile;
    return OutputFailed(side, failure, needsNamed);
  }
  if (PutOutputInPlace(document)) return true;
  if (companion != nullptr) unlink(companion->path.c_str());
  ReleaseHeldSignals();
  return OutputFailed(document, failure, needsNamed);
}

}  // namespace

bool WriteDocument(const std::string& outputPath, std::string& failure,
                   CompanionFile* companion) {
  failure.clear();
  if (domWriter == nullptr || netDocument == nullptr) {
    failure = "there is no document or no serializer";
    return false;
  }
  bool needsNamed = false;
  if (WriteFiles(false, outputPath, companion, failure, needsNamed)) return true;
  // A complete file could not be given a name: both go into named files.
  if (!needsNamed) return false;
  return WriteFiles(true, outputPath, companion, failure, needsNamed);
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
