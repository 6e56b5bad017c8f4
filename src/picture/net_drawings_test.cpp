/*
 * Checks what a DrawingsReader gathers while a net document is serialised: the order of nets, the
 * ends of arcs, name offsets, node details, and which elements count at all. A test builds nodes
 * and arcs in the fixture's document, serialises it with the reader as filter, and compares the
 * NetDrawings that Drawings then hands over. Those drawings hold views into the document, so it
 * must stay unchanged while they are compared. Ids, nets and positions are passed as texts, which
 * lets the tests write values that are not numbers.
 */
#include "picture/net_drawings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/element_shapes.h"
#include "document/net_document.h"
#include "support/document_fixture.h"

using namespace xercesc;

namespace {

// One graphic's attributes as texts, so that a row can hold a position such as "1-2" or an empty
// net.
struct Graphic {
  const XMLCh* id;
  const XMLCh* net;
  const XMLCh* x;
  const XMLCh* y;
};

class NetDrawingsTest : public DocumentFixture {
 protected:
  // A node of the class named name, with one drawing and one name label
  // graphic for each graphic; its name labels sit at offset (5, 6).
  static DOMElement* AddNode(DOMElement* classElement, const XMLCh* name,
                             const std::vector<Graphic>& graphics) {
    DOMElement* node = CreateNodeElement(classElement);
    DOMElement* labels = AppendAttribute(node, u"Name", name);
    DOMElement* drawings = AppendElement(node, u"graphics");
    for (const Graphic& graphic : graphics) {
      AppendNodeGraphic(drawings, graphic.id, graphic.net, graphic.x, graphic.y, u"");
      // The label graphic repeats the drawing's id and net, the pair by which the reader matches a
      // name's offset to a drawing.
      AppendLabelGraphic(labels, graphic.id, graphic.net, u"5", u"6");
    }
    return node;
  }

  // Adds an arc of multiplicity 2 with one point at x 0. An empty pointY gives a point that cannot
  // be read. The default edge class is evaluated at each call, so it is the one edgeClassElement
  // holds at that time.
  static void AddArc(const XMLCh* net, const XMLCh* source, const XMLCh* target,
                     const XMLCh* pointY = u"0", DOMElement* edgeClass = edgeClassElement) {
    DOMElement* edge = AppendElement(edgeClass, u"edge");
    AppendAttribute(edge, u"Multiplicity", u"2");
    DOMElement* graphic = AppendElement(AppendElement(edge, u"graphics"), u"graphic");
    graphic->setAttribute(u"id", u"90");
    graphic->setAttribute(u"net", net);
    graphic->setAttribute(u"source", source);
    graphic->setAttribute(u"target", target);
    DOMElement* point = AppendElement(AppendElement(graphic, u"points"), u"point");
    point->setAttribute(u"x", u"0");
    point->setAttribute(u"y", pointY);
  }

  // The drawings a reader gathers while netDocument is serialised.
  static std::vector<NetDrawings> Gathered() {
    // The reader may go once its drawings are taken, since their views point into netDocument and
    // not into it.
    DrawingsReader reader;
    Compact(netDocument, &reader);
    return reader.Drawings();
  }
};

// The nets are added out of order, and by text "10" would come before "2". The empty net and "x"
// are no numbers, yet they are kept, after the numbers and in text order.
TEST_F(NetDrawingsTest, NetsComeInTheOrderOfTheirNumbers) {
  for (const XMLCh* net : {u"10", u"2", u"x", u"1", u"", u"9"})
    AddNode(placeClassElement, u"p", {{u"1", net, u"0", u"0"}});
  std::vector<std::string> order;
  for (const NetDrawings& net : Gathered())
    order.push_back(Latin1(std::u16string(net.net).c_str()));
  EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "9", "10", "", "x"}));
}

