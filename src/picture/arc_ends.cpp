/*
 * Turns the ids that arcs name into indexes of their net's nodes. KeyOf decides once per id
 * whether a number can stand for it, and FindArcEnds builds one lookup over a net's nodes and asks
 * it for both ends of every arc. Keys and drawings are matched by position alone, so both must be
 * in the same order.
 */
#include "picture/arc_ends.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Eighteen digits stay below 10^18, which uint64_t holds, so KeyOf cannot overflow.
constexpr size_t kMostIdDigits = 18;

// A net's nodes by id, kNoNode for an id that more than one holds: those
// of plain ids by number, the others by text.
class NodesById {
 public:
  NodesById(const std::vector<NodeDrawing>& nodes, const std::vector<IdKey>& keys) {
    numbers_.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (keys[i].plain) {
        numbers_.push_back({keys[i].number, i});
        continue;
      }
      const auto added = texts_.emplace(nodes[i].id, i);
      if (!added.second) added.first->second = kNoNode;
    }
    std::sort(numbers_.begin(), numbers_.end());
    // Equal numbers are neighbours after the sort, so marking both of each equal pair covers
    // longer runs too.
    for (size_t i = 1; i < numbers_.size(); ++i) {
      if (numbers_[i].first != numbers_[i - 1].first) continue;
      numbers_[i - 1].second = kNoNode;
      numbers_[i].second = kNoNode;
    }
  }

  size_t Find(std::u16string_view id, IdKey key) const {
    if (!key.plain) {
      const auto found = texts_.find(id);
      return found == texts_.end() ? kNoNode : found->second;
    }
    // Index 0 is the least there is, so the search finds a number's first pair even once
    // duplicates are marked.
    const auto found = std::lower_bound(numbers_.begin(), numbers_.end(),
                                        std::make_pair(key.number, size_t{0}));
    return found == numbers_.end() || found->first != key.number ? kNoNode : found->second;
  }

 private:
  std::vector<std::pair<uint64_t, size_t>> numbers_;
  std::unordered_map<std::u16string_view, size_t> texts_;
};

}  // namespace

IdKey KeyOf(std::u16string_view id) {
  IdKey key;
  if (!IsNumber(id) || id.size() > kMostIdDigits || (id.size() > 1 && id[0] == u'0')) return key;
  for (const char16_t digit : id) key.number = key.number * 10 + (digit - u'0');
  key.plain = true;
  return key;
}

void FindArcEnds(NetDrawings& net, const NetKeys& keys) {
  const NodesById nodes(net.nodes, keys.nodes);
  for (size_t i = 0; i < net.arcs.size(); ++i) {
    ArcDrawing& arc = net.arcs[i];
    arc.source = nodes.Find(arc.sourceId, keys.arcEnds[i].first);
    arc.target = nodes.Find(arc.targetId, keys.arcEnds[i].second);
  }
}
