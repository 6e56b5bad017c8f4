/*
 * Writes the drawings of all nets as one SVG picture, a framed panel for each panel of the page
 * layout. The layout is worked out first, because the root element carries the page size, and the
 * markup is then written straight through. Within a panel, arcs, nodes, labels and comments are
 * painted in that order, so later ones lie over earlier ones, and a list of what could not be
 * placed follows. In the writer, Start leaves a tag unfinished for attributes until Open, End or
 * EndWithText completes it, and a group that was opened needs its Close.
 */
#include "picture/net_picture.h"

#include <cmath>
#include <string>
#include <vector>

#include "markup/markup_writer.h"
#include "picture/captions.h"
#include "picture/panel_layout.h"

namespace {

// The gap between the two outlines of a coarse node.
constexpr double kInnerOutline = 3;
// The length is measured from tip to base along the arc. The half width lies to each side of it,
// so the base is 8 wide.
constexpr double kArrowLength = 10;
constexpr double kArrowHalfWidth = 4;
// How far a line's baseline lies below the top of its text.
constexpr double kAscent = 9;

// Also fills ordinary nodes and colours the mark on a dark logic transition, so a change here
// reaches further than the page.
const char16_t kBackground[] = u"#ffffff";
const char16_t kOutline[] = u"#1f4e8c";
const char16_t kLogicPlaceFill[] = u"#c9d8ee";
const char16_t kArcColour[] = u"#404040";
const char16_t kTextColour[] = u"#000000";
const char16_t kCommentColour[] = u"#4a4a4a";
const char16_t kFrameColour[] = u"#a0a0a0";
const char16_t kUnplacedColour[] = u"#c62828";
const char16_t kDashes[] = u"4 3";

// The comparison is by text: an empty mark and "0" are left out, while "00" would be drawn.
bool ShowsMark(const NodeDrawing& node) {
  return !node.mark.empty() && node.mark != u"0";
}

// Takes the top of the text, whereas SVG places text by its baseline: a top of 20 is written as y
// 29.
void DrawText(MarkupWriter& svg, double x, double top, std::u16string_view text) {
  svg.Start(u"text").Attribute(u"x", x).Attribute(u"y", top + kAscent).EndWithText(u"text", text);
}

// Leaves the tag unfinished so that the caller can add a fill, and the caller must call End. The
// inset moves every side inwards around the same centre: with 3, a rectangle starts 3 further in
// and is 6 narrower and 6 lower.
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

// The outline of a node, with its fill; a coarse node's second outline
// inside it.
void DrawNode(MarkupWriter& svg, const NodeDrawing& node) {
  DrawShape(svg, node.shape, node.position, 0);
  // Only a logic node names its fill; others inherit the background colour from the group that
  // DrawNodes opens.
  if (node.logic) svg.Attribute(u"fill", IsRound(node.shape) ? kLogicPlaceFill : kOutline);
  svg.End();
  if (!IsCoarse(node.shape)) return;
  DrawShape(svg, node.shape, node.position, kInnerOutline);
  // Without "none" the inner outline would inherit the group's fill and paint over the colour of a
  // logic node.
  svg.Attribute(u"fill", u"none").End();
}

// Draws a triangle at tip, pointing away from from. With from (0, 0) and tip (20, 0) the direction
// is (1, 0), the base centre (10, 0) and the corners (10, 4) and (10, -4).
void DrawArrowhead(MarkupWriter& svg, Position from, Position tip) {
  const double dx = tip.x - from.x;
  const double dy = tip.y - from.y;
  const double length = std::hypot(dx, dy);
  // Equal points give no direction, and the division below would yield no usable numbers, so no
  // arrowhead is drawn.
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
  // SVG fills even an open polyline by default, so the lines need a group with fill "none", and
  // the arrowheads a filled group of their own.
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
  // The last stretch of the line gives the direction. Each line must have at least two points, or
  // the index size() - 2 would wrap round.
  for (const std::vector<Position>& line : panel.arcLines)
    DrawArrowhead(svg, line[line.size() - 2], line.back());
  svg.Close(u"g");
}

// Runs after DrawArcs: the filled shapes hide whatever part of an arc lies beneath them.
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
  // A logic transition is filled with the outline colour, so its mark is light. The pale fill of a
  // logic place keeps the group's text colour.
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
  // Counts placed arcs only, as arcLines is read as having one line for each of them in the order
  // of net.arcs. If the second of three arcs is not placed, the third one's line is arcLines[1].
  // Skipping by another test than IsPlaced would shift the labels to wrong arcs.
  size_t line = 0;
  for (const ArcDrawing& arc : net.arcs) {
    if (!IsPlaced(net, arc)) continue;
    const Position half = Halfway(panel.arcLines[line++]);
    if (MultiplicityShown(arc.multiplicity))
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
      // Moves down for an empty line too, so blank lines in a comment keep their height although
      // no text is written for them.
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
    // The head has to name its fill, as the group's is "none". It runs from 6 to 16 right of the
    // centre, the same length of 10 as a real arrowhead.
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
  // The list starts below the drawing and a margin, or at the top of the content when nothing was
  // placed. These are page coordinates, as the drawing's translated group is already closed.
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
  // The captions come after the inner group is closed, or they would inherit its dashed stroke and
  // lose their fill.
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
  // An empty drawing has no bounds to move from. Otherwise the group is shifted so that the
  // drawing's left and top meet the content's: with a left of -40 and content starting at 30, x is
  // moved by 70.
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

void DrawNetPicture(const std::vector<NetDrawings>& nets, xercesc::XMLFormatTarget& target,
                    uint64_t& unplaced) {
  // Set before any markup is written, and used next to decide whether names are needed.
  unplaced = UnplacedDrawings(nets);
  // The names serve the captions of unplaced drawings, so they are gathered only when there is at
  // least one.
  const NodeNames names = unplaced == 0 ? NodeNames() : NodeNames(nets);
  const PageLayout page = LayOutPage(nets, names);
  std::u16string viewBox = u"0 0 ";
  AppendNumber(viewBox, page.size.viewWidth);
  viewBox += u' ';
  AppendNumber(viewBox, page.size.viewHeight);

  MarkupWriter svg(target);
  svg.Declaration();
  // The viewBox and the width and height are separate sizes, so the page can be shown at another
  // scale than it is drawn. Preserving space keeps runs of blanks in names, which SVG would
  // otherwise collapse.
  svg.Start(u"svg")
      .Attribute(u"xmlns", u"http://www.w3.org/2000/svg")
      .Attribute(u"viewBox", viewBox)
      .Attribute(u"width", page.size.width)
      .Attribute(u"height", page.size.height)
      .Attribute(u"font-family", u"DejaVu Sans, Verdana, Arial, sans-serif")
      .Attribute(u"font-size", kFontSize)
      .Attribute(u"xml:space", u"preserve")
      .Open();
  // Comes first so that it lies beneath everything else on the page.
  svg.Start(u"rect")
      .Attribute(u"width", u"100%")
      .Attribute(u"height", u"100%")
      .Attribute(u"fill", kBackground)
      .End();
  if (nets.empty()) DrawText(svg, kPageMargin, kPageMargin, kNoDrawingsLine);
  for (const Panel& panel : page.panels) DrawPanel(svg, panel);
  svg.Close(u"svg");
  svg.Flush();
}

// The flushes go from the inside out: DrawNetPicture flushes the writer into the target, and only
// then is the target flushed.
void WriteNetPicture(const std::vector<NetDrawings>& nets, PendingOutput& output,
                     uint64_t& unplaced) {
  OutputFormatTarget target(output);
  DrawNetPicture(nets, target, unplaced);
  target.flush();
}
