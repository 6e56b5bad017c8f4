/*
 * Builds the elements that readers add to the document, each created through its parent's owner
 * document, so callers pass no document along. AppendElement and AppendCData do the work beneath
 * most of the others. Graphics are entered in the registry's counts here as they are attached;
 * nodes and attributes are not.
 */
#include "document/element_shapes.h"

#include <string>

#include "document/element_names.h"
#include "document/node_registry.h"

using namespace xercesc;

namespace {

// Finds the first "]]>" in a null-terminated text, or gives null. Looking ahead stays within the
// text, because each comparison that meets the terminator fails and stops the ones after it.
const XMLCh* FindCDataEnd(const XMLCh* text) {
  for (; *text != 0; ++text) {
    if (text[0] == u']' && text[1] == u']' && text[2] == u'>') return text;
  }
  return nullptr;
}

}  // namespace

DOMElement* CreateNodeElement(DOMElement* classElement) {
  return AppendElement(classElement, kNodeTag);
}

// Elements are attached before they get children of their own: the engine
// checks a new child that has children against every ancestor of its parent.
DOMElement* AppendAttribute(DOMElement* owner, const XMLCh* name,
                            const XMLCh* value) {
  DOMElement* attribute = AppendElement(owner, kAttributeTag);
  attribute->setAttribute(kNameAttribute, name);
  AppendCData(attribute, value);
  return AppendElement(attribute, kGraphicsTag);
}

// The result is always true. Unlike the offsets, net and grparent are written even when empty.
bool AppendLabelGraphic(DOMElement* labelGraphics, const XMLCh* grparent,
                        const XMLCh* net, const XMLCh* xoff,
                        const XMLCh* yoff) {
  DOMElement* graphic =
      labelGraphics->getOwnerDocument()->createElement(kGraphicTag);
  graphic->setAttribute(kNetAttribute, net);
  if (*xoff != 0) graphic->setAttribute(kXoffAttribute, xoff);
  if (*yoff != 0) graphic->setAttribute(kYoffAttribute, yoff);
  graphic->setAttribute(kGrparentAttribute, grparent);
  labelGraphics->appendChild(graphic);
  CountBuiltElement(BuiltElement::kGraphic);
  return true;
}

void AppendNodeGraphic(DOMElement* nodeGraphics, const XMLCh* id,
                       const XMLCh* net, const XMLCh* x, const XMLCh* y,
                       const XMLCh* state) {
  DOMElement* graphic = AppendElement(nodeGraphics, kGraphicTag);
  graphic->setAttribute(kIdAttribute, id);
  graphic->setAttribute(kNetAttribute, net);
  graphic->setAttribute(kXAttribute, x);
  graphic->setAttribute(kYAttribute, y);
  if (*state != 0) graphic->setAttribute(kStateAttribute, state);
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
  // The cut falls between the brackets and the ">": "a]]>b" becomes the sections "a]]" and ">b",
  // neither of which holds "]]>". The search resumes at the ">", so the same match is not found
  // twice.
  for (const XMLCh* end = FindCDataEnd(start); end != nullptr;
       end = FindCDataEnd(end + 2)) {
    const std::u16string piece(start, end + 2);
    parent->appendChild(document->createCDATASection(piece.c_str()));
    start = end + 2;
  }
  // This also runs for an empty text, which therefore still gets one empty section.
  parent->appendChild(document->createCDATASection(start));
}
