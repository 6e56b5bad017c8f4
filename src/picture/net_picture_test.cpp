/*
 * Builds small documents in memory, draws them and checks the SVG elements that come out. A test
 * first adds nodes, arcs or a comment under the fixture's class elements, then calls Picture,
 * which passes the document through a DrawingsReader, draws what was read and parses the bytes
 * back into a list of elements. The expectations pick from that list by tag, colour or
 * translation, and several rely on the order in which elements are written. Whatever a test adds
 * must be in place before it calls Picture, because the list is not updated afterwards.
 */
#include "picture/net_picture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xercesc/framework/MemBufFormatTarget.hpp>

#include "document/element_shapes.h"
#include "document/net_document.h"
#include "support/document_fixture.h"
#include "support/svg_elements.h"

using namespace xercesc;

namespace {

// The fill expected of a transition whose logic kind is not 0. Colours are compared as text, so
// the spelling must be the one the picture writes.
const char kOutline[] = "#1f4e8c";
// The stroke that tells a panel's frame from the other rectangles, such as transitions.
const char kFrame[] = "#a0a0a0";

class NetPictureTest : public DocumentFixture {
 protected:
  // A node with one drawing at x, y on net, its name's label at (5, 20).
  static DOMElement* AddNode(DOMElement* classElement, const XMLCh* id, const XMLCh* net,
                             const XMLCh* x, const XMLCh* y) {
    // The id goes to the drawing and to its label graphic, which ties the two together; arcs name
    // their ends by this same id.
    DOMElement* node = CreateNodeElement(classElement);
    AppendLabelGraphic(AppendAttribute(node, u"Name", u"n"), id, net, u"5", u"20");
    AppendNodeGraphic(AppendElement(node, u"graphics"), id, net, x, y, u"");
    return node;
  }

  // Adds an arc with one drawing on net 1 and a single bend point. The source and target are ids
  // of node drawings, as given to AddNode, not ids of nodes. Every arc drawing made here has the
  // id 90, so the picture must not depend on it being unique.
  static void AddArc(const XMLCh* multiplicity, const XMLCh* source, const XMLCh* target,
                     const XMLCh* pointX, const XMLCh* pointY) {
    DOMElement* edge = AppendElement(edgeClassElement, u"edge");
    AppendAttribute(edge, u"Multiplicity", multiplicity);
    DOMElement* graphic = AppendElement(AppendElement(edge, u"graphics"), u"graphic");
    graphic->setAttribute(u"id", u"90");
    graphic->setAttribute(u"net", u"1");
    graphic->setAttribute(u"source", source);
    graphic->setAttribute(u"target", target);
    DOMElement* point = AppendElement(AppendElement(graphic, u"points"), u"point");
    point->setAttribute(u"x", pointX);
    point->setAttribute(u"y", pointY);
  }

  std::vector<SvgElement> Picture(uint64_t* unplaced = nullptr) {
    DrawingsReader reader;
    // The text that Compact returns is dropped; the call is made to feed the reader, so it has to
    // come before Drawings().
    Compact(netDocument, &reader);
    MemBufFormatTarget target;
    uint64_t count = 0;
    DrawNetPicture(reader.Drawings(), target, count);
    if (unplaced != nullptr) *unplaced = count;
    // The length is passed along, so the copy does not depend on a terminating zero, and it is
    // made while target still owns the buffer.
    return SvgElements(
        std::string(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen()));
  }

