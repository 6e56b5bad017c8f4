#include "picture/captions.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/document_fixture.h"

namespace {

NodeDrawing Drawing(NodeShape shape, std::u16string_view graphic, std::u16string_view node,
                    std::u16string number, std::u16string name) {
  NodeDrawing drawing;
  drawing.shape = shape;
  drawing.id = graphic;
  drawing.node = node;
  drawing.number = std::move(number);
  drawing.name = std::move(name);
  return drawing;
}

// Two nets: net 1 with a name two nodes share, a node drawn twice, a
// nameless one, two coarse nodes of one name and a comment; net 2 with the
// second drawing of the node drawn twice and a graphic id that net 1 holds
// too.
class CaptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nets_.resize(2);
    nets_[0].net = u"1";
    nets_[1].net = u"2";
    std::vector<NodeDrawing>& first = nets_[0].nodes;
    first.push_back(Drawing(NodeShape::kPlace, u"10", u"2", u"1", u"Lager"));
    first.push_back(Drawing(NodeShape::kPlace, u"11", u"3", u"2", u"Puffer"));
    first.push_back(Drawing(NodeShape::kTransition, u"12", u"4", u"3", u"Puffer"));
    first.push_back(Drawing(NodeShape::kPlace, u"13", u"5", u"4", u"K\u00fchlung"));
    first.push_back(Drawing(NodeShape::kPlace, u"14", u"6", u"5", u""));
    first.push_back(Drawing(NodeShape::kCoarsePlace, u"15", u"7", u"", u"Sub"));
    first.push_back(Drawing(NodeShape::kCoarseTransition, u"16", u"8", u"", u"Sub"));
    first.push_back(Drawing(NodeShape::kComment, u"50001", u"", u"", u"\nfirst\nsecond"));
    first.push_back(Drawing(NodeShape::kPlace, u"19", u"9", u"6", u"Doppel"));
    std::vector<NodeDrawing>& second = nets_[1].nodes;
    second.push_back(Drawing(NodeShape::kPlace, u"17", u"5", u"4", u"K\u00fchlung"));
    second.push_back(Drawing(NodeShape::kPlace, u"19", u"10", u"7", u"Doppel"));
  }

  std::vector<NetDrawings> nets_;
};

TEST_F(CaptionsTest, NodesAreCaptionedByNameAndByIdWhereTheNameDoesNotTellThem) {
  const NodeNames names(nets_);
  static const struct {
    size_t net;
    size_t node;
    const char16_t* caption;
  } kCases[] = {
      {0, 0, u"Lager"},
      {0, 1, u"Puffer (ID 2)"},
      {0, 2, u"Puffer (ID 3)"},
      {0, 3, u"K\u00fchlung"},
      {0, 4, u"ID 5"},
      {0, 5, u"Sub (node 7)"},
      {0, 6, u"Sub (node 8)"},
      {0, 7, u"first"},
      {1, 0, u"K\u00fchlung"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(Latin1(row.caption));
    EXPECT_EQ(CaptionOf(nets_[row.net].nodes[row.node], names), row.caption);
  }
  // Without the document's nodes to go by, a name is a node's caption.
  EXPECT_EQ(NodeNames().Of(nets_[0].nodes[1]), u"Puffer");
}

// An arc's end is the node its net found, else the node whose graphic
// holds the id on any net, else the graphic's number: where no graphic
// holds it, where two do, or where it is a comment's.
TEST_F(CaptionsTest, ArcsAreCaptionedByTheNodesAtTheirEnds) {
  const NodeNames names(nets_);
  static const struct {
    size_t source;
    const char16_t* sourceId;
    size_t target;
    const char16_t* targetId;
    const char16_t* multiplicity;
    const char16_t* caption;
  } kCases[] = {
      {0, u"10", 1, u"11", u"1", u"Lager \u2192 Puffer (ID 2)"},
      {0, u"10", kNoNode, u"17", u"", u"Lager \u2192 K\u00fchlung"},
      {kNoNode, u"99", 0, u"10", u"3", u"graphic 99 \u2192 Lager (3)"},
      {kNoNode, u"19", kNoNode, u"50001", u"1", u"graphic 19 \u2192 graphic 50001"},
      {4, u"14", 8, u"19", u"x", u"ID 5 \u2192 Doppel (ID 6) (x)"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(Latin1(row.caption));
    ArcDrawing arc;
    arc.source = row.source;
    arc.sourceId = row.sourceId;
    arc.target = row.target;
    arc.targetId = row.targetId;
    arc.multiplicity = row.multiplicity;
    EXPECT_EQ(CaptionOf(nets_[0], arc, names), row.caption);
  }
}

}  // namespace
