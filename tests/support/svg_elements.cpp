/*
 * Parses the bytes with libxml2 and flattens the tree into a vector, each parent before its
 * children. Walk loops over siblings and recurses into children, handing down fill and offset in a
 * fresh copy, so no branch changes another. The results hold their own strings and outlive the
 * document, which is freed before returning.
 */
#include "support/svg_elements.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace {

struct Inherited {
  std::string fill;
  double x = 0;
  double y = 0;
};

void Walk(const xmlNode* node, const Inherited& inherited, std::vector<SvgElement>& elements) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    SvgElement element;
    element.tag = reinterpret_cast<const char*>(node->name);
    for (const xmlAttr* attribute = node->properties; attribute != nullptr;
         attribute = attribute->next) {
      // libxml2 allocates this copy, so it is released once the map has its own.
      xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
      element.attributes[reinterpret_cast<const char*>(attribute->name)] =
          reinterpret_cast<const char*>(value);
      xmlFree(value);
    }
    // Gathers the text of all descendants too, so a parent repeats its children's text.
    xmlChar* text = xmlNodeGetContent(node);
    element.text = reinterpret_cast<const char*>(text);
    xmlFree(text);
    Inherited own = inherited;
    const auto fill = element.attributes.find("fill");
    if (fill != element.attributes.end()) own.fill = fill->second;
    const auto transform = element.attributes.find("transform");
    double dx = 0;
    double dy = 0;
    // A transform that does not yield both numbers leaves the offset unchanged.
    if (transform != element.attributes.end() &&
        std::sscanf(transform->second.c_str(), "translate(%lf %lf)", &dx, &dy) == 2) {
      own.x += dx;
      own.y += dy;
    }
    element.fill = own.fill;
    // Leaves out the element's own translate: with translate(10 5) under an offset of (2, 3), it
    // records (2, 3) and its children (12, 8).
    element.translateX = inherited.x;
    element.translateY = inherited.y;
    elements.push_back(element);
    Walk(node->children, own, elements);
  }
}

}  // namespace

double SvgElement::Number(const std::string& name) const {
  const auto found = attributes.find(name);
  // "12px" gives 12, and text with no leading number gives 0, not NaN.
  return found == attributes.end() ? NAN : std::strtod(found->second.c_str(), nullptr);
}

std::vector<SvgElement> SvgElements(const std::string& bytes) {
  std::vector<SvgElement> elements;
  xmlDocPtr document = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "picture.svg",
                                     nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING);
  if (document == nullptr) return elements;
  Walk(xmlDocGetRootElement(document), Inherited(), elements);
  xmlFreeDoc(document);
  return elements;
}

std::vector<SvgElement> SvgElementsTagged(const std::vector<SvgElement>& elements,
                                          const std::string& tag) {
  std::vector<SvgElement> tagged;
  for (const SvgElement& element : elements)
    if (element.tag == tag) tagged.push_back(element);
  return tagged;
}