  static std::vector<std::string> Texts(const std::vector<SvgElement>& elements) {
    std::vector<std::string> texts;
    for (const SvgElement& text : SvgElementsTagged(elements, "text")) texts.push_back(text.text);
    return texts;
  }
};

// Compares whole texts, so "2" is not found in a panel's label "net 2".
bool Holds(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(NetPictureTest, DocumentWithoutDrawingsSaysSo) {
  const std::vector<SvgElement> picture = Picture();
  ASSERT_FALSE(picture.empty());
  EXPECT_EQ(picture[0].tag, "svg");
  // Comparing the whole list also shows that no panel label is written.
  EXPECT_EQ(Texts(picture), std::vector<std::string>{"no drawings"});
}

// Each net has a panel of its own, labelled, one below the other, and
// each node lies inside its net's panel.
TEST_F(NetPictureTest, EachNetIsALabelledPanelFittedToItsDrawings) {
  // The drawing on net 2 is added first, so the panel order checked below cannot come from the
  // order in the document. Its negative x shows that a panel need not start at the origin.
  AddNode(placeClassElement, u"1", u"2", u"-500", u"40");
  AddNode(placeClassElement, u"2", u"1", u"0", u"0");
  AddNode(placeClassElement, u"3", u"1", u"300", u"200");
  const std::vector<SvgElement> picture = Picture();
  std::vector<SvgElement> frames;
  for (const SvgElement& rect : SvgElementsTagged(picture, "rect"))
    if (rect.attributes.count("stroke") != 0 && rect.attributes.at("stroke") == kFrame)
      frames.push_back(rect);
  ASSERT_EQ(frames.size(), 2u);
  const std::vector<std::string> texts = Texts(picture);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_TRUE(Holds(texts, "net 1"));
  EXPECT_TRUE(Holds(texts, "net 2"));
  // Panels may touch but not overlap.
  EXPECT_LE(frames[0].Number("y") + frames[0].Number("height"), frames[1].Number("y"));
  // Net 1 spans 300 by 200 and more, net 2 a single place.
  EXPECT_GT(frames[0].Number("width"), 300);
  EXPECT_GT(frames[0].Number("height"), 200);
  // A panel measured from the origin would have to be over 500 wide to reach the place at x -500.
  EXPECT_LT(frames[1].Number("width"), 100);
  const std::vector<SvgElement> circles = SvgElementsTagged(picture, "circle");
  ASSERT_EQ(circles.size(), 3u);
  // Net 1's panel and its places come first.
  const SvgElement* const frameOf[] = {&frames[0], &frames[0], &frames[1]};
  for (size_t i = 0; i < circles.size(); ++i) {
    SCOPED_TRACE(i);
    const SvgElement& circle = circles[i];
    const SvgElement& frame = *frameOf[i];
    // A circle's centre is in the net's own coordinates and needs the translation added, while the
    // frame's numbers are already those of the picture. The radius is then taken off and added so
    // that the whole circle is tested, not its centre alone.
    const double x = circle.Number("cx") + circle.translateX;
    const double y = circle.Number("cy") + circle.translateY;
    const double r = circle.Number("r");
    EXPECT_GE(x - r, frame.Number("x"));
    EXPECT_LE(x + r, frame.Number("x") + frame.Number("width"));
    EXPECT_GE(y - r, frame.Number("y"));
    EXPECT_LE(y + r, frame.Number("y") + frame.Number("height"));
  }
  EXPECT_GE(picture[0].Number("width"), frames[0].Number("x") + frames[0].Number("width"));
  EXPECT_GE(picture[0].Number("height"), frames[1].Number("y") + frames[1].Number("height"));
}

TEST_F(NetPictureTest, NodesShowTheirKindMarkingAndOutline) {
  AppendAttribute(AddNode(placeClassElement, u"1", u"1", u"0", u"0"), u"Marking", u"0");
  AppendAttribute(AddNode(placeClassElement, u"2", u"1", u"100", u"0"), u"Marking", u"7");
  DOMElement* logic = AddNode(transitionClassElement, u"3", u"1", u"200", u"0");
  logic->setAttribute(u"logic", u"1");
  AppendAttribute(logic, u"Logic", u"3");
  AppendAttribute(AddNode(transitionClassElement, u"4", u"1", u"300", u"0"), u"Logic", u"0");
  AddNode(coarsePlaceClassElement, u"5", u"1", u"400", u"0");
  AddNode(coarseTransitionClassElement, u"6", u"1", u"500", u"0");
  const std::vector<SvgElement> picture = Picture();
  std::vector<std::string> shapes;
  for (const SvgElement& element : picture) {
    // The panel's own rectangles, such as its frame, have no translation; skipping them leaves the
    // shapes of the nodes.
    if (element.translateX == 0 && element.translateY == 0) continue;
    if (element.tag == "circle" || element.tag == "rect")
      shapes.push_back(element.tag + " " + element.fill);
  }
  // Six nodes give eight shapes, because each coarse node adds a second one without fill for its
  // inner or outer outline.
  EXPECT_EQ(shapes, (std::vector<std::string>{"circle #ffffff", "circle #ffffff",
                                              "rect " + std::string(kOutline), "rect #ffffff",
                                              "circle #ffffff", "circle none", "rect #ffffff",
                                              "rect none"}));
  const std::vector<std::string> texts = Texts(picture);
  // Covers both the marking 0 of the first place and the logic kind 0 of the second transition.
  EXPECT_FALSE(Holds(texts, "0"));
  EXPECT_TRUE(Holds(texts, "7"));
  EXPECT_TRUE(Holds(texts, "3"));
  // A name sits at its label offset from the node, as the top left corner
  // of its text.
  for (const SvgElement& text : SvgElementsTagged(picture, "text")) {
    if (text.text != "n") continue;
    // The nodes stand at multiples of 100, so taking off the offset 5 must leave such a multiple:
    // 305 gives 300 and remainder 0.
    EXPECT_EQ(std::fmod(text.Number("x") - 5, 100), 0);
    // SVG places text by its baseline, which lies below the top edge at 20 but by less than 11.
    EXPECT_GT(text.Number("y"), 20);
    EXPECT_LT(text.Number("y"), 20 + 11);
  }
}

// The line runs from the source's outline through the point to the
// target's, which the arrowhead's tip touches.
TEST_F(NetPictureTest, ArcRunsBetweenTheOutlinesWithItsMultiplicityWhenNotOne) {
  AddNode(placeClassElement, u"1", u"1", u"0", u"0");
  AddNode(transitionClassElement, u"2", u"1", u"100", u"0");
  AddArc(u"2", u"1", u"2", u"50", u"0");
  AddArc(u"1", u"2", u"1", u"50", u"100");
  const std::vector<SvgElement> picture = Picture();
  const std::vector<SvgElement> lines = SvgElementsTagged(picture, "polyline");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].attributes.at("points"), "14,0 50,0 93,0");
  // The second arc leaves the transition at (100, 0) towards (50, 100). A half width of 7 and a
  // half height of 14 are both reached at 0.14 of that way, giving the corner 93,14. It enters the
  // place at radius 14 along the same slope: 14 times (0.447, 0.894) is 6.3,12.5 after rounding.
  EXPECT_EQ(lines[1].attributes.at("points"), "93,14 50,100 6.3,12.5");
  const std::vector<SvgElement> heads = SvgElementsTagged(picture, "polygon");
  ASSERT_EQ(heads.size(), 2u);
  // A match at position 0 means the list starts with the tip; the trailing blank keeps a longer
  // number from matching.
  EXPECT_EQ(heads[0].attributes.at("points").rfind("93,0 ", 0), 0u);
  EXPECT_EQ(heads[1].attributes.at("points").rfind("6.3,12.5 ", 0), 0u);
  const std::vector<std::string> texts = Texts(picture);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "2"), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "1"), 0);
}

