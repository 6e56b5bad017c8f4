/*
 * Lays down the fixed top of a net document and keeps its class elements in globals, so that code
 * elsewhere can append to them without searching the tree. rootElement must already point at the
 * current document's root when BuildSkeleton runs, since it is neither set nor tested here.
 */
#include "document/skeleton.h"

#include "document/element_shapes.h"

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

DOMElement* AppendNamedElement(DOMElement* parent, const XMLCh* tag,
                               const XMLCh* name) {
  DOMElement* element = AppendElement(parent, tag);
  element->setAttribute(u"name", name);
  return element;
}

}  // namespace

// A second call on the same root would add a second frame and move the handles to it, so one call
// belongs to each new document.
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
