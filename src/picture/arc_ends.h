// The finding of an arc's ends: the node drawings of its net whose graphic
// ids are those its source and target name. Ids are compared as texts; one
// written plainly as a number is keyed by that number, so that the ends
// are found without reading the ids out of the document again.
#ifndef NEK2TRAVIX_PICTURE_ARC_ENDS_H_
#define NEK2TRAVIX_PICTURE_ARC_ENDS_H_

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "picture/drawings.h"

// An id as the number it writes when it is written plainly: digits, no
// leading zero, no more than fit. Two plain ids are the same text just when
// their numbers are the same.
struct IdKey {
  uint64_t number = 0;
  bool plain = false;
};

IdKey KeyOf(std::u16string_view id);

// The keys of a net's node ids and arc ends, in the order of its drawings.
struct NetKeys {
  std::vector<IdKey> nodes;
  std::vector<std::pair<IdKey, IdKey>> arcEnds;
};

// Sets the source and target of each of the net's arcs to the node whose
// graphic holds the id, or kNoNode when none or more than one does.
void FindArcEnds(NetDrawings& net, const NetKeys& keys);

#endif  // NEK2TRAVIX_PICTURE_ARC_ENDS_H_
