// The sheet's draw list: batches in order and kind, the geometry each item
// gets (y negated, closed piece outlines, tab rings) and the fill meshes'
// vertex ranges.
#include "ui/bridge/sheet/draw_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

namespace kolvo::ui::bridge {
namespace draw_list_test {

// "F2" for a fill batch of two items, "S8" for a stroke batch of eight segments.
std::vector<std::string> shape_of(const SheetDrawList& list) {
  // The tests compare whole lists of these strings, so a batch split, merged or out of order shows
  // up at once.
  std::vector<std::string> out;
  for (const SheetBatch& batch : list.batches) {
    if (const auto* fills = std::get_if<FillItems>(&batch)) {
      out.push_back("F" + std::to_string(fills->items.size()));
    } else {
      out.push_back("S" + std::to_string(std::get<StrokeSegments>(batch).segments.size()));
    }
  }
  return out;
}

// A path is a flat run of x, y pairs. The default holds three points left open, which makes one
// fill item or two stroke segments.
SheetItem item(bool filled, std::vector<PathPolyline> paths = {{0, 0, 10, 0, 10, 10}}) {
  return SheetItem{std::move(paths), 0x102030, filled};
}

// Neighbours of one kind share a batch and a change of kind starts a new one. Two boards give both
// fills first and then 2 x 4 outline segments, hence F2 and S8. A stroke of a single point still
// opens its batch but puts no segment in it, hence S0. The four-point piece is given open and gets
// its closing edge as the fourth segment.
TEST(SheetDrawList, BatchesFollowTheOrderAndKindOfWhatIsDrawn) {
  SheetModel two_boards;
  two_boards.boards = {{0, 0, 100, 50, false}, {0, 55, 100, 50, false}};
  SheetModel fill_stroke_fill;
  fill_stroke_fill.items = {item(true), item(false), item(true)};
  SheetModel one_point_stroke;
  one_point_stroke.items = {item(true), item(false, {{5, 5}})};
  SheetModel tab;
  tab.tabs = {{10, 20}};
  const struct {
    const char* name;
    SheetModel model;
    std::vector<PlacedOverlay> pieces;
    std::vector<std::string> batches;
  } cases[] = {
      {"empty", {}, {}, {}},
      {"two boards", two_boards, {}, {"F2", "S8"}},
      {"fill, stroke, fill", fill_stroke_fill, {}, {"F1", "S2", "F1"}},
      {"one point stroke", one_point_stroke, {}, {"F1", "S0"}},
      {"a tab: disc and ring", tab, {}, {"F2"}},
      {"a four-point piece", {}, {PlacedOverlay{"p", {{0, 0, 10, 0, 10, 10, 0, 10}}, true, false}}, {"F1", "S4"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shape_of(build_sheet_draw_list(c.model, c.pieces)), c.batches) << c.name;
  }
}

TEST(SheetDrawList, BoardsAreFilledAndOutlinedWithYNegated) {
  SheetModel model;
  model.boards = {{10, 20, 100, 50, false}};
  const SheetDrawList list = build_sheet_draw_list(model, {});
  const FillItem& fill = std::get<FillItems>(list.batches[0]).items[0];
  // The board's y runs from 20 to 70 and is negated, so its near edge at -20 becomes the maximum
  // and its far edge at -70 the minimum. The first corner is repeated to close the path.
  EXPECT_EQ(fill.paths[0], (PathPolyline{10, -20, 110, -20, 110, -70, 10, -70, 10, -20}));
  EXPECT_EQ(fill.colour, kBoardFill);
  EXPECT_DOUBLE_EQ(fill.min_x, 10);
  EXPECT_DOUBLE_EQ(fill.min_y, -70);
  EXPECT_DOUBLE_EQ(fill.max_x, 110);
  EXPECT_DOUBLE_EQ(fill.max_y, -20);
  const auto& outline = std::get<StrokeSegments>(list.batches[1]).segments;
  ASSERT_EQ(outline.size(), 4U);
  // The outline follows the corners of the fill: the first segment runs along y -20 and the second
  // goes down the side to (110, -70).
  EXPECT_FLOAT_EQ(outline[0].ay, -20);
  EXPECT_FLOAT_EQ(outline[1].by, -70);
  EXPECT_EQ(outline[0].rgba, kBoardOutline);
  EXPECT_FLOAT_EQ(outline[0].width, 1.25F);
}

TEST(SheetDrawList, ItemColourAndPieceLooks) {
  SheetModel model;
  model.items = {SheetItem{{{0, 0, 1, 1}}, 0xFFD32F2F, false}};  // the top byte is not alpha
  const std::vector<PlacedOverlay> pieces = {
      {"a", {{0, 0, 1, 0, 1, 1}}, true, true},
      {"b", {{0, 0, 1, 0, 1, 1}}, true, false},
      {"c", {{0, 0, 1, 0, 1, 1}}, false, false},
  };
  const SheetDrawList list = build_sheet_draw_list(model, pieces);
  // Pieces do not share batches as boards do. Each has its fill followed by its own outline, so a
  // later piece lies over an earlier one whole. That puts the three fills at 1, 3 and 5, with the
  // outline one further on.
  ASSERT_EQ(shape_of(list), (std::vector<std::string>{"S1", "F1", "S3", "F1", "S3", "F1", "S3"}));
  EXPECT_EQ(std::get<StrokeSegments>(list.batches[0]).segments[0].rgba, (Rgba{0xD3, 0x2F, 0x2F, 255}));
  const struct {
    std::size_t batch;
    Rgba fill;
    float width;
  } looks[] = {{1, {255, 143, 0, 56}, 3.0F}, {3, {30, 136, 229, 26}, 1.5F}, {5, {211, 47, 47, 26}, 1.5F}};
  for (const auto& look : looks) {
    EXPECT_EQ(std::get<FillItems>(list.batches[look.batch]).items[0].colour, look.fill);
    const auto& outline = std::get<StrokeSegments>(list.batches[look.batch + 1]).segments;
    // The outline is opaque although the fill beneath it is mostly see-through, with an alpha of
    // 56 or 26.
    EXPECT_EQ(outline[0].rgba[3], 255);
    EXPECT_FLOAT_EQ(outline[0].width, look.width);
    // Closed: the last segment comes back to the first point.
    EXPECT_FLOAT_EQ(outline.back().bx, 0);
    EXPECT_FLOAT_EQ(outline.back().by, 0);
  }
}

// The marker is given as radius 2 and ring width 0. The ring is a fill between two circles, and
// with no width both are the same path, which leaves nothing between them.
TEST(SheetDrawList, TabRingOfWidthZeroHasCoincidentCircles) {
  SheetModel model;
  model.tabs = {{10, 20}};
  model.tab_marker = {2.0, 0.0};
  const SheetDrawList list = build_sheet_draw_list(model, {});
  const auto& items = std::get<FillItems>(list.batches[0]).items;
  ASSERT_EQ(items.size(), 2U);
  EXPECT_EQ(items[0].colour, kTabFill);
  EXPECT_EQ(items[1].colour, kTabRing);
  ASSERT_EQ(items[1].paths.size(), 2U);
  EXPECT_EQ(items[1].paths[0], items[1].paths[1]);
  // A circle is 49 points of two numbers each: 48 steps and a closing point. It starts at the
  // centre (10, -20) plus the radius in x, so at (12, -20), and index 96 is the x of the last
  // point.
  ASSERT_EQ(items[0].paths[0].size(), 2U * 49);
  EXPECT_NEAR(items[0].paths[0][0], 12.0, 1e-12);
  EXPECT_NEAR(items[0].paths[0][1], -20.0, 1e-12);
  EXPECT_NEAR(items[0].paths[0][96], 12.0, 1e-9);  // the last point falls on the first
}

// Coordinates are judged one by one, not point by point. The points are (nan, 1), (5, 2) and (3,
// nan): x comes from 5 and 3, y from 1 and 2 negated, so the first point still counts for y. With
// no points at all the minimum stays above the maximum, which marks the bounds as empty.
TEST(SheetDrawList, BoundsSkipNonNumbersAndAnEmptyItemHasInvertedBounds) {
  SheetDrawList list;
  push_fill_item(list, {{std::nan(""), 1, 5, 2, 3, std::nan("")}}, kBoardFill);
  push_fill_item(list, {}, kBoardFill);
  const auto& items = std::get<FillItems>(list.batches[0]).items;
  EXPECT_DOUBLE_EQ(items[0].min_x, 3);
  EXPECT_DOUBLE_EQ(items[0].max_x, 5);
  EXPECT_DOUBLE_EQ(items[0].min_y, -2);
  EXPECT_DOUBLE_EQ(items[0].max_y, -1);
  EXPECT_GT(items[1].min_x, items[1].max_x);
}

// Summed area of a direct range's triangles.
double range_area(const FillMeshData& mesh, const canvas::FillRange& range) {
  double area = 0;
  // Absolute values keep triangles of opposite winding from cancelling out, while overlapping ones
  // count twice, so a match with the true area also speaks against overlaps.
  for (std::uint32_t i = range.cover_start; i + 2 < range.cover_end; i += 3) {
    const auto& a = mesh.vertices[i];
    const auto& b = mesh.vertices[i + 1];
    const auto& c = mesh.vertices[i + 2];
    area += std::abs((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y)) / 2;
  }
  return area;
}

// A fan over n points takes n - 2 triangles and a cover takes two. The square's four points need 6
// vertices, its one-point path none, and the cover ends at 12. The second item goes on from there:
// five points make 9 vertices up to 21, and its cover ends at 27.
TEST(SheetDrawList, AnItemTheTessellatorRefusesHasFansThenCover) {
  SheetDrawList list;
  // A square and a 1-point path, then a notched square: both beyond the
  // tessellator's range, so drawn through the stencil.
  push_fill_item(list, {{0, 0, 4e200, 0, 4e200, 4, 0, 4}, {1, 1}}, kBoardFill);
  push_fill_item(list, {{0, 0, 4e200, 0, 4e200, 4, 2, 1, 0, 4}}, kTabFill);
  const FillMeshData mesh = fill_mesh_data(std::get<FillItems>(list.batches[0]));
  ASSERT_EQ(mesh.ranges.size(), 2U);
  EXPECT_FALSE(mesh.ranges[0].direct);
  EXPECT_EQ(mesh.ranges[0].stencil_start, 0U);
  EXPECT_EQ(mesh.ranges[0].stencil_end, 6U);  // two triangles of the square's fan
  EXPECT_EQ(mesh.ranges[0].cover_start, 6U);
  EXPECT_EQ(mesh.ranges[0].cover_end, 12U);
  EXPECT_FALSE(mesh.ranges[1].direct);
  EXPECT_EQ(mesh.ranges[1].stencil_start, 12U);
  EXPECT_EQ(mesh.ranges[1].stencil_end, 21U);
  EXPECT_EQ(mesh.ranges[1].cover_end, 27U);
  EXPECT_EQ(mesh.vertices.size(), 27U);
  // The cover spans the bounds (y negated): (0, -4) to (4e200, 0).
  EXPECT_FLOAT_EQ(mesh.vertices[6].x, 0);
  EXPECT_FLOAT_EQ(mesh.vertices[6].y, -4);
  EXPECT_FLOAT_EQ(mesh.vertices[8].y, 0);
  // Vertex 13 lies in the second item's fan, so colours go with the item although both share one
  // vertex list.
  EXPECT_EQ(mesh.vertices[13].rgba, kTabFill);
}

TEST(SheetDrawList, EveryItemTheTessellatorTakesIsDrawnWithoutTheStencil) {
  struct Case {
    const char* what;
    std::vector<PathPolyline> paths;
    bool fan;     // one convex path: its fan from the first point
    double area;  // what its triangles cover
  };
  // The areas can be worked out by hand. The notch takes a triangle of 6 from 16, the bow tie is
  // two triangles of 4 that meet at (2, 2), and the hole takes 0.5 from 16. The inner paths run
  // the same way round as the outer ones and still cut out, so direction does not matter. Without
  // its bad point the last case is a triangle of 8.
  const std::vector<Case> cases{
      {"a closed square", {{0, 0, 4, 0, 4, 4, 0, 4, 0, 0}}, true, 16},
      {"a triangle drawn the other way round", {{0, 0, 0, 3, 3, 0}}, true, 4.5},
      {"a square with a repeated point and a straight run", {{0, 0, 2, 0, 2, 0, 4, 0, 4, 4, 0, 4}}, true, 16},
      {"a notched square", {{0, 0, 4, 0, 4, 4, 2, 1, 0, 4}}, false, 10},
      {"a bow tie", {{0, 0, 4, 4, 4, 0, 0, 4}}, false, 8},
      {"a square with a hole", {{0, 0, 4, 0, 4, 4, 0, 4}, {1, 1, 2, 1, 2, 2}}, false, 15.5},
      {"a board less a piece on its edge", {{0, 0, 10, 0, 10, 5, 0, 5, 0, 0}, {0, 1, 2, 1, 2, 3, 0, 3}}, false, 46},
      {"a line", {{0, 0, 1, 1, 2, 2}}, false, 0},
      {"a point that is not a number", {{0, 0, 4, 0, std::nan(""), 4, 4, 4}}, false, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SheetDrawList list;
    push_fill_item(list, c.paths, kTabRing);
    const FillMeshData mesh = fill_mesh_data(std::get<FillItems>(list.batches[0]));
    ASSERT_EQ(mesh.ranges.size(), 1U);
    const canvas::FillRange& range = mesh.ranges[0];
    EXPECT_TRUE(range.direct);
    // A direct item is drawn by its cover range alone, so its stencil range is empty.
    EXPECT_EQ(range.stencil_start, range.stencil_end);
    EXPECT_EQ(range.cover_end, mesh.vertices.size());
    EXPECT_EQ((range.cover_end - range.cover_start) % 3, 0U);
    if (c.fan) {
      // One triangle a point past the second.
      EXPECT_EQ(range.cover_end - range.cover_start, 3 * (c.paths[0].size() / 2 - 2));
    }
    EXPECT_NEAR(range_area(mesh, range), c.area, 1e-4);
    for (const canvas::FillVertex& v : mesh.vertices) EXPECT_EQ(v.rgba, kTabRing);
  }
}

}  // namespace draw_list_test
}  // namespace kolvo::ui::bridge
