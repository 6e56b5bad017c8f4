// The element shapes shared by every reader: nodes under their class
// element, attributes that carry a CDATA value and their label graphics,
// and the label graphics themselves.
#ifndef NEK2TRAVIX_DOCUMENT_ELEMENT_SHAPES_H_
#define NEK2TRAVIX_DOCUMENT_ELEMENT_SHAPES_H_

#include <xercesc/dom/DOM.hpp>

// Added to the counter value drawn for a comment to give its graphic an id.
constexpr int commentIdOffset = 50000;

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

// Creates an element of netDocument and appends it to parent.
xercesc::DOMElement* AppendElement(xercesc::DOMNode* parent, const XMLCh* tag);

// Appends text as CDATA so that any XML reader reads back exactly text: a
// "]]>" inside it is split across two adjacent sections.
void AppendCData(xercesc::DOMNode* parent, const XMLCh* text);

#endif  // NEK2TRAVIX_DOCUMENT_ELEMENT_SHAPES_H_
