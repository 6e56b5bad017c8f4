// The captions of the drawings that cannot be placed, as a panel lists
// them: a node by its name, with the ID where two nodes of the document
// share the name or the name is empty (the node's id for a coarse node,
// which has no ID); an arc by the nodes at its ends, each the node whose
// graphic it names, on its own net or, where no graphic there holds the
// id, on another; by the graphic's number where no node's graphic or more
// than one holds it; and a comment by its first line.
#ifndef NEK2TRAVIX_PICTURE_CAPTIONS_H_
#define NEK2TRAVIX_PICTURE_CAPTIONS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "picture/drawings.h"

// How the captions name nodes, made from every net of the document; one
// made empty names each node by its own name alone.
class NodeNames {
 public:
  NodeNames() = default;
  explicit NodeNames(const std::vector<NetDrawings>& nets);

  std::u16string Of(const NodeDrawing& node) const;
  std::u16string OfEnd(const NetDrawings& net, size_t end, std::u16string_view graphic) const;

 private:
  // The first node drawn with a name, and whether another has it too.
  struct Holder {
    std::u16string_view node;
    bool shared = false;
  };
  std::unordered_map<std::u16string_view, const NodeDrawing*> graphics_;
  std::unordered_map<std::u16string_view, Holder> names_;
};

std::u16string CaptionOf(const NetDrawings& net, const ArcDrawing& arc, const NodeNames& names);
std::u16string CaptionOf(const NodeDrawing& node, const NodeNames& names);

#endif  // NEK2TRAVIX_PICTURE_CAPTIONS_H_
