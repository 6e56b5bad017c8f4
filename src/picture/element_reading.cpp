#include "picture/element_reading.h"

using namespace xercesc;

namespace {

// The element after node among its siblings, or node itself when it is
// one; the engine's own element walk costs a type test for each step.
const DOMElement* ElementFrom(const DOMNode* node) {
  while (node != nullptr && node->getNodeType() != DOMNode::ELEMENT_NODE)
    node = node->getNextSibling();
  return static_cast<const DOMElement*>(node);
}

}  // namespace

bool HasTag(const DOMElement* element, std::u16string_view tag) {
  return ViewOf(element->getTagName()) == tag;
}

// An attribute's value is the text node it holds; asked for its value, the
// engine first tests the type of that node.
std::u16string_view ValueOf(const DOMNode* attribute) {
  const DOMNode* text = attribute->getFirstChild();
  if (text == nullptr) return u"";
  if (text->getNextSibling() != nullptr) return ViewOf(attribute->getNodeValue());
  return ViewOf(text->getNodeValue());
}

std::u16string_view AttributeOf(const DOMElement* element, std::u16string_view name) {
  const std::u16string_view names[] = {name};
  std::u16string_view values[1];
  ReadAttributes(element, names, values);
  return values[0];
}

const DOMElement* FirstElement(const DOMElement* parent) {
  return ElementFrom(parent->getFirstChild());
}

const DOMElement* NextElement(const DOMElement* element) {
  return ElementFrom(element->getNextSibling());
}

const DOMElement* FirstChild(const DOMElement* parent, std::u16string_view tag) {
  const DOMElement* child = FirstElement(parent);
  while (child != nullptr && !HasTag(child, tag)) child = NextElement(child);
  return child;
}

const DOMElement* NextSibling(const DOMElement* element, std::u16string_view tag) {
  const DOMElement* sibling = NextElement(element);
  while (sibling != nullptr && !HasTag(sibling, tag)) sibling = NextElement(sibling);
  return sibling;
}

std::u16string TextOf(const DOMElement* element) {
  std::u16string text;
  for (const DOMNode* child = element->getFirstChild(); child != nullptr;
       child = child->getNextSibling()) {
    const DOMNode::NodeType type = child->getNodeType();
    if (type == DOMNode::CDATA_SECTION_NODE || type == DOMNode::TEXT_NODE)
      text += ViewOf(child->getNodeValue());
  }
  return text;
}
