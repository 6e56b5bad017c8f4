/*
 * Checks the element builders in two ways. The shape tests build elements under netDocument or
 * placeClassElement and compare the string Compact gives with literal markup. The CDATA test goes
 * further: it writes the whole document to a file through WriteDocument and reads the attribute
 * values back, because splitting a value is right only if a reader joins it again.
 */
#include "document/element_shapes.h"

#include <cstdint>
#include <string>

#include "document/net_document.h"
#include "document/xml_engine.h"
#include "document/xml_text.h"
#include "support/document_fixture.h"
#include "support/program_runner.h"

using namespace xercesc;

namespace {

class ElementShapesTest : public DocumentFixture {
 protected:
  // Writes netDocument as the converter writes its output files.
  std::string WrittenDocument() {
    const std::string path = directory_ / "shapes.tvnek";
    // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT; after a
    // failure the test goes on with whatever the file holds.
    EXPECT_TRUE(CreateWriter());
    uint64_t bytes = 0;
    std::string failure;
    EXPECT_TRUE(WriteDocument(PlaceOfPath(path), bytes, failure)) << failure;
    return ReadFileBytes(path);
  }

  TemporaryDirectory directory_;
};

TEST_F(ElementShapesTest, LabelGraphicLeavesOutEmptyOffsetsOnly) {
  // The expected attributes stand in name order, not in the order AppendLabelGraphic sets them:
  // grparent is set last but comes first. The offsets are text, so "0" and "-0" count as present
  // and are kept as they were spelled; only the empty string is left out.
  static const struct {
    const char16_t* xoff;
    const char16_t* yoff;
    const char* graphic;
  } kCases[] = {
      {u"", u"", "<graphic grparent=\"7\" net=\"1\"/>"},
      {u"0", u"-3", "<graphic grparent=\"7\" net=\"1\" xoff=\"0\" yoff=\"-3\"/>"},
      {u"5", u"", "<graphic grparent=\"7\" net=\"1\" xoff=\"5\"/>"},
      {u"", u"-0", "<graphic grparent=\"7\" net=\"1\" yoff=\"-0\"/>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.graphic);
    DOMElement* labels = netDocument->createElement(u"graphics");
    AppendLabelGraphic(labels, u"7", u"1", c.xoff, c.yoff);
    EXPECT_EQ(Compact(labels), std::string("<graphics>") + c.graphic +
                                   "</graphics>");
  }
}

// Unlike the offsets, net and grparent are set even when empty. The second call also shows that
// graphics gather in the same parent in call order.
TEST_F(ElementShapesTest, LabelGraphicSetsEmptyNetAndParent) {
  DOMElement* labels = netDocument->createElement(u"graphics");
  AppendLabelGraphic(labels, u"1", u"2", u"", u"");
  AppendLabelGraphic(labels, u"", u"", u"3", u"4");
  EXPECT_EQ(Compact(labels),
            "<graphics><graphic grparent=\"1\" net=\"2\"/>"
            "<graphic grparent=\"\" net=\"\" xoff=\"3\" yoff=\"4\"/></graphics>");
}

TEST_F(ElementShapesTest, NodeGraphicLeavesOutAnEmptyStateOnly) {
  static const struct {
    const char16_t* state;
    const char* graphic;
  } kCases[] = {
      {u"", "<graphic id=\"7\" net=\"1\" x=\"-2\" y=\"03\"/>"},
      {u"16", "<graphic id=\"7\" net=\"1\" state=\"16\" x=\"-2\" y=\"03\"/>"},
  };
  // The graphics element is attached under a node of the real document first, so the graphics
  // added below must belong to netDocument.
  DOMElement* nodeGraphics = AppendElement(CreateNodeElement(placeClassElement),
                                           u"graphics");
  std::string graphics;
  // Both cases go into the same parent, so the expected text grows with each round and the check
  // after the loop covers them together.
  for (const auto& c : kCases) {
    AppendNodeGraphic(nodeGraphics, u"7", u"1", u"-2", u"03", c.state);
    graphics += c.graphic;
  }
  EXPECT_EQ(Compact(nodeGraphics), "<graphics>" + graphics + "</graphics>");
  EXPECT_EQ(nodeGraphics->getOwnerDocument(), netDocument);
}

// Covers the order of nodes under their class element and the order inside an attribute: CDATA
// first, then the label graphics that AppendAttribute returns. An empty value still gets its empty
// section.
TEST_F(ElementShapesTest, AttributeHoldsItsValueThenItsLabelGraphics) {
  DOMElement* node = CreateNodeElement(placeClassElement);
  DOMElement* second = CreateNodeElement(placeClassElement);
  EXPECT_EQ(placeClassElement->getFirstElementChild(), node);
  EXPECT_EQ(placeClassElement->getLastElementChild(), second);

  DOMElement* nameLabels = AppendAttribute(node, u"Name", u"A");
  DOMElement* emptyLabels = AppendAttribute(node, u"Empty", u"");
  EXPECT_EQ(Compact(node),
            "<node><attribute name=\"Name\"><![CDATA[A]]><graphics/></attribute>"
            "<attribute name=\"Empty\"><![CDATA[]]><graphics/></attribute>"
            "</node>");
  for (DOMElement* labels : {nameLabels, emptyLabels}) {
    const DOMNode* attribute = labels->getParentNode();
    // Exactly two children: neither value contains "]]>", so each stays in one section.
    EXPECT_EQ(attribute->getChildNodes()->getLength(), 2u);
    EXPECT_EQ(attribute->getFirstChild()->getNodeType(),
              DOMNode::CDATA_SECTION_NODE);
    EXPECT_EQ(attribute->getLastChild(), labels);
    EXPECT_FALSE(labels->hasAttributes());
  }
  // The sibling node must not have received anything meant for the first.
  EXPECT_EQ(Compact(second), "<node/>");
}

TEST_F(ElementShapesTest, CDataEndInsideAValueReadsBackAsWritten) {
  // Mixes real section ends with near misses. "]]]>" has its end at the second bracket and splits
  // into "]]]" and ">", while "]] >" and "x]]" must pass through whole. The others cover markup
  // characters, a line break and bytes above ASCII.
  static const char* const kTexts[] = {
      "a]]>b",  "]]>",    "]]>]]>", "]]]>",   "]]]]>>",  "a]]>>b",
      "]]>\n]]>", "x]]",  "]]",     ">",      "]>",      "",
      "plain",  "<&>\"'", "caf\xe9 ]]> \xff", "]] >",
  };
  for (const char* text : kTexts) {
    SCOPED_TRACE(std::string("[") + text + "]");
    StartFreshFile();
    // Latin-1 turns each byte into the character with the same code, which is why the values read
    // back are compared with Latin1ToUtf8 of the same bytes.
    const XmlText value(wxString(text, wxConvISO8859_1));
    DOMElement* node = CreateNodeElement(placeClassElement);
    AppendAttribute(node, u"Name", value);
    // The comment node's shape: the value follows the label graphics.
    DOMElement* comment = AppendElement(node, u"attribute");
    comment->setAttribute(u"name", u"Comment");
    AppendElement(comment, u"graphics");
    AppendCData(comment, value);

    const std::string written = WrittenDocument();
    EXPECT_EQ(XmlWellFormednessError(written), "");
    EXPECT_EQ(ReadBackAttributeText(written, "Name"), Latin1ToUtf8(text));
    EXPECT_EQ(ReadBackAttributeText(written, "Comment"), Latin1ToUtf8(text));
  }
}

}  // namespace
