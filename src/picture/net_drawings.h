// The drawings of a document as its reader will place them, gathered by
// net while the serializer writes the document: every node's graphic at
// its position with its name at the name's label offset, every arc's
// graphic from the graphic its source names through its points to the
// graphic its target names, and every comment at its position. Texts and
// numbers are those written; a drawing that cannot be placed is kept and
// marked so.
#ifndef NEK2TRAVIX_PICTURE_NET_DRAWINGS_H_
#define NEK2TRAVIX_PICTURE_NET_DRAWINGS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <xercesc/dom/DOM.hpp>

enum class NodeShape { kPlace, kTransition, kCoarsePlace, kCoarseTransition, kComment };

struct Offset {
  double dx = 0;
  double dy = 0;
};

struct Position {
  double x = 0;
  double y = 0;
};

// One graphic of a node or comment. id is the graphic's, node the id of
// the node it draws and number the node's "ID", the number its section
// gave it; a comment has neither, nor has a coarse node a number. name is a
// node's name or a comment's text; mark a place's marking or a
// transition's kind. A name or multiplicity without a label graphic of its
// own, or whose offset is no number, sits at offset 0; so does one that is
// not shown.
struct NodeDrawing {
  NodeShape shape = NodeShape::kPlace;
  bool logic = false;
  bool placed = false;
  Position position;
  std::u16string_view id;
  std::u16string_view node;
  std::u16string number;
  std::u16string name;
  Offset nameOffset;
  std::u16string mark;
};

constexpr size_t kNoNode = SIZE_MAX;

// One graphic of an arc; source and target index the net's nodes, kNoNode
// when no graphic of the net or two of them hold the id.
struct ArcDrawing {
  std::u16string_view sourceId;
  std::u16string_view targetId;
  size_t source = kNoNode;
  size_t target = kNoNode;
  std::vector<Position> points;
  bool pointsPlaced = true;
  std::u16string name;
  Offset nameOffset;
  std::u16string multiplicity;
  Offset multiplicityOffset;
};

// The drawings of one net, named by the value of their net attributes.
struct NetDrawings {
  std::u16string_view net;
  std::vector<NodeDrawing> nodes;
  std::vector<ArcDrawing> arcs;
};

// A multiplicity is shown unless it is 1 or empty.
bool MultiplicityShown(std::u16string_view multiplicity);

// True when the arc's ends and points have positions.
bool IsPlaced(const NetDrawings& net, const ArcDrawing& arc);

// Reads a coordinate or offset written as an integer; false for any other
// text and for one too large to draw.
bool ReadCoordinate(std::u16string_view text, double& value);

// Gathers the drawings of one document from the serializer that writes
// it: shown each element as it is written, it reads a node or edge whole
// as its element comes, while the engine has it in the cache, and lets
// every element be written. A walk that begins again gathers anew. The
// views point into the document, which must stay as it is while they
// are used.
class DrawingsReader : public xercesc::DOMLSSerializerFilter {
 public:
  DrawingsReader();
  ~DrawingsReader() override;

  FilterAction acceptNode(const xercesc::DOMNode* node) const override;
  ShowType getWhatToShow() const override;

  // Takes the drawings of the last walk, the nets in the order of their
  // numbers (others after them, in the order of their texts).
  std::vector<NetDrawings> Drawings();

 private:
  class Walk;
  // What the serializer shows changes the walk, though it sees the filter
  // as const.
  std::unique_ptr<Walk> walk_;
};

// How many node and arc drawings cannot be placed.
uint64_t UnplacedDrawings(const std::vector<NetDrawings>& nets);

#endif  // NEK2TRAVIX_PICTURE_NET_DRAWINGS_H_
