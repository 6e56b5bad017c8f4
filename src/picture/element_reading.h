// The reading of a document's elements as the engine holds them, at the
// least cost to it: the tag and the text of an element, the values of its
// XML attributes found in one pass, and its element children with a tag,
// one after another. Texts are views into the document.
#ifndef NEK2TRAVIX_PICTURE_ELEMENT_READING_H_
#define NEK2TRAVIX_PICTURE_ELEMENT_READING_H_

#include <cstddef>
#include <string>
#include <string_view>

#include <xercesc/dom/DOM.hpp>

// The engine's text as a view; empty for none.
inline std::u16string_view ViewOf(const XMLCh* text) { return text == nullptr ? u"" : text; }

// True when the engine's text is name; inline, as it is asked of every
// attribute of every element read.
inline bool IsNamed(const XMLCh* text, std::u16string_view name) {
  for (const char16_t letter : name)
    if (*text++ != letter) return false;
  return *text == 0;
}

bool HasTag(const xercesc::DOMElement* element, std::u16string_view tag);

// The value of an attribute node.
std::u16string_view ValueOf(const xercesc::DOMNode* attribute);

// The values of the attributes named, in one pass over the element's
// attributes; empty for those it does not have.
template <size_t kCount>
void ReadAttributes(const xercesc::DOMElement* element, const std::u16string_view (&names)[kCount],
                    std::u16string_view (&values)[kCount]) {
  const xercesc::DOMNamedNodeMap* attributes = element->getAttributes();
  const XMLSize_t count = attributes->getLength();
  for (XMLSize_t i = 0; i < count; ++i) {
    const xercesc::DOMNode* attribute = attributes->item(i);
    const XMLCh* name = attribute->getNodeName();
    for (size_t j = 0; j < kCount; ++j) {
      if (!IsNamed(name, names[j])) continue;
      values[j] = ValueOf(attribute);
      break;
    }
  }
}

std::u16string_view AttributeOf(const xercesc::DOMElement* element, std::u16string_view name);

// The element children of parent, one after another.
const xercesc::DOMElement* FirstElement(const xercesc::DOMElement* parent);
const xercesc::DOMElement* NextElement(const xercesc::DOMElement* element);

// The element children of parent with the tag, one after another.
const xercesc::DOMElement* FirstChild(const xercesc::DOMElement* parent, std::u16string_view tag);
const xercesc::DOMElement* NextSibling(const xercesc::DOMElement* element,
                                       std::u16string_view tag);

// The text of an element: its CDATA sections and text, one after another.
std::u16string TextOf(const xercesc::DOMElement* element);

#endif  // NEK2TRAVIX_PICTURE_ELEMENT_READING_H_
