/*
 * Builds captions from two maps filled over all nets at once, one by graphic id and one by node
 * name. The maps hold pointers and views into the nets given to the constructor, so those must
 * outlive the NodeNames and stay unchanged. An arc's caption resolves each end through OfEnd,
 * which names a node it finds through Of, as a node's own caption does.
 */
#include "picture/captions.h"

NodeNames::NodeNames(const std::vector<NetDrawings>& nets) {
  for (const NetDrawings& net : nets) {
    for (const NodeDrawing& node : net.nodes) {
      const auto graphic = graphics_.emplace(node.id, &node);
      // A null entry stays in the map, so a third graphic with the id cannot claim it again.
      if (!graphic.second) graphic.first->second = nullptr;
      if (node.shape == NodeShape::kComment) continue;
      const auto name = names_.emplace(node.name, Holder{node.node, false});
      // A node drawn twice keeps its plain name, as only a different node id sets the flag.
      if (name.first->second.node != node.node) name.first->second.shared = true;
    }
  }
}

std::u16string NodeNames::Of(const NodeDrawing& node) const {
  const auto holder = names_.find(node.name);
  const bool shared = holder != names_.end() && holder->second.shared;
  if (!node.name.empty() && !shared) return node.name;
  const std::u16string id = node.number.empty() ? u"node " + std::u16string(node.node)
                                                : u"ID " + node.number;
  return node.name.empty() ? id : node.name + u" (" + id + u")";
}

std::u16string NodeNames::OfEnd(const NetDrawings& net, size_t end,
                                std::u16string_view graphic) const {
  const NodeDrawing* node = end == kNoNode ? nullptr : &net.nodes[end];
  if (node == nullptr) {
    const auto found = graphics_.find(graphic);
    if (found != graphics_.end()) node = found->second;
  }
  if (node == nullptr || node->shape == NodeShape::kComment)
    return u"graphic " + std::u16string(graphic);
  return Of(*node);
}

std::u16string CaptionOf(const NetDrawings& net, const ArcDrawing& arc, const NodeNames& names) {
  std::u16string caption = names.OfEnd(net, arc.source, arc.sourceId) + u" \u2192 " +
                           names.OfEnd(net, arc.target, arc.targetId);
  if (MultiplicityShown(arc.multiplicity)) caption += u" (" + arc.multiplicity + u")";
  return caption;
}

std::u16string CaptionOf(const NodeDrawing& node, const NodeNames& names) {
  if (node.shape != NodeShape::kComment) return names.Of(node);
  // CommentLines returns at least one line, even for an empty text, so front() is valid.
  return std::u16string(CommentLines(node.name).front());
}
