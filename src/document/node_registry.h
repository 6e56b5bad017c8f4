// The node registry of the file being converted: element ids drawn from one
// counter, the id each input node number received, and the records of the
// place and transition nodes already built.
#ifndef NEK2TRAVIX_DOCUMENT_NODE_REGISTRY_H_
#define NEK2TRAVIX_DOCUMENT_NODE_REGISTRY_H_

#include <cstdint>
#include <unordered_map>

struct NodeRecord;

// Input node number to element id.
using IdTable = std::unordered_map<int32_t, int32_t>;
// Element id to the record of the node built for it.
using RecordTable = std::unordered_map<int32_t, NodeRecord*>;

extern int32_t nextId;
extern RecordTable placeNodes;
extern RecordTable transitionNodes;
extern IdTable placeIds;
extern IdTable transitionIds;
extern IdTable coarseIds;

// The element id of a place, transition or coarse node number; the first
// request for a number in a file draws the next counter value.
int32_t GetPlaceId(int32_t number);
int32_t GetTransitionId(int32_t number);
int32_t GetCoarseId(int32_t number);

// Empties the registry for the next file: releases the node records, clears
// the tables and errorFlag, and sets nextId back to 1.
bool ResetRegistry();

#endif  // NEK2TRAVIX_DOCUMENT_NODE_REGISTRY_H_