TEST_F(NetPictureTest, CommentHasOneTextLineForEachOfItsLines) {
  DOMElement* comment = CreateNodeElement(commentClassElement);
  DOMElement* text = AppendElement(comment, u"attribute");
  text->setAttribute(u"name", u"Comment");
  // The separators leave an empty line before the first text and another between the two texts.
  // The markup characters must come back unchanged after being written and parsed.
  AppendCData(text, u"\n\rfirst & <one>\n\r\n\rthird");
  AppendNodeGraphic(AppendElement(comment, u"graphics"), u"50001", u"1", u"10", u"100", u"");
  std::vector<std::pair<std::string, double>> lines;
  // The panel's label has no translation and is left out here.
  for (const SvgElement& element : SvgElementsTagged(Picture(), "text"))
    if (element.translateY != 0) lines.emplace_back(element.text, element.Number("y"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].first, "first & <one>");
  EXPECT_EQ(lines[1].first, "third");
  EXPECT_GT(lines[0].second, 100);
  // An empty line gets no text element but keeps its height, so the two texts are two line steps
  // of 14 apart.
  EXPECT_EQ(lines[1].second - lines[0].second, 28);
}

TEST_F(NetPictureTest, DrawingsNotPlacedAreListedBelowTheDrawingAndCounted) {
  AddNode(placeClassElement, u"1", u"1", u"0", u"0");
  // This node has no number for its x, and the arc below ends at drawing 9, which does not exist:
  // two drawings that cannot be placed.
  AddNode(transitionClassElement, u"2", u"1", u"x", u"0");
  AddArc(u"4", u"1", u"9", u"5", u"5");
  uint64_t unplaced = 0;
  const std::vector<SvgElement> picture = Picture(&unplaced);
  EXPECT_EQ(unplaced, 2u);
  std::vector<std::string> captions;
  for (const SvgElement& text : SvgElementsTagged(picture, "text"))
    if (text.fill == "#c62828") captions.push_back(text.text);
  // The heading is not part of the count. A node is listed by its name, an arc by its end drawings
  // with a UTF-8 arrow between them and its multiplicity in brackets.
  EXPECT_EQ(captions, (std::vector<std::string>{"not placed:", "n", "1 \xE2\x86\x92 9 (4)"}));
}

}  // namespace
