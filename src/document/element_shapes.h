// The element shapes shared by every reader: nodes under their class
// element, attributes that carry a CDATA value and their label graphics,
// the label graphics themselves and a node's graphic for one drawing. New
// elements belong to the document of the element they are appended to.
#ifndef NEK2TRAVIX_DOCUMENT_ELEMENT_SHAPES_H_
#define NEK2TRAVIX_DOCUMENT_ELEMENT_SHAPES_H_

#include <xercesc/dom/DOM.hpp>

// Creates a `node` element as the last child of classElement.
xercesc::DOMElement* CreateNodeElement(xercesc::DOMElement* classElement);

// Appends an `attribute` named name with value as CDATA, followed by its
// label `graphics` element, which is returned.
xercesc::DOMElement* AppendAttribute(xercesc::DOMElement* owner,
                                     const XMLCh* name, const XMLCh* value);

// Appends one label `graphic`; an empty xoff or yoff is left out.
bool AppendLabelGraphic(xercesc::DOMElement* labelGraphics,
                        const XMLCh* grparent, const XMLCh* net,
                        const XMLCh* xoff, const XMLCh* yoff);

// Appends the `graphic` of one drawing of a node to the node's own
// graphics; an empty state is left out.
void AppendNodeGraphic(xercesc::DOMElement* nodeGraphics, const XMLCh* id,
                       const XMLCh* net, const XMLCh* x, const XMLCh* y,
                       const XMLCh* state);

// Creates an element and appends it to parent.
xercesc::DOMElement* AppendElement(xercesc::DOMNode* parent, const XMLCh* tag);

// Appends text as CDATA so that any XML reader reads back exactly text: a
// "]]>" inside it is split across two adjacent sections.
void AppendCData(xercesc::DOMNode* parent, const XMLCh* text);

#endif  // NEK2TRAVIX_DOCUMENT_ELEMENT_SHAPES_H_
