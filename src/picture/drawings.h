// The drawings of a document as values: every node's and comment's graphic
// with its position, name and label offset, every arc's graphic with the
// nodes at its ends and its points, one net's drawings together; and what
// the document's texts say of them: whether a coordinate is a number to
// draw at, whether an arc and its ends are placed, whether a multiplicity
// is shown, the lines of a comment.
#ifndef NEK2TRAVIX_PICTURE_DRAWINGS_H_
#define NEK2TRAVIX_PICTURE_DRAWINGS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// True for a text of one digit or more and nothing else.
bool IsNumber(std::u16string_view text);

// A multiplicity is shown unless it is 1 or empty.
bool MultiplicityShown(std::u16string_view multiplicity);

// True when the arc's ends and points have positions.
bool IsPlaced(const NetDrawings& net, const ArcDrawing& arc);

// Reads a coordinate or offset written as an integer; false for any other
// text and for one too large to draw.
bool ReadCoordinate(std::u16string_view text, double& value);

// The lines of a comment's text; the break that the text begins with is
// no line of its own, and "\n\r" and "\r\n" are one break each.
std::vector<std::u16string_view> CommentLines(std::u16string_view text);

// How many node and arc drawings cannot be placed.
uint64_t UnplacedDrawings(const std::vector<NetDrawings>& nets);

#endif  // NEK2TRAVIX_PICTURE_DRAWINGS_H_
