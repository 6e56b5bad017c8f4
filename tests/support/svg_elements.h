// An SVG picture as a second parser reads it: every element in document
// order with its attributes, its text, the fill it inherits and the
// translation that its ancestors' transforms add up to.
#ifndef NEK2TRAVIX_TESTS_SUPPORT_SVG_ELEMENTS_H_
#define NEK2TRAVIX_TESTS_SUPPORT_SVG_ELEMENTS_H_

#include <map>
#include <string>
#include <vector>

struct SvgElement {
  std::string tag;
  std::map<std::string, std::string> attributes;
  // Its text, UTF-8, as libxml2 reads it.
  std::string text;
  // Its own fill or, without one, the nearest ancestor's.
  std::string fill;
  double translateX = 0;
  double translateY = 0;

  // The attribute's value as a number; NaN when it has none.
  double Number(const std::string& name) const;
};

// The elements of bytes; empty when they are no well-formed XML.
std::vector<SvgElement> SvgElements(const std::string& bytes);

// The elements with the tag.
std::vector<SvgElement> SvgElementsTagged(const std::vector<SvgElement>& elements,
                                          const std::string& tag);

#endif  // NEK2TRAVIX_TESTS_SUPPORT_SVG_ELEMENTS_H_
