#include "picture/arc_ends.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/document_fixture.h"

namespace {

// Only an id written as its number alone, with no leading zero and no more
// than 18 digits, is keyed by that number.
TEST(KeyOf, KeysOnlyIdsWrittenPlainlyAsNumbers) {
  static const struct {
    const char16_t* id;
    bool plain;
    uint64_t number;
  } kCases[] = {
      {u"0", true, 0},
      {u"7", true, 7},
      {u"50001", true, 50001},
      {u"999999999999999999", true, 999999999999999999u},
      {u"1000000000000000000", false, 0},
      {u"00", false, 0},
      {u"010", false, 0},
      {u"", false, 0},
      {u"-1", false, 0},
      {u"x7", false, 0},
      {u"7 ", false, 0},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(Latin1(row.id));
    const IdKey key = KeyOf(row.id);
    EXPECT_EQ(key.plain, row.plain);
    EXPECT_EQ(key.number, row.number);
  }
}

// An end is the one node whose graphic holds the id as the same text;
// ids that are the same number written otherwise are other ids, and an id
// that two graphics hold, plain or not, names none.
TEST(FindArcEnds, FindsTheOneGraphicHoldingEachEndsIdAsText) {
  const std::u16string_view nodeIds[] = {u"10",  u"010", u"12",  u"12",
                                         u"x",   u"y",   u"y",   u"1000000000000000000",
                                         u"0"};
  static const struct {
    const char16_t* id;
    size_t node;
  } kEnds[] = {
      {u"10", 0},   {u"010", 1},  {u"0010", kNoNode}, {u"12", kNoNode},
      {u"x", 4},    {u"y", kNoNode}, {u"z", kNoNode}, {u"1000000000000000000", 7},
      {u"0", 8},    {u"00", kNoNode}, {u"", kNoNode},
  };
  NetDrawings net;
  NetKeys keys;
  for (const std::u16string_view id : nodeIds) {
    NodeDrawing node;
    node.id = id;
    net.nodes.push_back(node);
    keys.nodes.push_back(KeyOf(id));
  }
  // Each end is the source of one arc and the target of the next.
  for (size_t i = 0; i < std::size(kEnds); ++i) {
    ArcDrawing arc;
    arc.sourceId = kEnds[i].id;
    arc.targetId = kEnds[(i + 1) % std::size(kEnds)].id;
    net.arcs.push_back(arc);
    keys.arcEnds.push_back({KeyOf(arc.sourceId), KeyOf(arc.targetId)});
  }
  FindArcEnds(net, keys);
  for (size_t i = 0; i < std::size(kEnds); ++i) {
    SCOPED_TRACE(Latin1(kEnds[i].id));
    EXPECT_EQ(net.arcs[i].source, kEnds[i].node);
    EXPECT_EQ(net.arcs[(i + std::size(kEnds) - 1) % std::size(kEnds)].target, kEnds[i].node);
  }
}

}  // namespace