// An arc's ends are the graphics of its own net that hold the ids, when
// exactly one does; ids are texts, numbers or not.
TEST_F(NetDrawingsTest, ArcEndsAreTheGraphicsOfItsNetThatHoldTheIds) {
  // Id 13 is in net 2 only, so an arc of net 1 that names it finds no target. It is also why two
  // nets are gathered.
  AddNode(placeClassElement, u"p", {{u"10", u"1", u"0", u"0"}, {u"13", u"2", u"0", u"0"}});
  AddNode(transitionClassElement, u"t", {{u"11", u"1", u"40", u"0"}});
  // Two graphics of net 1 share id 12, so an arc naming it has no single end and the end counts as
  // not found.
  AddNode(transitionClassElement, u"u", {{u"12", u"1", u"80", u"0"}, {u"12", u"1", u"80", u"9"}});
  // The x "1-2" is no number: the graphic is kept without a position. An arc to 14 still finds its
  // end but cannot be placed.
  AddNode(coarsePlaceClassElement, u"c", {{u"14", u"1", u"1-2", u"0"}});
  AddNode(commentClassElement, u"", {{u"50001", u"1", u"5", u"5"}});
  // These ids catch a comparison by value: "010" must not be taken for "10", nor "00" for "0". The
  // ids of 18 and 19 digits must still match in full.
  AddNode(placeClassElement, u"v",
          {{u"010", u"1", u"0", u"0"},
           {u"0", u"1", u"0", u"0"},
           {u"x7", u"1", u"0", u"0"},
           {u"123456789012345678", u"1", u"0", u"0"},
           {u"1234567890123456789", u"1", u"0", u"0"}});
  // Id y is held twice, so the rule against doubled ids is tested for an id that is not a number
  // too.
  AddNode(placeClassElement, u"w", {{u"y", u"1", u"0", u"0"}, {u"y", u"1", u"0", u"0"}});
  static const struct {
    const char16_t* source;
    const char16_t* target;
    const char16_t* pointY;
    bool sourceFound;
    bool targetFound;
    bool placed;
  } kCases[] = {
      {u"10", u"11", u"0", true, true, true},
      {u"10", u"99", u"0", true, false, false},
      {u"12", u"11", u"0", false, true, false},
      {u"10", u"13", u"0", true, false, false},
      {u"50001", u"11", u"0", true, true, true},
      {u"10", u"14", u"0", true, true, false},
      {u"10", u"11", u"", true, true, false},
      {u"010", u"10", u"0", true, true, true},
      {u"00", u"0", u"0", false, true, false},
      {u"x7", u"y", u"0", true, false, false},
      {u"123456789012345678", u"1234567890123456789", u"0", true, true, true},
  };
  // The arcs are added in the order of the rows, so arc i of net 1 belongs to row i in the checks
  // below.
  for (const auto& row : kCases) AddArc(u"1", row.source, row.target, row.pointY);
  const std::vector<NetDrawings> nets = Gathered();
  ASSERT_EQ(nets.size(), 2u);
  const NetDrawings& net = nets[0];
  ASSERT_EQ(net.arcs.size(), std::size(kCases));
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(Latin1(kCases[i].source) + " to " + Latin1(kCases[i].target));
    const ArcDrawing& arc = net.arcs[i];
    // Stands for an end that was not found. No graphic here has this id, so a missing end cannot
    // pass for a found one.
    const std::u16string_view none = u"none";
    // The index is compared with kNoNode before it is used, as kNoNode is not a place in the node
    // list.
    EXPECT_EQ(arc.source == kNoNode ? none : net.nodes[arc.source].id,
              kCases[i].sourceFound ? kCases[i].source : none);
    EXPECT_EQ(arc.target == kNoNode ? none : net.nodes[arc.target].id,
              kCases[i].targetFound ? kCases[i].target : none);
    EXPECT_EQ(IsPlaced(net, arc), kCases[i].placed);
    EXPECT_EQ(arc.multiplicity, u"2");
  }
  // The coarse place without a position and the seven arcs not placed.
  EXPECT_EQ(UnplacedDrawings(nets), 8u);
}

