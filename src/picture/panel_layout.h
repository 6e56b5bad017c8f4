// The layout of a picture, in user units, y growing downwards: the sizes
// of nodes and of text, the line each arc is drawn along, one panel for
// each net fitted to its drawings with the rows of its drawings that
// cannot be placed below them, the panels one below the other, and the
// size the picture is shown at.
#ifndef NEK2TRAVIX_PICTURE_PANEL_LAYOUT_H_
#define NEK2TRAVIX_PICTURE_PANEL_LAYOUT_H_

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "picture/captions.h"
#include "picture/drawings.h"

constexpr double kPlaceRadius = 14;
constexpr double kTransitionHalfWidth = 7;
constexpr double kTransitionHalfHeight = 14;
constexpr double kFontSize = 11;
// Room for one character and the height of a line of text, estimated for
// the sans-serif fonts: the picture names no font file.
constexpr double kCharacterWidth = 0.62 * kFontSize;
constexpr double kLineHeight = 14;
constexpr double kPageMargin = 8;
constexpr double kPanelGap = 12;
constexpr double kPanelMargin = 16;
constexpr double kPanelHeader = 22;
// The not placed drawings of a panel: rows of a symbol and a caption each,
// as wide as the drawing and at least this wide.
constexpr double kRowWidth = 480;
constexpr double kRowHeight = 36;
constexpr double kSymbolWidth = 40;
constexpr double kItemGap = 16;

// Neither side of a picture is shown larger than this many pixels.
constexpr double kLargestSide = 4096;

struct Box {
  double left = std::numeric_limits<double>::infinity();
  double top = std::numeric_limits<double>::infinity();
  double right = -std::numeric_limits<double>::infinity();
  double bottom = -std::numeric_limits<double>::infinity();

  bool Empty() const { return left > right; }
  double Width() const { return Empty() ? 0 : right - left; }
  double Height() const { return Empty() ? 0 : bottom - top; }
  void Add(double x, double y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  void AddText(double x, double y, double width, double lines) {
    Add(x, y);
    Add(x + width, y + lines * kLineHeight);
  }
};

double TextWidth(std::u16string_view text);

bool IsRound(NodeShape shape);
bool IsCoarse(NodeShape shape);

// The point halfway along a line, where the arc's labels are offset from.
Position Halfway(const std::vector<Position>& line);

// A drawing that cannot be placed, as its panel lists it: a node's or a
// comment's, or an arc's, and where its symbol goes, from the top left of
// the rows.
struct UnplacedItem {
  const NodeDrawing* node = nullptr;
  const ArcDrawing* arc = nullptr;
  std::u16string caption;
  double x = 0;
  double y = 0;
};

// The panel of one net: its drawing's box, the lines of its placed arcs
// in their order, its rows, and where it lies on the page.
struct Panel {
  const NetDrawings* net = nullptr;
  Box drawing;
  std::vector<std::vector<Position>> arcLines;
  std::vector<UnplacedItem> unplaced;
  double rowsHeight = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

// The top left corner of the panel's content: its drawing, then its rows.
double ContentLeft();
double ContentTop(const Panel& panel);

// The size of a picture: its drawing's, in user units, whole, as the view
// box, and the size it is shown at, that box scaled down to whole pixels
// no more than kLargestSide on either side, never up.
struct PictureSize {
  double viewWidth = 0;
  double viewHeight = 0;
  double width = 0;
  double height = 0;
};

PictureSize SizeOf(double width, double height);

// The panels of a document's nets, one below the other, and the size of
// the page that holds them; a page of no nets has room for a line saying
// so.
struct PageLayout {
  std::vector<Panel> panels;
  PictureSize size;
};

inline constexpr char16_t kNoDrawingsLine[] = u"no drawings";

PageLayout LayOutPage(const std::vector<NetDrawings>& nets, const NodeNames& names);

#endif  // NEK2TRAVIX_PICTURE_PANEL_LAYOUT_H_
