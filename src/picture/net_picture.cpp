#include "picture/net_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "picture/net_drawings.h"
#include "markup/markup_writer.h"

namespace {

constexpr double kPlaceRadius = 14;
constexpr double kTransitionHalfWidth = 7;
constexpr double kTransitionHalfHeight = 14;
// The gap between the two outlines of a coarse node.
constexpr double kInnerOutline = 3;
constexpr double kArrowLength = 10;
constexpr double kArrowHalfWidth = 4;
constexpr double kFontSize = 11;
// Room for one character and the height of a line of text, estimated for
// the sans-serif fonts: the picture names no font file.
constexpr double kCharacterWidth = 0.62 * kFontSize;
constexpr double kAscent = 9;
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

const char16_t kBackground[] = u"#ffffff";
const char16_t kOutline[] = u"#1f4e8c";
const char16_t kLogicPlaceFill[] = u"#c9d8ee";
const char16_t kArcColour[] = u"#404040";
const char16_t kTextColour[] = u"#000000";
const char16_t kCommentColour[] = u"#4a4a4a";
const char16_t kFrameColour[] = u"#a0a0a0";
const char16_t kUnplacedColour[] = u"#c62828";
const char16_t kDashes[] = u"4 3";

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

double TextWidth(std::u16string_view text) { return text.size() * kCharacterWidth; }

// The lines of a comment's text; the break that the text begins with is
// no line of its own.
std::vector<std::u16string_view> CommentLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find_first_of(u"\n\r", start);
    const std::u16string_view line = text.substr(start, end - start);
    if (!(lines.empty() && line.empty() && end == 0)) lines.push_back(line);
    if (end == std::u16string_view::npos) return lines;
    start = end + 1;
    // "\n\r" and "\r\n" are one break.
    if (start < text.size() && text[start] != text[end] &&
        (text[start] == u'\n' || text[start] == u'\r'))
      ++start;
  }
}

double HalfWidth(NodeShape shape) {
  if (shape == NodeShape::kComment) return 0;
  return shape == NodeShape::kPlace || shape == NodeShape::kCoarsePlace ? kPlaceRadius
                                                                        : kTransitionHalfWidth;
}

double HalfHeight(NodeShape shape) {
  if (shape == NodeShape::kComment) return 0;
  return shape == NodeShape::kPlace || shape == NodeShape::kCoarsePlace ? kPlaceRadius
                                                                        : kTransitionHalfHeight;
}

bool IsRound(NodeShape shape) {
  return shape == NodeShape::kPlace || shape == NodeShape::kCoarsePlace;
}

// Where a line from the node's centre toward a point leaves its outline.
Position OutlinePoint(const NodeDrawing& node, Position toward) {
  const double dx = toward.x - node.position.x;
  const double dy = toward.y - node.position.y;
  const double length = std::hypot(dx, dy);
  if (length == 0 || node.shape == NodeShape::kComment) return node.position;
  double scale = kPlaceRadius / length;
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
  const NodeDrawing& source = net.nodes[arc.source];
  const NodeDrawing& target = net.nodes[arc.target];
  std::vector<Position> line;
  line.reserve(arc.points.size() + 2);
  line.push_back(source.position);
  line.insert(line.end(), arc.points.begin(), arc.points.end());
  line.push_back(target.position);
  const Position first = line[1];
  const Position last = line[line.size() - 2];
  line.front() = OutlinePoint(source, first);
  line.back() = OutlinePoint(target, last);
  return line;
}

// The point halfway along a line, where the arc's labels are offset from.
Position Halfway(const std::vector<Position>& line) {
  double total = 0;
  for (size_t i = 1; i < line.size(); ++i)
    total += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
  double left = total / 2;
  for (size_t i = 1; i < line.size(); ++i) {
    const double length = std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    if (length >= left && length > 0) {
      const double share = left / length;
      return {line[i - 1].x + (line[i].x - line[i - 1].x) * share,
              line[i - 1].y + (line[i].y - line[i - 1].y) * share};
    }
    left -= length;
  }
  return line.back();
}

bool ShowsMultiplicity(const ArcDrawing& arc) { return MultiplicityShown(arc.multiplicity); }

