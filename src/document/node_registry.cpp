/*
 * Hands out element ids for three separate number tables and for comments from the one counter
 * nextId, so an id is not repeated across them until ResetRegistry starts the counter again.
 */
#include "document/node_registry.h"

int32_t nextId = 1;
RecordTable placeNodes;
RecordTable transitionNodes;
IdTable placeIds;
IdTable transitionIds;
IdTable coarseIds;
bool errorFlag = false;
uint64_t builtElementCounts[builtElementKinds] = {};

namespace {

int32_t GetOrDrawId(IdTable& table, int32_t number) {
  const auto [entry, absent] = table.try_emplace(number, 0);
  // The 0 is only a placeholder for a new entry. Raising the counter first makes 2 the first id
  // after a reset.
  if (absent) entry->second = ++nextId;
  return entry->second;
}

// Swapped out rather than cleared: a cleared table keeps its buckets.
template <typename Table>
void ReleaseTable(Table& table) {
  Table().swap(table);
}

}  // namespace

int32_t GetPlaceId(int32_t number) { return GetOrDrawId(placeIds, number); }

int32_t GetTransitionId(int32_t number) {
  return GetOrDrawId(transitionIds, number);
}

int32_t GetCoarseId(int32_t number) { return GetOrDrawId(coarseIds, number); }

void CountBuiltElement(BuiltElement kind) { ++builtElementCounts[static_cast<size_t>(kind)]; }

long long DrawCommentId() {
  ++nextId;
  // Widened before the addition, as 2147483647 + 50000 does not fit in 32 bits.
  return static_cast<long long>(nextId) + commentIdOffset;
}

bool ResetRegistry() {
  ReleaseTable(placeNodes);
  ReleaseTable(transitionNodes);
  ReleaseTable(placeIds);
  ReleaseTable(transitionIds);
  ReleaseTable(coarseIds);
  errorFlag = false;
  for (uint64_t& count : builtElementCounts) count = 0;
  nextId = 1;
  return true;
}