// A drawing's name sits at the offset of the first label graphic of the
// name whose grparent and net are the drawing's, and at 0 without one.
TEST_F(NetDrawingsTest, NameOffsetIsThatOfTheDrawingsOwnLabelGraphic) {
  DOMElement* node = CreateNodeElement(placeClassElement);
  // The name holds "]]>", which ends a CDATA section in markup, and has to come back whole.
  DOMElement* labels = AppendAttribute(node, u"Name", u"a]]>b");
  // The right id but the wrong net for the first drawing of 10. It must be passed over there and
  // used for graphic 10 of net 2.
  AppendLabelGraphic(labels, u"10", u"2", u"5", u"5");
  AppendLabelGraphic(labels, u"10", u"1", u"-20", u"-25");
  // A second match for graphic 10 of net 1, which must not replace the offset (-20, -25) of the
  // first.
  AppendLabelGraphic(labels, u"10", u"1", u"99", u"99");
  // Neither "x" nor the empty text is a number, so graphic 12 gets the offset (0, 0) though its
  // label graphic matches.
  AppendLabelGraphic(labels, u"12", u"1", u"x", u"");
  DOMElement* drawings = AppendElement(node, u"graphics");
  for (const Graphic& graphic : {Graphic{u"10", u"1", u"0", u"0"}, Graphic{u"11", u"2", u"0", u"0"},
                                 Graphic{u"10", u"2", u"0", u"0"}, Graphic{u"12", u"1", u"0", u"0"}})
    AppendNodeGraphic(drawings, graphic.id, graphic.net, graphic.x, graphic.y, u"");
  const std::vector<NetDrawings> nets = Gathered();
  ASSERT_EQ(nets.size(), 2u);
  ASSERT_EQ(nets[0].nodes.size(), 2u);
  ASSERT_EQ(nets[1].nodes.size(), 2u);
  // Net 1 holds graphics 10 and 12, net 2 holds 11 and 10, in the order they were added. Graphic
  // 11 has no label graphic and so stays at (0, 0).
  const std::vector<std::pair<const NodeDrawing*, Offset>> expected = {
      {&nets[0].nodes[0], {-20, -25}},
      {&nets[0].nodes[1], {0, 0}},
      {&nets[1].nodes[0], {0, 0}},
      {&nets[1].nodes[1], {5, 5}},
  };
  for (const auto& [drawing, offset] : expected) {
    SCOPED_TRACE(Latin1(std::u16string(drawing->id).c_str()));
    EXPECT_EQ(drawing->nameOffset.dx, offset.dx);
    EXPECT_EQ(drawing->nameOffset.dy, offset.dy);
    EXPECT_EQ(drawing->name, u"a]]>b");
  }
}

// The mark comes from Marking for a place and from Logic for a transition. The node's own id
// attribute and its ID number are separate: here two nodes share number 7 but differ in id.
TEST_F(NetDrawingsTest, NodesCarryTheirKindMarkLogicIdAndNumber) {
  DOMElement* place = AddNode(placeClassElement, u"p", {{u"1", u"1", u"0", u"0"}});
  place->setAttribute(u"id", u"20");
  AppendAttribute(place, u"Marking", u"3");
  AppendAttribute(place, u"ID", u"7");
  DOMElement* transition = AddNode(transitionClassElement, u"t", {{u"2", u"1", u"0", u"0"}});
  // The lower-case logic attribute of the element sets the flag, while the Logic attribute added
  // below gives the mark.
  transition->setAttribute(u"logic", u"1");
  transition->setAttribute(u"id", u"21");
  AppendAttribute(transition, u"ID", u"7");
  AppendAttribute(transition, u"Logic", u"4");
  AddNode(coarseTransitionClassElement, u"c", {{u"3", u"1", u"0", u"0"}})
      ->setAttribute(u"id", u"22");
  DOMElement* comment = CreateNodeElement(commentClassElement);
  DOMElement* text = AppendElement(comment, u"attribute");
  text->setAttribute(u"name", u"Comment");
  // The line breaks at the start must reach the drawing's name unchanged, in this order.
  AppendCData(text, u"\n\rline");
  AppendNodeGraphic(AppendElement(comment, u"graphics"), u"4", u"1", u"0", u"0", u"");
  const std::vector<NetDrawings> nets = Gathered();
  ASSERT_EQ(nets.size(), 1u);
  const std::vector<NodeDrawing>& nodes = nets[0].nodes;
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[0].shape, NodeShape::kPlace);
  EXPECT_EQ(nodes[0].mark, u"3");
  EXPECT_FALSE(nodes[0].logic);
  EXPECT_EQ(nodes[1].shape, NodeShape::kTransition);
  EXPECT_EQ(nodes[1].mark, u"4");
  EXPECT_TRUE(nodes[1].logic);
  // The class elements' order: comments before coarse nodes.
  EXPECT_EQ(nodes[2].shape, NodeShape::kComment);
  EXPECT_EQ(nodes[2].name, u"\n\rline");
  EXPECT_EQ(nodes[3].shape, NodeShape::kCoarseTransition);
  EXPECT_EQ(nodes[3].mark, u"");
  const std::pair<std::u16string_view, std::u16string> identities[] = {
      {u"20", u"7"}, {u"21", u"7"}, {u"", u""}, {u"22", u""}};
  for (size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(nodes[i].node, identities[i].first);
    EXPECT_EQ(nodes[i].number, identities[i].second);
    EXPECT_TRUE(nodes[i].placed);
  }
}

