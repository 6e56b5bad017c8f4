/*
 * Measures a document's drawings and decides where everything goes before anything is drawn.
 * LayOutPage stacks one panel per net; LayOutPanel splits the net's drawings into placed ones,
 * which grow the panel's box, and the others, which LayOutRows arranges in rows, and SizeOf turns
 * the page's extent into view box and pixels. The box and arc lines stay in the net's own
 * coordinates, while row positions count from the top left of the rows. Panels and their items
 * point into the nets passed in, so those must outlive the layout.
 */
#include "picture/panel_layout.h"

#include <cmath>

namespace {

// A comment has no outline, so its extent is zero. Coarse nodes measure the same as plain ones;
// their second outline takes no extra room.
double HalfWidth(NodeShape shape) {
  if (shape == NodeShape::kComment) return 0;
  return IsRound(shape) ? kPlaceRadius : kTransitionHalfWidth;
}

double HalfHeight(NodeShape shape) {
  if (shape == NodeShape::kComment) return 0;
  return IsRound(shape) ? kPlaceRadius : kTransitionHalfHeight;
}

// Where a line from the node's centre toward a point leaves its outline.
Position OutlinePoint(const NodeDrawing& node, Position toward) {
  const double dx = toward.x - node.position.x;
  const double dy = toward.y - node.position.y;
  const double length = std::hypot(dx, dy);
  // Without a distance there is no direction, and the division below would be by zero.
  if (length == 0 || node.shape == NodeShape::kComment) return node.position;
  double scale = kPlaceRadius / length;
  // The line leaves a rectangle through whichever side it reaches first, hence the smaller scale.
  // Toward (30, 40) the scales are 7/30 = 0.23 and 14/40 = 0.35, so it leaves at (7, 9.3). A zero
  // dx or dy is skipped; both cannot be zero here, so the infinity is replaced.
  if (!IsRound(node.shape)) {
    scale = std::numeric_limits<double>::infinity();
    if (dx != 0) scale = kTransitionHalfWidth / std::fabs(dx);
    if (dy != 0) scale = std::min(scale, kTransitionHalfHeight / std::fabs(dy));
  }
  return {node.position.x + dx * scale, node.position.y + dy * scale};
}

// The line an arc is drawn along, from its source's outline to its
// target's.
std::vector<Position> ArcLine(const NetDrawings& net, const ArcDrawing& arc) {
  // The indices are used unchecked: LayOutPanel calls this only for arcs that IsPlaced accepts.
  const NodeDrawing& source = net.nodes[arc.source];
  const NodeDrawing& target = net.nodes[arc.target];
  std::vector<Position> line;
  line.reserve(arc.points.size() + 2);
  line.push_back(source.position);
  line.insert(line.end(), arc.points.begin(), arc.points.end());
  line.push_back(target.position);
  // Both neighbours are copied before either end moves. In an arc without points they are the two
  // centres, and each end must aim at the other's centre, not at its shifted outline point.
  const Position first = line[1];
  const Position last = line[line.size() - 2];
  line.front() = OutlinePoint(source, first);
  line.back() = OutlinePoint(target, last);
  return line;
}

void MeasureNode(const NodeDrawing& node, Box& box) {
  const Position at = node.position;
  if (node.shape == NodeShape::kComment) {
    const std::vector<std::u16string_view> lines = CommentLines(node.name);
    double widest = 0;
    for (const std::u16string_view line : lines) widest = std::max(widest, TextWidth(line));
    box.AddText(at.x, at.y, widest, lines.size());
    return;
  }
  box.Add(at.x - HalfWidth(node.shape), at.y - HalfHeight(node.shape));
  box.Add(at.x + HalfWidth(node.shape), at.y + HalfHeight(node.shape));
  // An empty name would still stretch the box by a line's height at its offset.
  if (!node.name.empty())
    box.AddText(at.x + node.nameOffset.dx, at.y + node.nameOffset.dy, TextWidth(node.name), 1);
}

void MeasureArc(const ArcDrawing& arc, const std::vector<Position>& line, Box& box) {
  for (const Position& point : line) box.Add(point.x, point.y);
  const Position half = Halfway(line);
  if (MultiplicityShown(arc.multiplicity))
    box.AddText(half.x + arc.multiplicityOffset.dx, half.y + arc.multiplicityOffset.dy,
                TextWidth(arc.multiplicity), 1);
  if (!arc.name.empty())
    box.AddText(half.x + arc.nameOffset.dx, half.y + arc.nameOffset.dy, TextWidth(arc.name), 1);
}

// Lays the not placed drawings out in rows no wider than width, or than
// one item where that is wider.
double LayOutRows(std::vector<UnplacedItem>& items, double width) {
  double x = 0;
  double y = kLineHeight;
  double widest = 0;
  for (UnplacedItem& item : items) {
    const double itemWidth = kSymbolWidth + TextWidth(item.caption);
    // The test for x > 0 keeps an item that is too wide from leaving an empty row above it. With
    // captions of ten characters an item takes 108.2 and its gap 16: the third ends at 356.6, the
    // fourth would end at 480.8 and so starts a new row at width 480.
    if (x > 0 && x + itemWidth > width) {
      x = 0;
      y += kRowHeight;
    }
    item.x = x;
    item.y = y;
    x += itemWidth + kItemGap;
    widest = std::max(widest, x - kItemGap);
  }
  return widest;
}

Panel LayOutPanel(const NetDrawings& net, double top, const NodeNames& names) {
  Panel panel;
  panel.net = &net;
  panel.top = top;
  for (const NodeDrawing& node : net.nodes) {
    if (node.placed)
      MeasureNode(node, panel.drawing);
    else
      panel.unplaced.push_back({&node, nullptr, CaptionOf(node, names)});
  }
  for (const ArcDrawing& arc : net.arcs) {
    if (!IsPlaced(net, arc)) {
      panel.unplaced.push_back({nullptr, &arc, CaptionOf(net, arc, names)});
      continue;
    }
    // Only placed arcs get a line, so positions in arcLines do not match those in net.arcs once an
    // arc has been left out.
    panel.arcLines.push_back(ArcLine(net, arc));
    MeasureArc(arc, panel.arcLines.back(), panel.drawing);
  }
  double contentWidth = panel.drawing.Width();
  if (!panel.unplaced.empty()) {
    const double rowsWidth = LayOutRows(panel.unplaced, std::max(contentWidth, kRowWidth));
    contentWidth = std::max(contentWidth, rowsWidth);
    // Rows only move down, so the last item has the lowest y. Four rows give 14 + 3 * 36 + 36 =
    // 158.
    panel.rowsHeight = panel.unplaced.back().y + kRowHeight;
  }
  const double drawingHeight =
      panel.drawing.Empty() ? 0 : panel.drawing.Height() + kPanelMargin;
  panel.width = std::max(contentWidth, TextWidth(u"net ") + TextWidth(net.net)) +
                2 * kPanelMargin;
  panel.height = kPanelHeader + drawingHeight + panel.rowsHeight + kPanelMargin;
  return panel;
}

}  // namespace

