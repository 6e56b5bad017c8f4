/*
 * Builds the small element trees the readers hang in the document. New elements come from the
 * owner document of the element they go under, so a caller passes only the parent. The other
 * functions go through AppendElement and AppendCData, except that a label graphic is created and
 * attached by hand. Both kinds of graphic are also counted in the node registry.
 */
#include "document/element_shapes.h"

#include <string>

#include "document/node_registry.h"

using namespace xercesc;

namespace {

// Reads never pass the terminator: each further character is looked at only after the one before
// it matched a bracket.
const XMLCh* FindCDataEnd(const XMLCh* text) {
  for (; *text != 0; ++text) {
    if (text[0] == u']' && text[1] == u']' && text[2] == u'>') return text;
  }
  return nullptr;
}

}  // namespace

DOMElement* CreateNodeElement(DOMElement* classElement) {
  return AppendElement(classElement, u"node");
}

// Elements are attached before they get children of their own: the engine
// checks a new child that has children against every ancestor of its parent.
DOMElement* AppendAttribute(DOMElement* owner, const XMLCh* name,
                            const XMLCh* value) {
  DOMElement* attribute = AppendElement(owner, u"attribute");
  attribute->setAttribute(u"name", name);
  AppendCData(attribute, value);
  return AppendElement(attribute, u"graphics");
}

bool AppendLabelGraphic(DOMElement* labelGraphics, const XMLCh* grparent,
                        const XMLCh* net, const XMLCh* xoff,
                        const XMLCh* yoff) {
  DOMElement* graphic =
      labelGraphics->getOwnerDocument()->createElement(u"graphic");
  graphic->setAttribute(u"net", net);
  if (*xoff != 0) graphic->setAttribute(u"xoff", xoff);
  if (*yoff != 0) graphic->setAttribute(u"yoff", yoff);
  graphic->setAttribute(u"grparent", grparent);
  // Attached only once its attributes are set; it has no children, so the order described above
  // does not matter here.
  labelGraphics->appendChild(graphic);
  CountBuiltElement(BuiltElement::kGraphic);
  return true;
}

void AppendNodeGraphic(DOMElement* nodeGraphics, const XMLCh* id,
                       const XMLCh* net, const XMLCh* x, const XMLCh* y,
                       const XMLCh* state) {
  DOMElement* graphic = AppendElement(nodeGraphics, u"graphic");
  graphic->setAttribute(u"id", id);
  graphic->setAttribute(u"net", net);
  graphic->setAttribute(u"x", x);
  graphic->setAttribute(u"y", y);
  if (*state != 0) graphic->setAttribute(u"state", state);
  CountBuiltElement(BuiltElement::kGraphic);
}

DOMElement* AppendElement(DOMNode* parent, const XMLCh* tag) {
  DOMElement* element = parent->getOwnerDocument()->createElement(tag);
  parent->appendChild(element);
  return element;
}

void AppendCData(DOMNode* parent, const XMLCh* text) {
  DOMDocument* document = parent->getOwnerDocument();
  const XMLCh* start = text;
  // The cut falls between "]]" and ">", and the search resumes at that ">". For "]]>]]>" the
  // sections hold "]]", ">]]" and ">".
  for (const XMLCh* end = FindCDataEnd(start); end != nullptr;
       end = FindCDataEnd(end + 2)) {
    const std::u16string piece(start, end + 2);
    parent->appendChild(document->createCDATASection(piece.c_str()));
    start = end + 2;
  }
  // Runs for an empty text too, so every value has at least one section.
  parent->appendChild(document->createCDATASection(start));
}
