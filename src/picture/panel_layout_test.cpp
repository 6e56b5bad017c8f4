#include "picture/panel_layout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

NodeDrawing PlacedNode(double x, double y) {
  NodeDrawing node;
  node.placed = true;
  node.position = {x, y};
  return node;
}

// The view box holds the whole drawing in user units; the picture is shown
// at that size, or scaled down to fit kLargestSide pixels on either side,
// keeping its aspect, and never up.
TEST(PictureSize, ScalesDownToTheLargestSideKeepingTheAspectAndNeverUp) {
  static const struct {
    const char* what;
    double width;
    double height;
    PictureSize size;
  } kCases[] = {
      {"small", 460.3, 522.1, {461, 523, 461, 523}},
      {"as large as shown", 4096, 4095.2, {4096, 4096, 4096, 4096}},
      {"wide", 10000, 500, {10000, 500, 4096, 205}},
      {"tall", 4550, 1304474, {4550, 1304474, 14, 4096}},
      {"huge both ways", 20000, 10000, {20000, 10000, 4096, 2048}},
      {"a sliver", 100000, 1, {100000, 1, 4096, 1}},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    const PictureSize size = SizeOf(row.width, row.height);
    EXPECT_EQ(size.viewWidth, row.size.viewWidth);
    EXPECT_EQ(size.viewHeight, row.size.viewHeight);
    EXPECT_EQ(size.width, row.size.width);
    EXPECT_EQ(size.height, row.size.height);
  }
}

// Each net's panel is as wide as its drawing and its margins, or as its
// label; the panels lie one below the other, and the page holds them and
// its margins.
TEST(LayOutPage, PanelsFitTheirDrawingsOneBelowTheOther) {
  std::vector<NetDrawings> nets(2);
  nets[0].net = u"1";
  nets[0].nodes = {PlacedNode(0, 0), PlacedNode(300, 200)};
  nets[1].net = u"2";
  nets[1].nodes = {PlacedNode(5, 5)};
  const PageLayout page = LayOutPage(nets, NodeNames(nets));
  ASSERT_EQ(page.panels.size(), 2u);
  const Panel& first = page.panels[0];
  const Panel& second = page.panels[1];
  EXPECT_EQ(first.top, kPageMargin);
  EXPECT_EQ(first.width, 300 + 2 * kPlaceRadius + 2 * kPanelMargin);
  EXPECT_EQ(first.height, kPanelHeader + 200 + 2 * kPlaceRadius + 2 * kPanelMargin);
  EXPECT_EQ(second.top, first.top + first.height + kPanelGap);
  // The label "net 2" is wider than the one place.
  EXPECT_EQ(second.width, TextWidth(u"net 2") + 2 * kPanelMargin);
  EXPECT_EQ(page.size.viewWidth, first.width + 2 * kPageMargin);
  EXPECT_EQ(page.size.viewHeight, second.top + second.height + kPageMargin);
  EXPECT_TRUE(first.unplaced.empty());

  const PageLayout empty = LayOutPage({}, NodeNames());
  EXPECT_TRUE(empty.panels.empty());
  EXPECT_EQ(empty.size.viewHeight, kPanelHeader + 2 * kPageMargin);
  EXPECT_GT(empty.size.viewWidth, TextWidth(kNoDrawingsLine));
}

// The drawings not placed are listed in rows no wider than the drawing or
// kRowWidth, whichever is wider; an item wider than that has a row of its
// own; the rows lie below the drawing and the panel holds them.
TEST(LayOutPage, DrawingsNotPlacedFillRowsBelowTheDrawing) {
  std::vector<NetDrawings> nets(1);
  nets[0].net = u"1";
  for (int i = 0; i < 7; ++i) {
    NodeDrawing node;
    node.name = u"ten letter";
    if (i == 4) node.name.assign(100, u'w');
    node.number = u"1";
    nets[0].nodes.push_back(node);
  }
  const PageLayout page = LayOutPage(nets, NodeNames(nets));
  ASSERT_EQ(page.panels.size(), 1u);
  const Panel& panel = page.panels[0];
  ASSERT_EQ(panel.unplaced.size(), 7u);
  // 40 + 62 pixels each: three fit in a row of 480 with their gaps.
  static const struct {
    double x;
    double row;
  } kPlaces[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}};
  const double step = kSymbolWidth + TextWidth(u"ten letter") + kItemGap;
  for (size_t i = 0; i < panel.unplaced.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(panel.unplaced[i].caption, nets[0].nodes[i].name);
    EXPECT_DOUBLE_EQ(panel.unplaced[i].x, kPlaces[i].x * step);
    EXPECT_EQ(panel.unplaced[i].y, kLineHeight + kPlaces[i].row * kRowHeight);
  }
  EXPECT_TRUE(panel.drawing.Empty());
  EXPECT_EQ(panel.rowsHeight, kLineHeight + 4 * kRowHeight);
  EXPECT_EQ(panel.width, kSymbolWidth + TextWidth(nets[0].nodes[4].name) + 2 * kPanelMargin);
  EXPECT_EQ(panel.height, kPanelHeader + panel.rowsHeight + kPanelMargin);
}

}  // namespace
