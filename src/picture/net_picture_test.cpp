/*
 * Builds small documents with the fixture's elements, draws them and checks the SVG that comes
 * out: panels, shapes, texts, arc lines, captions of drawings not placed, and size. A test adds
 * nodes and arcs first; Picture then runs the document through Compact with a DrawingsReader,
 * hands the reader's drawings to DrawNetPicture and parses the bytes into SvgElements. The
 * document belongs to the fixture, so a test that draws several must call StartFreshFile between
 * them. Many checks rest on the order in which elements are written, with the svg root first.
 */
#include "picture/net_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xercesc/framework/MemBufFormatTarget.hpp>

#include "document/element_shapes.h"
#include "document/net_document.h"
#include "picture/net_drawings.h"
#include "picture/panel_layout.h"
#include "support/document_fixture.h"
#include "support/svg_elements.h"

using namespace xercesc;

namespace {

// Both colours are compared as text with the written attributes, so they must be spelled exactly
// as the picture writes them. The frame colour is what tells a panel's rectangle from a
// transition's.
const char kOutline[] = "#1f4e8c";
const char kFrame[] = "#a0a0a0";

// The helpers append straight to the fixture's class elements. An arc refers to the ids of
// graphics, not of nodes, so the graphic ids a test chooses decide what its arcs join.
class NetPictureTest : public DocumentFixture {
 protected:
  // A node with one drawing at x, y on net, its name's label at (5, 20).
  static DOMElement* AddNode(DOMElement* classElement, const XMLCh* id, const XMLCh* net,
                             const XMLCh* x, const XMLCh* y) {
    // The node element itself gets no id and no "ID" here, and its name is "n" whatever the
    // arguments; id goes to the label's graphic and to the node's own.
    DOMElement* node = CreateNodeElement(classElement);
    AppendLabelGraphic(AppendAttribute(node, u"Name", u"n"), id, net, u"5", u"20");
    AppendNodeGraphic(AppendElement(node, u"graphics"), id, net, x, y, u"");
    return node;
  }

  // A node with its id, its "ID" unless number is null, its name and one
  // drawing, on net 1 unless another is given; returns its graphics.
  static DOMElement* AddNamedNode(DOMElement* classElement, const XMLCh* node,
                                  const XMLCh* number, const XMLCh* name, const XMLCh* graphic,
                                  const XMLCh* x = u"0", const XMLCh* net = u"1") {
    // Node id, "ID" and graphic id are separate arguments so that a caption shows which of them it
    // was made from. The y is fixed at 0 and the name has no label graphic. An x that is no number
    // gives a node that cannot be placed, and the returned graphics element lets a test add a
    // second drawing to the same node.
    DOMElement* element = CreateNodeElement(classElement);
    element->setAttribute(u"id", node);
    AppendAttribute(element, u"Name", name);
    if (number != nullptr) AppendAttribute(element, u"ID", number);
    DOMElement* graphics = AppendElement(element, u"graphics");
    AppendNodeGraphic(graphics, graphic, net, x, u"0", u"");
    return graphics;
  }

  // Adds an edge with one drawing on net 1, bent at a single point. The source and target are
  // written without checking that a graphic has those ids, so a test can name one that does not
  // exist; a coordinate that is no number keeps the arc from being placed.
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