bool ShowsMark(const NodeDrawing& node) {
  return !node.mark.empty() && node.mark != u"0";
}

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

// How the not placed drawings name nodes: by name, with the ID where
// two nodes of the document share the name or the name is empty (the
// node's id for a coarse node, which has no ID); an arc's end by the node
// whose graphic it names, on its own net or, where no graphic there holds
// the id, on another; by the graphic's number where no node's graphic or
// more than one holds it.
class NodeNames {
 public:
  NodeNames() = default;

  explicit NodeNames(const std::vector<NetDrawings>& nets) {
    for (const NetDrawings& net : nets) {
      for (const NodeDrawing& node : net.nodes) {
        const auto graphic = graphics_.emplace(node.id, &node);
        if (!graphic.second) graphic.first->second = nullptr;
        if (node.shape == NodeShape::kComment) continue;
        const auto name = names_.emplace(node.name, Holder{node.node, false});
        if (name.first->second.node != node.node) name.first->second.shared = true;
      }
    }
  }

  std::u16string Of(const NodeDrawing& node) const {
    const auto holder = names_.find(node.name);
    const bool shared = holder != names_.end() && holder->second.shared;
    if (!node.name.empty() && !shared) return node.name;
    const std::u16string id = node.number.empty() ? u"node " + std::u16string(node.node)
                                                  : u"ID " + node.number;
    return node.name.empty() ? id : node.name + u" (" + id + u")";
  }

  std::u16string OfEnd(const NetDrawings& net, size_t end, std::u16string_view graphic) const {
    const NodeDrawing* node = end == kNoNode ? nullptr : &net.nodes[end];
    if (node == nullptr) {
      const auto found = graphics_.find(graphic);
      if (found != graphics_.end()) node = found->second;
    }
    if (node == nullptr || node->shape == NodeShape::kComment)
      return u"graphic " + std::u16string(graphic);
    return Of(*node);
  }

 private:
  // The first node drawn with a name, and whether another has it too.
  struct Holder {
    std::u16string_view node;
    bool shared = false;
  };
  std::unordered_map<std::u16string_view, const NodeDrawing*> graphics_;
  std::unordered_map<std::u16string_view, Holder> names_;
};

std::u16string CaptionOf(const NetDrawings& net, const ArcDrawing& arc, const NodeNames& names) {
  std::u16string caption = names.OfEnd(net, arc.source, arc.sourceId) + u" \u2192 " +
                           names.OfEnd(net, arc.target, arc.targetId);
  if (ShowsMultiplicity(arc)) caption += u" (" + arc.multiplicity + u")";
  return caption;
}

std::u16string CaptionOf(const NodeDrawing& node, const NodeNames& names) {
  if (node.shape != NodeShape::kComment) return names.Of(node);
  const std::vector<std::u16string_view> lines = CommentLines(node.name);
  return lines.empty() ? std::u16string() : std::u16string(lines.front());
}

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
  if (!node.name.empty())
    box.AddText(at.x + node.nameOffset.dx, at.y + node.nameOffset.dy, TextWidth(node.name), 1);
}

void MeasureArc(const ArcDrawing& arc, const std::vector<Position>& line, Box& box) {
  for (const Position& point : line) box.Add(point.x, point.y);
  const Position half = Halfway(line);
  if (ShowsMultiplicity(arc))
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
    panel.arcLines.push_back(ArcLine(net, arc));
    MeasureArc(arc, panel.arcLines.back(), panel.drawing);
  }
  double contentWidth = panel.drawing.Width();
  if (!panel.unplaced.empty()) {
    const double rowsWidth = LayOutRows(panel.unplaced, std::max(contentWidth, kRowWidth));
    contentWidth = std::max(contentWidth, rowsWidth);
    panel.rowsHeight = panel.unplaced.back().y + kRowHeight;
  }
  const double drawingHeight =
      panel.drawing.Empty() ? 0 : panel.drawing.Height() + kPanelMargin;
  panel.width = std::max(contentWidth, TextWidth(u"net ") + TextWidth(net.net)) +
                2 * kPanelMargin;
  panel.height = kPanelHeader + drawingHeight + panel.rowsHeight + kPanelMargin;
  return panel;
}