// Counts UTF-16 units, so a character stored as a surrogate pair is given twice the room.
double TextWidth(std::u16string_view text) { return text.size() * kCharacterWidth; }

bool IsRound(NodeShape shape) {
  return shape == NodeShape::kPlace || shape == NodeShape::kCoarsePlace;
}

bool IsCoarse(NodeShape shape) {
  return shape == NodeShape::kCoarsePlace || shape == NodeShape::kCoarseTransition;
}

Position Halfway(const std::vector<Position>& line) {
  double total = 0;
  for (size_t i = 1; i < line.size(); ++i)
    total += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
  double left = total / 2;
  for (size_t i = 1; i < line.size(); ++i) {
    const double length = std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    // Segments of no length are passed over, as dividing by them would fail; if all are such, the
    // last point is returned. For (0,0), (50,0), (50,100) half of 150 is 75: the first segment
    // uses 50, and 25 of the next 100 gives (50, 25). The line must not be empty.
    if (length >= left && length > 0) {
      const double share = left / length;
      return {line[i - 1].x + (line[i].x - line[i - 1].x) * share,
              line[i - 1].y + (line[i].y - line[i - 1].y) * share};
    }
    left -= length;
  }
  return line.back();
}

double ContentLeft() { return kPageMargin + kPanelMargin; }
double ContentTop(const Panel& panel) { return panel.top + kPanelHeader; }

PictureSize SizeOf(double width, double height) {
  PictureSize size;
  size.viewWidth = std::ceil(width);
  size.viewHeight = std::ceil(height);
  const double scale =
      std::min(1.0, kLargestSide / std::max(size.viewWidth, size.viewHeight));
  // A very thin picture would round to nothing: 100000 by 1 is scaled by 0.041, and its height is
  // kept at 1 pixel.
  size.width = std::max(1.0, std::round(size.viewWidth * scale));
  size.height = std::max(1.0, std::round(size.viewHeight * scale));
  return size;
}

PageLayout LayOutPage(const std::vector<NetDrawings>& nets, const NodeNames& names) {
  PageLayout page;
  page.panels.reserve(nets.size());
  double top = kPageMargin;
  double width = TextWidth(kNoDrawingsLine) + 2 * kPageMargin;
  for (const NetDrawings& net : nets) {
    page.panels.push_back(LayOutPanel(net, top, names));
    top += page.panels.back().height + kPanelGap;
    width = std::max(width, page.panels.back().width + 2 * kPageMargin);
  }
  // After the last panel, top already includes a gap, which is taken off again before the page
  // margin is added.
  const double height =
      nets.empty() ? kPanelHeader + 2 * kPageMargin : top - kPanelGap + kPageMargin;
  page.size = SizeOf(width, height);
  return page;
}