  // The reader has its drawings only after Compact has gone through the document, so that call
  // comes before Drawings(). The count goes through a local because DrawNetPicture needs a
  // reference while a caller may pass null.
  static std::string PictureBytes(uint64_t* unplaced = nullptr) {
    DrawingsReader reader;
    Compact(netDocument, &reader);
    MemBufFormatTarget target;
    uint64_t count = 0;
    DrawNetPicture(reader.Drawings(), target, count);
    if (unplaced != nullptr) *unplaced = count;
    return std::string(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
  }

  // Elements come back in the order they are written, so index 0 is the svg root, from which tests
  // read the picture's size and view box.
  std::vector<SvgElement> Picture(uint64_t* unplaced = nullptr) {
    return SvgElements(PictureBytes(unplaced));
  }

  // The red captions of the drawings not placed, in their order.
  std::vector<std::string> UnplacedCaptions(uint64_t* unplaced = nullptr) {
    // Red text is used for the list of drawings not placed; its heading has the same fill and is
    // left out by its wording.
    std::vector<std::string> captions;
    for (const SvgElement& text : SvgElementsTagged(Picture(unplaced), "text"))
      if (text.fill == "#c62828" && text.text != "not placed:") captions.push_back(text.text);
    return captions;
  }

  // Keeps the order of the picture, so a test can compare the whole list as well as look for one
  // text.
  static std::vector<std::string> Texts(const std::vector<SvgElement>& elements) {
    std::vector<std::string> texts;
    for (const SvgElement& text : SvgElementsTagged(elements, "text")) texts.push_back(text.text);
    return texts;
  }
};

// Compares whole texts: looking for "1" does not find the panel label "net 1".
bool Holds(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Comparing the complete list of texts also shows that no panel label is written when there are no
// nets.
TEST_F(NetPictureTest, DocumentWithoutDrawingsSaysSo) {
  const std::vector<SvgElement> picture = Picture();
  ASSERT_FALSE(picture.empty());
  EXPECT_EQ(picture[0].tag, "svg");
  EXPECT_EQ(Texts(picture), std::vector<std::string>{"no drawings"});
}

// Each net has a panel of its own, labelled, one below the other, and
// each node lies inside its net's panel.
TEST_F(NetPictureTest, EachNetIsALabelledPanelFittedToItsDrawings) {
  // Net 2 is added before net 1 and lies at a negative x. This shows that panels do not follow the
  // order of the document and that each drawing is shifted into its panel whatever its own
  // coordinates are.
  AddNode(placeClassElement, u"1", u"2", u"-500", u"40");
  AddNode(placeClassElement, u"2", u"1", u"0", u"0");
  AddNode(placeClassElement, u"3", u"1", u"300", u"200");
  const std::vector<SvgElement> picture = Picture();
  std::vector<SvgElement> frames;
  // Not every rectangle need have a stroke, and at() throws on a missing attribute, so count() is
  // asked first.
  for (const SvgElement& rect : SvgElementsTagged(picture, "rect"))
    if (rect.attributes.count("stroke") != 0 && rect.attributes.at("stroke") == kFrame)
      frames.push_back(rect);
  ASSERT_EQ(frames.size(), 2u);
  const std::vector<std::string> texts = Texts(picture);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_TRUE(Holds(texts, "net 1"));
  EXPECT_TRUE(Holds(texts, "net 2"));
  // The first frame's bottom edge may touch the second's top edge but not pass it.
  EXPECT_LE(frames[0].Number("y") + frames[0].Number("height"), frames[1].Number("y"));
  // Net 1 spans 300 by 200 and more, net 2 a single place.
  EXPECT_GT(frames[0].Number("width"), 300);
  EXPECT_GT(frames[0].Number("height"), 200);
  // A single place is 28 wide, but the label "net 2" needs 5 * 6.82 = 34.1; with a margin of 16 on
  // either side the panel is about 66 wide, well below 100.
  EXPECT_LT(frames[1].Number("width"), 100);
  const std::vector<SvgElement> circles = SvgElementsTagged(picture, "circle");
  ASSERT_EQ(circles.size(), 3u);
  // Net 1's panel and its places come first.
  const SvgElement* const frameOf[] = {&frames[0], &frames[0], &frames[1]};
  // A circle's centre is relative to its translated group while the frame is read in page
  // coordinates, so the translation is added before comparing. The whole circle has to fit, hence
  // the radius on each side.
  for (size_t i = 0; i < circles.size(); ++i) {
    SCOPED_TRACE(i);
    const SvgElement& circle = circles[i];
    const SvgElement& frame = *frameOf[i];
    const double x = circle.Number("cx") + circle.translateX;
    const double y = circle.Number("cy") + circle.translateY;
    const double r = circle.Number("r");
    EXPECT_GE(x - r, frame.Number("x"));
    EXPECT_LE(x + r, frame.Number("x") + frame.Number("width"));
    EXPECT_GE(y - r, frame.Number("y"));
    EXPECT_LE(y + r, frame.Number("y") + frame.Number("height"));
  }
  // Frames are in user units and the root's width is in pixels. They can be compared because this
  // picture is far smaller than kLargestSide and so is shown unscaled.
  EXPECT_GE(picture[0].Number("width"), frames[0].Number("x") + frames[0].Number("width"));
  EXPECT_GE(picture[0].Number("height"), frames[1].Number("y") + frames[1].Number("height"));
}

TEST_F(NetPictureTest, NodesShowTheirKindMarkingAndOutline) {
  AppendAttribute(AddNode(placeClassElement, u"1", u"1", u"0", u"0"), u"Marking", u"0");
  AppendAttribute(AddNode(placeClassElement, u"2", u"1", u"100", u"0"), u"Marking", u"7");
  DOMElement* logic = AddNode(transitionClassElement, u"3", u"1", u"200", u"0");
  // The fill follows from this node's kind: transition 3 is expected in the outline colour, while
  // transition 4, of kind 0, stays white.
  logic->setAttribute(u"logic", u"1");
  AppendAttribute(logic, u"Logic", u"3");
  AppendAttribute(AddNode(transitionClassElement, u"4", u"1", u"300", u"0"), u"Logic", u"0");
  AddNode(coarsePlaceClassElement, u"5", u"1", u"400", u"0");
  AddNode(coarseTransitionClassElement, u"6", u"1", u"500", u"0");
  const std::vector<SvgElement> picture = Picture();
  std::vector<std::string> shapes;
  for (const SvgElement& element : picture) {
    // Node shapes stand in a translated group, even for the node at 0, 0, since the panel's
    // content is set in from the page's corner. Shapes without a translation, such as the panel
    // frames, are not nodes and are skipped.
    if (element.translateX == 0 && element.translateY == 0) continue;
    if (element.tag == "circle" || element.tag == "rect")
      shapes.push_back(element.tag + " " + element.fill);
  }
  // Each coarse node gives two shapes, a white one and then an unfilled one for the second
  // outline, so six nodes make eight entries. Places come first, then transitions, coarse places
  // and coarse transitions.
  EXPECT_EQ(shapes, (std::vector<std::string>{"circle #ffffff", "circle #ffffff",
                                              "rect " + std::string(kOutline), "rect #ffffff",
                                              "circle #ffffff", "circle none", "rect #ffffff",
                                              "rect none"}));
  const std::vector<std::string> texts = Texts(picture);
  // Neither the marking 0 of the first place nor the kind 0 of the last transition may be written.
  EXPECT_FALSE(Holds(texts, "0"));
  EXPECT_TRUE(Holds(texts, "7"));
  EXPECT_TRUE(Holds(texts, "3"));
  // A name sits at its label offset from the node, as the top left corner
  // of its text.
  for (const SvgElement& text : SvgElementsTagged(picture, "text")) {
    // Nodes stand at multiples of 100, so taking the label offset 5 from x must leave a multiple
    // of 100. SVG places text by its baseline, so y lies below the offset 20 but by less than the
    // font size of 11.
    if (text.text != "n") continue;
    EXPECT_EQ(std::fmod(text.Number("x") - 5, 100), 0);
    EXPECT_GT(text.Number("y"), 20);
    EXPECT_LT(text.Number("y"), 20 + 11);
  }
}

// The line runs from the source's outline through the point to the
// target's, which the arrowhead's tip touches.
TEST_F(NetPictureTest, ArcRunsBetweenTheOutlinesWithItsMultiplicityWhenNotOne) {
  // The two arcs join the same nodes in opposite directions, so each node's outline is tested both
  // as a start and as an end.
  AddNode(placeClassElement, u"1", u"1", u"0", u"0");
  AddNode(transitionClassElement, u"2", u"1", u"100", u"0");
  AddArc(u"2", u"1", u"2", u"50", u"0");
  AddArc(u"1", u"2", u"1", u"50", u"100");
  const std::vector<SvgElement> picture = Picture();
  const std::vector<SvgElement> lines = SvgElementsTagged(picture, "polyline");
  ASSERT_EQ(lines.size(), 2u);
  // The place has radius 14, so the line starts at x = 14; the transition at 100 is 7 wide on each
  // side, so it ends at 100 - 7 = 93.
  EXPECT_EQ(lines[0].attributes.at("points"), "14,0 50,0 93,0");
  // From (100, 0) toward (50, 100) the side and the bottom are reached together, 7/50 = 14/100 =
  // 0.14, which gives the corner (93, 14). At the place the distance to the point is 111.8, so
  // 14/111.8 = 0.125 of the way is (6.26, 12.52), written with one decimal.
  EXPECT_EQ(lines[1].attributes.at("points"), "93,14 50,100 6.3,12.5");
  const std::vector<SvgElement> heads = SvgElementsTagged(picture, "polygon");
  ASSERT_EQ(heads.size(), 2u);
  // rfind with position 0 tests for a prefix: the tip must be the first point of the arrowhead and
  // equal the end of the line.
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
  // The text begins with a line break, has characters that XML must escape, and has an empty line
  // between its two written ones.
  AppendCData(text, u"\n\rfirst & <one>\n\r\n\rthird");
  AppendNodeGraphic(AppendElement(comment, u"graphics"), u"50001", u"1", u"10", u"100", u"");
  std::vector<std::pair<std::string, double>> lines;
  // The panel's label is a text too, but has no translation, so this leaves only the comment's
  // lines.
  for (const SvgElement& element : SvgElementsTagged(Picture(), "text"))
    if (element.translateY != 0) lines.emplace_back(element.text, element.Number("y"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].first, "first & <one>");
  EXPECT_EQ(lines[1].first, "third");
  EXPECT_GT(lines[0].second, 100);
  // The empty line has no text element but keeps its height, so the two lines are 2 * 14 = 28
  // apart.
  EXPECT_EQ(lines[1].second - lines[0].second, 28);
}

TEST_F(NetPictureTest, DrawingsNotPlacedAreListedBelowTheDrawingAndCounted) {
  AddNode(placeClassElement, u"1", u"1", u"0", u"0");
  // The x of "x" is no number, so this transition has no position.
  AddNode(transitionClassElement, u"2", u"1", u"x", u"0");
  // No node has a graphic 9, so the arc lacks a target although its source is placed.
  AddArc(u"4", u"1", u"9", u"5", u"5");
  uint64_t unplaced = 0;
  const std::vector<SvgElement> picture = Picture(&unplaced);
  // The heading "not placed:" is not counted: three red texts are expected below, but two
  // drawings.
  EXPECT_EQ(unplaced, 2u);
  std::vector<std::string> captions;
  for (const SvgElement& text : SvgElementsTagged(picture, "text"))
    if (text.fill == "#c62828") captions.push_back(text.text);
  EXPECT_EQ(captions,
            (std::vector<std::string>{"not placed:", "n", "n \xE2\x86\x92 graphic 9 (4)"}));
}

// A caption wider than a row of the panel takes the first row alone
// rather than leaving it empty: the next caption goes in the row below.
TEST_F(NetPictureTest, UnplacedNodeWithALongNameSitsInTheFirstRowOfItsPanel) {
  // By the layout's estimate the caption takes 100 * 6.82 = 682 and its symbol 40, which is more
  // than the 480 of a row.
  const std::u16string longName(100, u'w');
  AddNamedNode(placeClassElement, u"1", nullptr, longName.c_str(), u"1", u"x");
  AddNamedNode(placeClassElement, u"2", nullptr, u"b", u"2", u"x");
  double header = 0;
  double longY = 0;
  double shortY = 0;
  for (const SvgElement& text : SvgElementsTagged(Picture(), "text")) {
    const double y = text.Number("y") + text.translateY;
    if (text.text == "not placed:") header = y;
    if (text.text == std::string(100, 'w')) longY = y;
    if (text.text == "b") shortY = y;
  }
  // The three heights start at 0, so a heading that was never found fails here instead of making
  // the comparisons below meaningless. Rows are 36 apart.
  ASSERT_GT(header, 0);
  EXPECT_GT(longY, header);
  EXPECT_LT(longY, header + 36) << "the long name is in the first row";
  EXPECT_GE(shortY, longY + 36) << "the next one is in the second";
}

// An arc not placed is listed by the names of the nodes it joins, wherever
// their graphics are drawn; where two nodes share a name (two drawings of
// one node do not), or a node has none, by the ID too, or by the node's
// id for a coarse node, which has no ID; and by the graphic's number
// where no node's graphic holds it, or two do. Names are the same text in
// the picture, escaped.
TEST_F(NetPictureTest, ArcsNotPlacedAreListedByTheNamesOfTheirNodes) {
  // The arcs below use the graphic ids 10 to 20. "ID" values differ from both node and graphic
  // ids, so a caption built from the wrong one shows up.
  AddNamedNode(placeClassElement, u"2", u"1", u"Lager", u"10");
  AddNamedNode(transitionClassElement, u"3", u"1", u"S\u00e4ge <&> \"]]>'", u"11", u"100");
  AddNamedNode(placeClassElement, u"4", u"2", u"Puffer", u"12", u"200");
  AddNamedNode(transitionClassElement, u"5", u"3", u"Puffer", u"13", u"300");
  // One node drawn twice, on nets 1 and 2. Its name must stay without an ID, and an arc on net 1
  // that points at graphic 15 on net 2 still finds the name.
  DOMElement* twice = AddNamedNode(placeClassElement, u"6", u"4", u"K\u00fchlung", u"14", u"400");
  AppendNodeGraphic(twice, u"15", u"2", u"0", u"0", u"");
  AddNamedNode(coarsePlaceClassElement, u"7", nullptr, u"Sub", u"16", u"500");
  AddNamedNode(coarseTransitionClassElement, u"8", nullptr, u"Sub", u"17", u"600");
  // With an empty name the caption has only the "ID" to show, as "ID 5".
  AddNamedNode(placeClassElement, u"9", u"5", u"", u"18", u"700");
  DOMElement* doubled = AddNamedNode(placeClassElement, u"10", u"6", u"Doppel", u"19", u"800");
  // Graphic 19 now occurs twice, even though within a single node, so arcs to it are listed by the
  // graphic's number.
  AppendNodeGraphic(doubled, u"19", u"1", u"900", u"0", u"");
  // This node cannot be placed itself. It is therefore listed on its own, and the arc from graphic
  // 20 must still find its name.
  AddNamedNode(placeClassElement, u"11", u"7", u"Puffer", u"20", u"x");
  // A comment's graphic is not a node's, so an arc pointing at 50001 falls back to the number.
  DOMElement* comment = CreateNodeElement(commentClassElement);
  AppendAttribute(comment, u"Comment", u"note");
  AppendNodeGraphic(AppendElement(comment, u"graphics"), u"50001", u"1", u"0", u"50", u"");
  static const struct {
    const XMLCh* source;
    const XMLCh* target;
    const XMLCh* multiplicity;
    const char* caption;
  } kArcs[] = {
      {u"10", u"11", u"1", "Lager \xE2\x86\x92 S\xC3\xA4ge <&> \"]]>'"},
      {u"12", u"13", u"1", "Puffer (ID 2) \xE2\x86\x92 Puffer (ID 3)"},
      {u"14", u"99", u"1", "K\xC3\xBChlung \xE2\x86\x92 graphic 99"},
      {u"10", u"15", u"1", "Lager \xE2\x86\x92 K\xC3\xBChlung"},
      {u"16", u"17", u"1", "Sub (node 7) \xE2\x86\x92 Sub (node 8)"},
      {u"18", u"10", u"2", "ID 5 \xE2\x86\x92 Lager (2)"},
      {u"19", u"50001", u"1", "graphic 19 \xE2\x86\x92 graphic 50001"},
      {u"20", u"11", u"1", "Puffer (ID 7) \xE2\x86\x92 S\xC3\xA4ge <&> \"]]>'"},
  };
  // The y of "x" keeps every arc from being placed, including those whose two ends are drawn on
  // the net.
  for (const auto& arc : kArcs) AddArc(arc.multiplicity, arc.source, arc.target, u"0", u"x");
  // Nodes are listed before arcs, so the unplaced node's caption leads although its arc is the
  // last in the table.
  std::vector<std::string> expected = {"Puffer (ID 7)"};
  for (const auto& arc : kArcs) expected.push_back(arc.caption);
  uint64_t unplaced = 0;
  EXPECT_EQ(UnplacedCaptions(&unplaced), expected);
  EXPECT_EQ(unplaced, expected.size());
}

// Every picture has a view box that holds its drawing; a small one is
// shown at that size, a large one scaled down to the largest side with
// its aspect kept.
TEST_F(NetPictureTest, PictureHasAViewBoxAndIsShownNoLargerThanTheLargestSide) {
  static const struct {
    const char* what;
    const XMLCh* x;
    const XMLCh* y;
    bool scaled;
  } kCases[] = {
      {"small", u"300", u"200", false},
      {"wide", u"20000", u"40", true},
      {"tall", u"40", u"50000", true},
      {"huge", u"90000", u"60000", true},
  };
  // Without the fresh file the nodes of earlier rows would stay in the document and widen the
  // later pictures.
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    StartFreshFile();
    AddNode(placeClassElement, u"1", u"1", u"0", u"0");
    AddNode(placeClassElement, u"2", u"1", row.x, row.y);
    const std::vector<SvgElement> picture = Picture();
    ASSERT_FALSE(picture.empty());
    const SvgElement& svg = picture[0];
    double left = -1;
    double top = -1;
    double viewWidth = 0;
    double viewHeight = 0;
    // All four numbers must be read; the starting values of -1 for left and top cannot pass for
    // the expected 0.
    ASSERT_EQ(std::sscanf(svg.attributes.at("viewBox").c_str(), "%lf %lf %lf %lf", &left, &top,
                          &viewWidth, &viewHeight),
              4);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    // The view box holds both places and the panel around them.
    EXPECT_GT(viewWidth, std::stod(Latin1(row.x)) + 2 * 14);
    // The two places are centred row.x and row.y apart, and each reaches 14 beyond its centre, so
    // the view box must exceed the distance by a full diameter.
    EXPECT_GT(viewHeight, std::stod(Latin1(row.y)) + 2 * 14);
    const double width = svg.Number("width");
    const double height = svg.Number("height");
    if (!row.scaled) {
      EXPECT_EQ(width, viewWidth);
      EXPECT_EQ(height, viewHeight);
      continue;
    }
    EXPECT_EQ(std::max(width, height), kLargestSide);
    // The sizes shown are rounded to whole pixels, which explains the tolerance of 0.5. In the
    // wide row the view box is 20076 by 158, the scale 0.204 and the height shown 32.
    const double scale = kLargestSide / std::max(viewWidth, viewHeight);
    EXPECT_NEAR(width, viewWidth * scale, 0.5);
    EXPECT_NEAR(height, viewHeight * scale, 0.5);
  }
}

}  // namespace