// The top left corner of the panel's content: its drawing, then its rows.
double ContentLeft() { return kPageMargin + kPanelMargin; }
double ContentTop(const Panel& panel) { return panel.top + kPanelHeader; }

void DrawText(MarkupWriter& svg, double x, double top, std::u16string_view text) {
  svg.Start(u"text").Attribute(u"x", x).Attribute(u"y", top + kAscent).EndWithText(u"text", text);
}

void DrawShape(MarkupWriter& svg, NodeShape shape, Position at, double inset) {
  if (IsRound(shape)) {
    svg.Start(u"circle")
        .Attribute(u"cx", at.x)
        .Attribute(u"cy", at.y)
        .Attribute(u"r", kPlaceRadius - inset);
    return;
  }
  svg.Start(u"rect")
      .Attribute(u"x", at.x - kTransitionHalfWidth + inset)
      .Attribute(u"y", at.y - kTransitionHalfHeight + inset)
      .Attribute(u"width", 2 * (kTransitionHalfWidth - inset))
      .Attribute(u"height", 2 * (kTransitionHalfHeight - inset));
}

bool IsCoarse(NodeShape shape) {
  return shape == NodeShape::kCoarsePlace || shape == NodeShape::kCoarseTransition;
}

// The outline of a node, with its fill; a coarse node's second outline
// inside it.
void DrawNode(MarkupWriter& svg, const NodeDrawing& node) {
  DrawShape(svg, node.shape, node.position, 0);
  if (node.logic) svg.Attribute(u"fill", IsRound(node.shape) ? kLogicPlaceFill : kOutline);
  svg.End();
  if (!IsCoarse(node.shape)) return;
  DrawShape(svg, node.shape, node.position, kInnerOutline);
  svg.Attribute(u"fill", u"none").End();
}

void DrawArrowhead(MarkupWriter& svg, Position from, Position tip) {
  const double dx = tip.x - from.x;
  const double dy = tip.y - from.y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return;
  const double ux = dx / length;
  const double uy = dy / length;
  const double baseX = tip.x - ux * kArrowLength;
  const double baseY = tip.y - uy * kArrowLength;
  svg.Start(u"polygon")
      .BeginPoints(u"points")
      .Point(tip.x, tip.y)
      .Point(baseX - uy * kArrowHalfWidth, baseY + ux * kArrowHalfWidth)
      .Point(baseX + uy * kArrowHalfWidth, baseY - ux * kArrowHalfWidth)
      .EndPoints()
      .End();
}

void DrawArcs(MarkupWriter& svg, const Panel& panel) {
  svg.Start(u"g")
      .Attribute(u"fill", u"none")
      .Attribute(u"stroke", kArcColour)
      .Attribute(u"stroke-width", 1.5)
      .Open();
  for (const std::vector<Position>& line : panel.arcLines) {
    svg.Start(u"polyline").BeginPoints(u"points");
    for (const Position& point : line) svg.Point(point.x, point.y);
    svg.EndPoints().End();
  }
  svg.Close(u"g");
  svg.Start(u"g").Attribute(u"fill", kArcColour).Open();
  for (const std::vector<Position>& line : panel.arcLines)
    DrawArrowhead(svg, line[line.size() - 2], line.back());
  svg.Close(u"g");
}

void DrawNodes(MarkupWriter& svg, const NetDrawings& net) {
  svg.Start(u"g")
      .Attribute(u"fill", kBackground)
      .Attribute(u"stroke", kOutline)
      .Attribute(u"stroke-width", 2)
      .Open();
  for (const NodeDrawing& node : net.nodes)
    if (node.placed && node.shape != NodeShape::kComment) DrawNode(svg, node);
  svg.Close(u"g");
}

void DrawMark(MarkupWriter& svg, const NodeDrawing& node) {
  svg.Start(u"text")
      .Attribute(u"x", node.position.x)
      .Attribute(u"y", node.position.y + kAscent / 2)
      .Attribute(u"text-anchor", u"middle");
  if (node.logic && !IsRound(node.shape)) svg.Attribute(u"fill", kBackground);
  svg.EndWithText(u"text", node.mark);
}

