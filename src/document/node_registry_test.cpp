/*
 * Checks the ids that the registry draws, the table entries it keeps and what a reset clears. The
 * expected ids are exact, so they hold only if nextId stands at 1 when a test begins.
 */
#include "document/node_registry.h"

#include <cstdint>
#include <limits>

#include "document/net_document.h"
#include "support/document_fixture.h"

namespace {

class NodeRegistryTest : public DocumentFixture {};

TEST_F(NodeRegistryTest, EveryTableTiesANumberToOneIdFromTheSharedCounter) {
  static const struct {
    char table;
    int32_t number;
    int32_t id;
  } kCalls[] = {
      {'P', 7, 2},
      {'T', 7, 3},
      {'V', 7, 4},
      {'P', 7, 2},
      {'T', 7, 3},
      {'V', 7, 4},
      {'P', -1, 5},
      {'P', std::numeric_limits<int32_t>::min(), 6},
      {'P', std::numeric_limits<int32_t>::max(), 7},
      {'V', 0, 8},
      {'T', -1, 9},
      {'P', -1, 5},
  };
  for (const auto& call : kCalls) {
    const int32_t id = call.table == 'P'   ? GetPlaceId(call.number)
                       : call.table == 'T' ? GetTransitionId(call.number)
                                           : GetCoarseId(call.number);
    EXPECT_EQ(id, call.id) << call.table << " " << call.number;
  }
  // The twelve calls name eight different pairs of table and number, which draw 2 to 9; the four
  // repeats draw nothing.
  EXPECT_EQ(nextId, 9);
  EXPECT_EQ(placeIds.size(), 4u);
  EXPECT_EQ(transitionIds.size(), 2u);
  EXPECT_EQ(coarseIds.size(), 2u);
}

TEST_F(NodeRegistryTest, CommentConsumesACounterValue) {
  EXPECT_EQ(GetPlaceId(1), 2);
  EXPECT_EQ(DrawCommentId(), 3 + commentIdOffset);
  EXPECT_EQ(GetTransitionId(1), 4);
  EXPECT_EQ(DrawCommentId(), 5 + commentIdOffset);
  EXPECT_EQ(nextId, 5);
  EXPECT_EQ(placeIds.size() + transitionIds.size() + coarseIds.size(), 2u);
}

TEST_F(NodeRegistryTest, CommentIdAtTheEndOfTheCounterDoesNotOverflow) {
  // Leaves one value to draw: the counter reaches 2147483647, and the offset takes the result past
  // the range of int32_t.
  nextId = std::numeric_limits<int32_t>::max() - 1;
  EXPECT_EQ(DrawCommentId(), 2147483647LL + commentIdOffset);
}

TEST_F(NodeRegistryTest, ResetStartsTheNextFileAfresh) {
  placeNodes[GetPlaceId(7)].nodeElement = placeClassElement;
  transitionNodes[GetTransitionId(7)].nodeElement = transitionClassElement;
  GetCoarseId(7);
  DrawCommentId();
  CountBuiltElement(BuiltElement::kPlace);
  CountBuiltElement(BuiltElement::kGraphic);
  errorFlag = true;

  ResetRegistry();
  EXPECT_TRUE(RegistryAsAtTheStart());

  // Asked for in the opposite order to before the reset, when place 7 had 2 and transition 7 had
  // 3, so an entry that survived would show as a wrong id.
  EXPECT_EQ(GetTransitionId(7), 2);
  EXPECT_EQ(GetPlaceId(7), 3);
}

}  // namespace
