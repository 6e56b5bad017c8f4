/*
 * Checks the element reading on small elements built under the fixture's root element. One test
 * reads attributes in a single pass, among them an empty and a missing one; the other mixes
 * elements, text, CDATA and a comment under one parent and reads them back by tag, in order and as
 * text. The results are joined into strings, so a child skipped, repeated or out of order changes
 * the outcome.
 */
#include "picture/element_reading.h"

#include <string>

#include <gtest/gtest.h>

#include "document/element_shapes.h"
#include "document/net_document.h"
#include "support/document_fixture.h"

using namespace xercesc;

namespace {

class ElementReadingTest : public DocumentFixture {};

TEST_F(ElementReadingTest, AttributesAreReadInOnePassAndEmptyWhenMissing) {
  DOMElement* element = AppendElement(rootElement, u"graphic");
  element->setAttribute(u"y", u"20");
  element->setAttribute(u"id", u"7");
  element->setAttribute(u"xx", u"wrong");
  element->setAttribute(u"x", u"");
  static constexpr std::u16string_view kNames[] = {u"id", u"x", u"y", u"net"};
  // The "-" shows which slots are written: x is present but empty and clears its slot, while net
  // is missing and leaves its slot alone. A caller that wants empty for a missing attribute must
  // start with empty views, as AttributeOf does.
  std::u16string_view values[4] = {u"-", u"-", u"-", u"-"};
  ReadAttributes(element, kNames, values);
  EXPECT_EQ(values[0], u"7");
  EXPECT_EQ(values[1], u"");
  EXPECT_EQ(values[2], u"20");
  EXPECT_EQ(values[3], u"-");
  EXPECT_EQ(AttributeOf(element, u"xx"), u"wrong");
  // "i" is the start of "id", but IsNamed also requires the text to end there.
  EXPECT_EQ(AttributeOf(element, u"i"), u"");
}

// The children with a tag are found past text, CDATA and elements of other
// tags, and an element's text is all its text and CDATA, not its
// children's.
TEST_F(ElementReadingTest, ChildrenWithATagAndTheTextOfAnElement) {
  DOMElement* parent = AppendElement(rootElement, u"points");
  DOMDocument* document = parent->getOwnerDocument();
  parent->appendChild(document->createTextNode(u"a"));
  // This tag begins with the one sought, so a match on the beginning alone would put "0" into
  // found.
  AppendElement(parent, u"pointx")->setAttribute(u"n", u"0");
  AppendElement(parent, u"point")->setAttribute(u"n", u"1");
  AppendCData(parent, u"b]]>c");
  parent->appendChild(document->createComment(u"not text"));
  AppendElement(parent, u"other")->appendChild(document->createTextNode(u"inner"));
  AppendElement(parent, u"point")->setAttribute(u"n", u"2");
  parent->appendChild(document->createTextNode(u"d"));
  std::u16string found;
  for (const DOMElement* point = FirstChild(parent, u"point"); point != nullptr;
       point = NextSibling(point, u"point"))
    found += AttributeOf(point, u"n");
  EXPECT_EQ(found, u"12");
  std::u16string tags;
  for (const DOMElement* child = FirstElement(parent); child != nullptr;
       child = NextElement(child))
    tags += std::u16string(ViewOf(child->getTagName())) + u" ";
  EXPECT_EQ(tags, u"pointx point other point ");
  EXPECT_EQ(TextOf(parent), u"ab]]>cd");
  EXPECT_EQ(FirstChild(parent, u"graphics"), nullptr);
  EXPECT_TRUE(HasTag(FirstElement(parent), u"pointx"));
  EXPECT_FALSE(HasTag(FirstElement(parent), u"point"));
}

}  // namespace