void DrawLabels(MarkupWriter& svg, const Panel& panel) {
  const NetDrawings& net = *panel.net;
  svg.Start(u"g").Attribute(u"fill", kTextColour).Open();
  for (const NodeDrawing& node : net.nodes) {
    if (!node.placed || node.shape == NodeShape::kComment) continue;
    if (ShowsMark(node)) DrawMark(svg, node);
    if (!node.name.empty())
      DrawText(svg, node.position.x + node.nameOffset.dx, node.position.y + node.nameOffset.dy,
               node.name);
  }
  size_t line = 0;
  for (const ArcDrawing& arc : net.arcs) {
    if (!IsPlaced(net, arc)) continue;
    const Position half = Halfway(panel.arcLines[line++]);
    if (ShowsMultiplicity(arc))
      DrawText(svg, half.x + arc.multiplicityOffset.dx, half.y + arc.multiplicityOffset.dy,
               arc.multiplicity);
    if (!arc.name.empty())
      DrawText(svg, half.x + arc.nameOffset.dx, half.y + arc.nameOffset.dy, arc.name);
  }
  svg.Close(u"g");
}

void DrawComments(MarkupWriter& svg, const NetDrawings& net) {
  svg.Start(u"g").Attribute(u"fill", kCommentColour).Attribute(u"font-style", u"italic").Open();
  for (const NodeDrawing& node : net.nodes) {
    if (!node.placed || node.shape != NodeShape::kComment) continue;
    double top = node.position.y;
    for (const std::u16string_view line : CommentLines(node.name)) {
      if (!line.empty()) DrawText(svg, node.position.x, top, line);
      top += kLineHeight;
    }
  }
  svg.Close(u"g");
}

void DrawUnplacedSymbol(MarkupWriter& svg, const UnplacedItem& item, Position centre) {
  if (item.arc != nullptr) {
    svg.Start(u"polyline")
        .BeginPoints(u"points")
        .Point(centre.x - 16, centre.y)
        .Point(centre.x + 6, centre.y)
        .EndPoints()
        .End();
    svg.Start(u"polygon")
        .Attribute(u"fill", kUnplacedColour)
        .BeginPoints(u"points")
        .Point(centre.x + 16, centre.y)
        .Point(centre.x + 6, centre.y - kArrowHalfWidth)
        .Point(centre.x + 6, centre.y + kArrowHalfWidth)
        .EndPoints()
        .End();
    return;
  }
  const NodeShape shape = item.node->shape;
  if (shape == NodeShape::kComment) {
    svg.Start(u"rect")
        .Attribute(u"x", centre.x - 14)
        .Attribute(u"y", centre.y - 10)
        .Attribute(u"width", 28)
        .Attribute(u"height", 20)
        .End();
    return;
  }
  DrawShape(svg, shape, centre, 0);
  svg.End();
  if (IsCoarse(shape)) {
    DrawShape(svg, shape, centre, kInnerOutline);
    svg.End();
  }
}

void DrawUnplaced(MarkupWriter& svg, const Panel& panel) {
  if (panel.unplaced.empty()) return;
  const double left = ContentLeft();
  const double top = ContentTop(panel) +
                     (panel.drawing.Empty() ? 0 : panel.drawing.Height() + kPanelMargin);
  svg.Start(u"g").Attribute(u"fill", kUnplacedColour).Open();
  DrawText(svg, left, top, u"not placed:");
  svg.Start(u"g")
      .Attribute(u"fill", u"none")
      .Attribute(u"stroke", kUnplacedColour)
      .Attribute(u"stroke-width", 1.5)
      .Attribute(u"stroke-dasharray", kDashes)
      .Open();
  for (const UnplacedItem& item : panel.unplaced)
    DrawUnplacedSymbol(svg, item, {left + item.x + kSymbolWidth / 2 - 2,
                                   top + item.y + kRowHeight / 2});
  svg.Close(u"g");
  for (const UnplacedItem& item : panel.unplaced)
    DrawText(svg, left + item.x + kSymbolWidth, top + item.y + kRowHeight / 2 - kAscent / 2,
             item.caption);
  svg.Close(u"g");
}

