#include "document/node_registry.h"

#include "driver/conversion_run.h"
#include "readers/node_records.h"

int32_t nextId = 1;
RecordTable placeNodes;
RecordTable transitionNodes;
IdTable placeIds;
IdTable transitionIds;
IdTable coarseIds;

namespace {

int32_t GetOrDrawId(IdTable& table, int32_t number) {
  const auto [entry, absent] = table.try_emplace(number, 0);
  if (absent) entry->second = ++nextId;
  return entry->second;
}

// Tables are swapped out rather than cleared: a cleared table keeps its
// buckets.
void ReleaseRecords(RecordTable& records) {
  for (auto& [id, record] : records) delete record;
  RecordTable().swap(records);
}

void ReleaseTable(IdTable& table) { IdTable().swap(table); }

}  // namespace

int32_t GetPlaceId(int32_t number) { return GetOrDrawId(placeIds, number); }

int32_t GetTransitionId(int32_t number) {
  return GetOrDrawId(transitionIds, number);
}

int32_t GetCoarseId(int32_t number) { return GetOrDrawId(coarseIds, number); }

bool ResetRegistry() {
  ReleaseRecords(placeNodes);
  ReleaseRecords(transitionNodes);
  ReleaseTable(placeIds);
  ReleaseTable(transitionIds);
  ReleaseTable(coarseIds);
  errorFlag = false;
  nextId = 1;
  return true;
}
