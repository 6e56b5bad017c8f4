#include "document/node_registry.h"

#include <cstdint>
#include <limits>

#include "document/skeleton.h"
#include "driver/conversion_run.h"
#include "readers/comment_section.h"
#include "readers/node_records.h"
#include "support/document_fixture.h"

using namespace xercesc;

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
  EXPECT_EQ(nextId, 9);
  EXPECT_EQ(placeIds.size(), 4u);
  EXPECT_EQ(transitionIds.size(), 2u);
  EXPECT_EQ(coarseIds.size(), 2u);
}

TEST_F(NodeRegistryTest, CommentConsumesACounterValue) {
  LoadLines({"C {", "x N 0 120 45", "}"});
  EXPECT_EQ(GetPlaceId(1), 2);
  ASSERT_TRUE(ReadCommentSection(lines_));
  EXPECT_EQ(GetTransitionId(1), 4);
  const DOMElement* graphic =
      commentClassElement->getFirstElementChild()->getLastElementChild()
          ->getFirstElementChild();
  EXPECT_EQ(std::u16string(graphic->getAttribute(u"id")), u"50003");
}

TEST_F(NodeRegistryTest, ResetStartsTheNextFileAfresh) {
  LoadLines({"P {7", "x \"A\" 0 0 0 [a] 0", "T {7", "x \"T\" 0 0 [a] 0 0"});
  ASSERT_NE(GetPlaceNode(lines_, 7), nullptr);
  lines_.GoToLine(2);
  ASSERT_NE(GetTransitionNode(lines_, 7), nullptr);
  GetCoarseId(7);
  errorFlag = true;

  ResetRegistry();
  EXPECT_TRUE(placeNodes.empty());
  EXPECT_TRUE(transitionNodes.empty());
  EXPECT_TRUE(placeIds.empty());
  EXPECT_TRUE(transitionIds.empty());
  EXPECT_TRUE(coarseIds.empty());
  EXPECT_FALSE(errorFlag);
  EXPECT_EQ(nextId, 1);

  EXPECT_EQ(GetTransitionId(7), 2);
  EXPECT_EQ(GetPlaceId(7), 3);
}

}  // namespace
