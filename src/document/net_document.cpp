#include "document/net_document.h"

#include <memory>

#include "document/element_shapes.h"
#include "document/node_registry.h"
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

bool WriteDocument(const std::string& outputPath) {
  if (domWriter == nullptr || netDocument == nullptr) return false;
  PendingOutput output;
  if (!BeginOutput(outputPath, output)) return false;
  bool serialised = false;
  try {
    OutputFormatTarget target(output);
    std::unique_ptr<DOMLSOutput, ReleaseLsOutput> destination(
        domImplementation->createLSOutput());
    destination->setEncoding(kOutputEncoding);
    destination->setByteStream(&target);
    serialised = domWriter->write(netDocument, destination.get());
    target.flush();
  } catch (...) {
    serialised = false;
  }
  if (!serialised) {
    AbandonOutput(output);
    return false;
  }
  return CommitOutput(output);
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
  ResetRegistry();
}