// A node or edge is drawn only from under a class of its kind, one the
// root's class lists hold.
TEST_F(NetDrawingsTest, OnlyNodesAndEdgesUnderTheirClassesAreGathered) {
  // Parents are given as functions, not elements, because each row starts a fresh file and must
  // find its parent in that one.
  static const struct {
    const char* under;
    DOMElement* (*parent)();
    size_t nodes;
    size_t arcs;
  } kCases[] = {
      {"a node class", [] { return placeClassElement; }, 1, 0},
      {"the edge class", [] { return edgeClassElement; }, 0, 1},
      {"a node class of no known name",
       [] {
         // This class stands in the proper list, so its unknown name is the only reason to leave
         // its nodes out.
         DOMElement* other = AppendElement(placeClassElement->getParentNode(), u"nodeclass");
         other->setAttribute(u"name", u"Other");
         return other;
       },
       0, 0},
      {"the node class list",
       [] { return static_cast<DOMElement*>(placeClassElement->getParentNode()); }, 0, 0},
      {"a node class of a list not under the root",
       [] {
         // The list is put one level too deep, under the root's first child, with a class name
         // that would otherwise count.
         DOMElement* lists = AppendElement(rootElement->getFirstElementChild(), u"nodeclasses");
         DOMElement* places = AppendElement(lists, u"nodeclass");
         places->setAttribute(u"name", u"Place");
         return places;
       },
       0, 0},
      {"an edge class of a list not under the root",
       [] {
         DOMElement* lists = AppendElement(rootElement->getFirstElementChild(), u"edgeclasses");
         return AppendElement(lists, u"edgeclass");
       },
       0, 0},
      {"a node", [] { return CreateNodeElement(placeClassElement); }, 0, 0},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.under);
    StartFreshFile();
    DOMElement* parent = row.parent();
    // Both a node and an edge go under every parent, so the first two rows also show that a class
    // of the wrong kind yields nothing.
    AddNode(parent, u"p", {{u"1", u"1", u"0", u"0"}});
    AddArc(u"1", u"1", u"1", u"0", parent);
    size_t nodes = 0;
    size_t arcs = 0;
    for (const NetDrawings& net : Gathered()) {
      nodes += net.nodes.size();
      arcs += net.arcs.size();
    }
    EXPECT_EQ(nodes, row.nodes);
    EXPECT_EQ(arcs, row.arcs);
  }
}

// The engine writing the document again, as when its file has to be made
// anew, shows the reader every node again; each walk lets the whole
// document be written, and the last one alone is gathered.
TEST_F(NetDrawingsTest, WalkBegunAgainGathersAnewAndEveryWalkWritesTheWholeDocument) {
  AddNode(placeClassElement, u"p", {{u"1", u"1", u"0", u"0"}});
  AddArc(u"1", u"1", u"1");
  // Written without a filter, this is the text that each filtered walk must equal. An element
  // rejected by the reader would be missing from it.
  const std::string document = Compact(netDocument);
  DrawingsReader reader;
  for (int walk = 0; walk < 2; ++walk) EXPECT_EQ(Compact(netDocument, &reader), document);
  const std::vector<NetDrawings> nets = reader.Drawings();
  ASSERT_EQ(nets.size(), 1u);
  // Two walks showed the node twice. A count of 2 would mean that the first walk's drawings were
  // kept.
  EXPECT_EQ(nets[0].nodes.size(), 1u);
  ASSERT_EQ(nets[0].arcs.size(), 1u);
  EXPECT_EQ(nets[0].arcs[0].source, 0u);
  // Drawings hands over what was gathered, so a second call without a new walk has nothing left.
  EXPECT_TRUE(reader.Drawings().empty());
}

}  // namespace