void DrawPanel(MarkupWriter& svg, const Panel& panel) {
  svg.Start(u"rect")
      .Attribute(u"x", kPageMargin)
      .Attribute(u"y", panel.top)
      .Attribute(u"width", panel.width)
      .Attribute(u"height", panel.height)
      .Attribute(u"fill", u"none")
      .Attribute(u"stroke", kFrameColour)
      .End();
  svg.Start(u"text")
      .Attribute(u"x", kPageMargin + 8)
      .Attribute(u"y", panel.top + 15)
      .Attribute(u"font-weight", u"bold")
      .EndWithText(u"text", u"net " + std::u16string(panel.net->net));
  if (!panel.drawing.Empty()) {
    std::u16string translation = u"translate(";
    AppendNumber(translation, ContentLeft() - panel.drawing.left);
    translation += u' ';
    AppendNumber(translation, ContentTop(panel) - panel.drawing.top);
    translation += u')';
    svg.Start(u"g").Attribute(u"transform", translation).Open();
    DrawArcs(svg, panel);
    DrawNodes(svg, *panel.net);
    DrawLabels(svg, panel);
    DrawComments(svg, *panel.net);
    svg.Close(u"g");
  }
  DrawUnplaced(svg, panel);
}

}  // namespace

PictureSize SizeOf(double width, double height) {
  PictureSize size;
  size.viewWidth = std::ceil(width);
  size.viewHeight = std::ceil(height);
  const double scale =
      std::min(1.0, kLargestSide / std::max(size.viewWidth, size.viewHeight));
  size.width = std::max(1.0, std::round(size.viewWidth * scale));
  size.height = std::max(1.0, std::round(size.viewHeight * scale));
  return size;
}

void DrawNetPicture(const std::vector<NetDrawings>& nets, xercesc::XMLFormatTarget& target,
                    uint64_t& unplaced) {
  unplaced = UnplacedDrawings(nets);
  const NodeNames names = unplaced == 0 ? NodeNames() : NodeNames(nets);
  std::vector<Panel> panels;
  panels.reserve(nets.size());
  double top = kPageMargin;
  double width = TextWidth(u"no drawings") + 2 * kPageMargin;
  for (const NetDrawings& net : nets) {
    panels.push_back(LayOutPanel(net, top, names));
    top += panels.back().height + kPanelGap;
    width = std::max(width, panels.back().width + 2 * kPageMargin);
  }
  const double height = nets.empty() ? kPanelHeader + 2 * kPageMargin : top - kPanelGap + kPageMargin;
  const PictureSize size = SizeOf(width, height);
  std::u16string viewBox = u"0 0 ";
  AppendNumber(viewBox, size.viewWidth);
  viewBox += u' ';
  AppendNumber(viewBox, size.viewHeight);

  MarkupWriter svg(target);
  svg.Declaration();
  svg.Start(u"svg")
      .Attribute(u"xmlns", u"http://www.w3.org/2000/svg")
      .Attribute(u"viewBox", viewBox)
      .Attribute(u"width", size.width)
      .Attribute(u"height", size.height)
      .Attribute(u"font-family", u"DejaVu Sans, Verdana, Arial, sans-serif")
      .Attribute(u"font-size", kFontSize)
      .Attribute(u"xml:space", u"preserve")
      .Open();
  svg.Start(u"rect")
      .Attribute(u"width", u"100%")
      .Attribute(u"height", u"100%")
      .Attribute(u"fill", kBackground)
      .End();
  if (nets.empty()) DrawText(svg, kPageMargin, kPageMargin, u"no drawings");
  for (const Panel& panel : panels) DrawPanel(svg, panel);
  svg.Close(u"svg");
  svg.Flush();
}

void WriteNetPicture(const std::vector<NetDrawings>& nets, PendingOutput& output,
                     uint64_t& unplaced) {
  OutputFormatTarget target(output);
  DrawNetPicture(nets, target, unplaced);
  target.flush();
}
