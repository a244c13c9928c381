/*
 * Checks how a parsed sheet becomes a drawing: boards that lie in a grid in the view box are
 * packed into one stack or row, and paths, tabs and colours follow them. Small helpers build the
 * sheet and the board size, build_sheet_drawing does the work, and the tests compare its boards,
 * shifts, paths and totals. The start point of a path decides its board, so the number scan is
 * also tested alone, as is the choice of style.
 */
#include "ui/core/sheet_drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kolvo::ui {
namespace sheet_drawing_test {

SvgSheet sheet_of(double width, double height, std::vector<SvgPath> paths, double min_x = 0, double min_y = 0) {
  SvgSheet sheet;
  sheet.paths = std::move(paths);
  sheet.min_x = min_x;
  sheet.min_y = min_y;
  sheet.width = width;
  sheet.height = height;
  return sheet;
}

SheetDrawingOptions boards(double width, double length) {
  SheetDrawingOptions options;
  options.board_width = width;
  options.board_length = length;
  return options;
}

// Words are split at white space, U+2028 included, but not at commas, and case matters. "datum"
// wins over "skeleton" and is then unfilled; "skeleton" is filled without a further word; other
// classes need "filled" or "solid".
TEST(LayerStyle, ClassWordsPickColourAndFill) {
  struct Case {
    const char* classes;
    LayerStyle want;
  };
  const Case cases[] = {
      {"engrave filled", {kWorkColour, true}},
      {"engrave", {kWorkColour, false}},
      {"", {kWorkColour, false}},
      {"cut solid", {kWorkColour, true}},
      {"datum skeleton", {kDatumColour, false}},
      {"skeleton", {kSkeletonColour, true}},
      {"Datum", {kWorkColour, false}},
      {"engrave\tdatum", {kDatumColour, false}},
      {"x\nfilled", {kWorkColour, true}},
      {"x\u2028skeleton", {kSkeletonColour, true}},
      {"datum,engrave", {kWorkColour, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(layer_style(c.classes), c.want) << c.classes;
}

// Paths that cannot be read are left out whole, so results do not line up with the input by index:
// paths[1] below comes from the third entry.
TEST(LayerStyle, PreviewLeavesOutUnreadablePaths) {
  EXPECT_TRUE(preview_layer_paths({}, 0.1).empty());
  EXPECT_TRUE(preview_layer_paths({{"M0 0 C1 1 2 2 3 3", ""}, {"10 20", "cut"}}, 0.1).empty());
  const auto paths = preview_layer_paths({{"M0 0", "datum"}, {"M0 0 Q", ""}, {"M0 0 L1 0", "engrave filled"}}, 0.1);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_TRUE(paths[0].polylines.empty());  // a lone move: no polyline, still styled
  EXPECT_EQ(paths[0].colour, kDatumColour);
  EXPECT_FALSE(paths[0].filled);
  EXPECT_EQ(paths[1].polylines, (std::vector<PathPolyline>{{0, 0, 1, 0}}));
  EXPECT_EQ(paths[1].colour, kWorkColour);
  EXPECT_TRUE(paths[1].filled);
}

// Exponents are not understood, so "M1e3 7" gives 1 and then 3. A run that is no number is passed
// over: in "M.5.5 2" the scan skips ".5.5", takes 2 as x and leaves y at 0.
TEST(SheetDrawing, StartPointsSkipEverythingButMinusDigitsAndPoints) {
  struct Case {
    const char* d;
    std::pair<double, double> want;
  };
  const Case cases[] = {
      {"M-5.5,10 L0 0", {-5.5, 10}},
      {"M1e3 7", {1, 3}},
      {"M.5.5 2", {2, 0}},
      {"M+4 -", {4, 0}},
      {"Z", {0, 0}},
  };
  for (const Case& c : cases) {
    std::pair<double, double> got{0, 0};
    const auto x = next_path_number(c.d, 0);
    if (x) {
      got.first = x->first;
      if (const auto y = next_path_number(c.d, x->second)) got.second = y->first;
    }
    EXPECT_EQ(got, c.want) << c.d;
  }
  // The returned position counts from the start of the text: "12" fills places 1 and 2, so the
  // next search begins at 3.
  EXPECT_EQ(next_path_number("M12 3", 1), (std::pair<double, std::size_t>{12, 3}));
  EXPECT_FALSE(next_path_number("M12", 3));
}

// Two boards of 600 in 1210 leave a gap of 10, so the source cells start at x 0 and 610. The
// drawing has its own gap of 5, which puts the second board at y 300 + 5 = 305. A BoardShift holds
// the new corner, then the old one; a path moves by new minus old, here 0 - 610 and 305 - 0.
TEST(SheetDrawing, WideBoardsStackOneUnderAnother) {
  const SheetDrawing d = build_sheet_drawing(
      sheet_of(1210, 300, {{"M700 10 L710 10", "cut"}, {"M10 10 L20 10", "cut"}}), boards(600, 300));
  ASSERT_EQ(d.boards.size(), 2u);
  EXPECT_EQ(d.boards[1], (DrawnBoard{0, 305, 600, 300, false}));
  EXPECT_EQ(d.shifts[1], (BoardShift{0, 305, 610, 0}));
  ASSERT_EQ(d.paths.size(), 2u);
  // Board order, not document order.
  EXPECT_EQ(d.paths[0].d, "M10 10 L20 10");
  EXPECT_EQ(d.paths[1].dx, -610);
  EXPECT_EQ(d.paths[1].dy, 305);
  EXPECT_EQ(d.total_width, 600);
  EXPECT_EQ(d.total_length, 605);
}

// Boards longer than wide form a row. The second cell starts at 310 in the source and at 305 in
// the drawing, so its path moves by -5.
TEST(SheetDrawing, TallBoardsStandSideBySide) {
  const SheetDrawing d = build_sheet_drawing(
      sheet_of(610, 600, {{"M10 10 L20 10", ""}, {"M320 10 L330 10", ""}}), boards(300, 600));
  ASSERT_EQ(d.boards.size(), 2u);
  EXPECT_EQ(d.boards[1].x, 305);
  EXPECT_EQ(d.paths[1].dx, -5);
  EXPECT_EQ(d.paths[1].dy, 0);
  EXPECT_EQ(d.total_width, 605);
  EXPECT_EQ(d.total_length, 600);
  // Square boards stack.
  const SheetDrawing square = build_sheet_drawing(
      sheet_of(410, 200, {{"M10 10", ""}, {"M220 10", ""}}), boards(200, 200));
  EXPECT_EQ(square.boards[1].y, 205);
}

// A width or length of zero or less turns the grid off. Paths then move by minus the view box
// corner, and one that starts outside the box is still kept.
TEST(SheetDrawing, WithoutABoardSizeTheViewBoxIsOneBoard) {
  for (const SheetDrawingOptions& options : {boards(0, 300), boards(600, -1)}) {
    const SheetDrawing d = build_sheet_drawing(
        sheet_of(1000, 500, {{"M900 400 L1 1", ""}, {"M-50 -50", ""}}, 20, 30), options);
    ASSERT_EQ(d.boards.size(), 1u);
    EXPECT_EQ(d.board_width, 1000);
    EXPECT_EQ(d.board_length, 500);
    ASSERT_EQ(d.paths.size(), 2u);
    EXPECT_EQ(d.paths[0].dx, -20);
    EXPECT_EQ(d.paths[0].dy, -30);
  }
}

TEST(SheetDrawing, PointsOutsideTheGridClampToItsEdges) {
  // A view box narrower than a board: no columns, the gap from the rows.
  const SheetDrawing narrow = build_sheet_drawing(
      sheet_of(100, 610, {{"M50 10", ""}, {"M500 320", ""}}), boards(200, 300));
  // Two rows of 300 in 610 leave 10 between them, so the second starts at 310 and takes the point
  // at y 320.
  ASSERT_EQ(narrow.shifts.size(), 2u);
  EXPECT_EQ(narrow.shifts[1].old_y, 310);
  EXPECT_EQ(narrow.shifts[1].old_x, 0);
  // Beyond the last board, and left of and above the corner.
  const SheetDrawing d = build_sheet_drawing(
      sheet_of(1210, 300, {{"M5000 9000", "a"}, {"M-10 -10", "b"}}), boards(600, 300));
  ASSERT_EQ(d.paths.size(), 2u);
  EXPECT_EQ(d.paths[0].class_text, "b");
  EXPECT_EQ(d.shifts[1].old_x, 610);
}

// Cells of 100 in 320 start at 0, 110 and 220. No path starts in the middle one, so it is not
// drawn and the tab at 120 goes with it. The third cell moves to y 105, which turns its tab (230,
// 20) into (10, 125). Tabs come out board by board, so (5, 5) precedes it.
TEST(SheetDrawing, EmptyCellsAreNotDrawnAndTheirTabsDropped) {
  SheetDrawingOptions options = boards(100, 100);
  options.tab_points = {{10, 10}, {120, 10}, {230, 20}, {5, 5}};
  options.flagged_boards = {2};
  const SheetDrawing d = build_sheet_drawing(
      sheet_of(320, 100, {{"M1 1", ""}, {"M221 1", ""}}), options);
  ASSERT_EQ(d.boards.size(), 2u);
  EXPECT_FALSE(d.boards[0].flagged);
  EXPECT_TRUE(d.boards[1].flagged);  // the second drawn board, from the third cell
  EXPECT_EQ(d.tab_points, (std::vector<std::pair<double, double>>{{10, 10}, {5, 5}, {10, 125}}));
  // No paths: no boards, no tabs.
  const SheetDrawing none = build_sheet_drawing(sheet_of(320, 100, {}), options);
  EXPECT_TRUE(none.boards.empty());
  EXPECT_TRUE(none.tab_points.empty());
  // With nothing drawn, the size across the run of boards stays the board's own and the size along
  // it is 0.
  EXPECT_EQ(none.total_width, 100);
  EXPECT_EQ(none.total_length, 0);
  const SheetDrawing tall = build_sheet_drawing(sheet_of(320, 100, {}), boards(100, 200));
  EXPECT_EQ(tall.total_width, 0);
  EXPECT_EQ(tall.total_length, 200);
}

// Paths whose class is exactly "skeleton" are joined in order into one path ahead of the rest;
// "skeleton extra" stays separate but gets the same style. The engraving option leaves cuts,
// datums and skeletons in their own colours.
TEST(SheetDrawing, SkeletonsJoinFirstAndLaserWorkIsBlue) {
  SheetDrawingOptions options = boards(100, 100);
  options.engrave_on_laser = true;
  const SheetDrawing d = build_sheet_drawing(
      sheet_of(100, 100,
               {{"M1 1", "engrave"},
                {"M2 2", "skeleton"},
                {"M3 3", "engrave filled"},
                {"M4 4", "skeleton"},
                {"M5 5", "cut"},
                {"M6 6", "skeleton extra"},
                {"M7 7", "skeleton"},
                {"M8 8", "datum"}}),
      options);
  std::vector<std::pair<std::string, std::string>> got;
  for (const DrawnPath& p : d.paths) got.emplace_back(p.d, p.class_text);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"M2 2 M4 4 M7 7", "skeleton"},
                                                                     {"M1 1", "engrave"},
                                                                     {"M3 3", "engrave filled"},
                                                                     {"M5 5", "cut"},
                                                                     {"M6 6", "skeleton extra"},
                                                                     {"M8 8", "datum"}}));
  const auto style = [&](std::size_t i) { return LayerStyle{d.paths[i].colour, d.paths[i].filled}; };
  EXPECT_EQ(style(0), (LayerStyle{kSkeletonColour, true}));
  EXPECT_EQ(style(1), (LayerStyle{kLaserColour, false}));
  EXPECT_EQ(style(2), (LayerStyle{kLaserColour, true}));
  EXPECT_EQ(style(3), (LayerStyle{kWorkColour, false}));
  EXPECT_EQ(style(4), (LayerStyle{kSkeletonColour, true}));
  EXPECT_EQ(style(5), (LayerStyle{kDatumColour, false}));
  options.engrave_on_laser = false;
  options.cut_on_laser = true;
  const SheetDrawing cut = build_sheet_drawing(sheet_of(100, 100, {{"M1 1", "engrave"}, {"M5 5", "cut"}}), options);
  EXPECT_EQ(cut.paths[0].colour, kWorkColour);
  EXPECT_EQ(cut.paths[1].colour, kLaserColour);
}

}  // namespace sheet_drawing_test
}  // namespace kolvo::ui
