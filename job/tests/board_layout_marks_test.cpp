/*
 * Tests the marks drawn on a nested board beside its parts: the datum corner with its text line,
 * order borders, pin holes and their check rings, and item numbers. The tests build a small layout
 * by hand on a 300 × 200 mm sheet, pass it through `board_layout_marks`, and compare the ids,
 * start positions or whole paths of the marks that come back for a board. The same text strokes
 * are generated separately through `part::item_text_marks` as the expected value, so position and
 * glyphs are checked together. Renumbering and the warning texts work on what the earlier steps
 * return, and are tested on those results.
 */
#include "job/board_layout_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "job/tests/job_test_pieces.h"
#include "part/board_marks.h"

namespace kolvo::job {
namespace board_layout_marks_test {

using document::BoardMark;
using nest::NestBoard;
using testing::job_pieces;
using testing::piece;
using testing::rect;

// Keeps the order of the marks, so comparing two id lists also checks the order in which they are
// emitted.
std::vector<std::string> ids(const std::vector<BoardMark>& marks) {
  std::vector<std::string> out;
  for (const BoardMark& m : marks) out.push_back(m.id);
  return out;
}

// `rfind` from position 0 can match only at the start of the id. A prefix needs its closing dash
// to single out a number: "panel-1-" doesn't match "panel-12-label-0", while "panel-1" would.
bool has_prefix(const std::vector<BoardMark>& marks, const std::string& prefix) {
  return std::any_of(marks.begin(), marks.end(), [&](const BoardMark& m) { return m.id.rfind(prefix, 0) == 0; });
}

// Gives INFINITY when no mark has the prefix, which passes any lower bound. The upper bound beside
// each lower one in the text line test is what fails if the marks are absent. Only vertices count,
// not the bulge of an arc between them.
double min_x_of(const std::vector<BoardMark>& marks, const std::string& prefix) {
  double x = INFINITY;
  for (const BoardMark& m : marks)
    if (m.id.rfind(prefix, 0) == 0)
      for (const auto& v : m.path.vertices) x = std::min(x, v.x);
  return x;
}

// The size must agree with the 300 × 200 that `one_board` gives its board. Everything not set here
// keeps its default, so a test switches on just the pins or item marks it needs.
SheetLayout plain_sheet() {
  SheetLayout sheet;
  sheet.width = 300;
  sheet.length = 200;
  sheet.cut_width = 3;
  return sheet;
}

// `boards` and `order_blocks` are matched by index, so one entry goes into each. The third number
// of a placement is the index of its piece in the job's list: {120, 60, 1, 0} puts piece 1 at
// (120, 60).
OrderNestResult one_board(std::vector<nest::Placement> placements, std::vector<OrderBlock> blocks = {}) {
  OrderNestResult layout;
  layout.boards.push_back({std::move(placements), {300, 200}});
  layout.order_blocks.push_back(std::move(blocks));
  return layout;
}

// The third argument of `board_layout_marks` picks the furniture: 0 draws the datum marks and the
// text line, 1 the datum marks alone, 2 neither.
TEST(BoardLayoutMarks, FurnitureByMode) {
  const auto one = job_pieces({{{piece("side", rect(0, 0, 50, 40)), 1}}});
  const auto layout = one_board({{60, 60, 0, 0}});
  const std::vector<std::string> datum = ids(part::datum_test_marks());

  auto yes = board_layout_marks(plain_sheet(), layout, 0, one, {{}}, {""});
  ASSERT_TRUE(yes);
  const std::vector<BoardMark>& marks = yes->board_marks.at(0);
  // Only the leading marks are compared, because the strokes of the coordinate text follow the
  // datum marks in this mode.
  EXPECT_TRUE(std::equal(datum.begin(), datum.end(), ids(marks).begin()));
  EXPECT_TRUE(has_prefix(marks, "datum-coord-"));
  EXPECT_FALSE(has_prefix(marks, "panel-1-label"));
  EXPECT_FALSE(has_prefix(marks, "panel-1-order"));
  EXPECT_TRUE(yes->unmarked_pieces.empty());

  auto align = board_layout_marks(plain_sheet(), layout, 1, one, {{}}, {""});
  ASSERT_TRUE(align);
  EXPECT_EQ(ids(align->board_marks.at(0)), datum);
  auto none = board_layout_marks(plain_sheet(), layout, 2, one, {{}}, {""});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->board_marks.at(0).empty());
}

TEST(BoardLayoutMarks, TheTextLineReadsCoordinateCounterAndOrder) {
  const auto two = job_pieces({{{piece("side", rect(0, 0, 50, 40)), 2}}});
  const auto layout = one_board({{20, 60, 0, 0}, {120, 60, 1, 0}});
  auto marked = board_layout_marks(plain_sheet(), layout, 0, two, {}, {"42"});
  ASSERT_TRUE(marked);
  const std::vector<BoardMark>& marks = marked->board_marks.at(0);
  // The texts share one line and each starts 6 mm after the end of the one before, the first at x
  // = 12. A change in the width of an earlier text therefore moves all those after it.
  const double counter_x = 12 + part::stroke_text_width("(5,5)") + 6;
  const double order_x = counter_x + part::stroke_text_width("1/1") + 6;
  // Each text starts at its pen position; glyphs may sit a little right of it.
  EXPECT_GE(min_x_of(marks, "datum-coord-"), 12.0);
  EXPECT_LT(min_x_of(marks, "datum-coord-"), 14.5);
  EXPECT_GE(min_x_of(marks, "panel-1-label-"), counter_x);
  EXPECT_LT(min_x_of(marks, "panel-1-label-"), counter_x + 2.5);
  EXPECT_GE(min_x_of(marks, "panel-1-order-"), order_x);
  EXPECT_LT(min_x_of(marks, "panel-1-order-"), order_x + 2.5);
  // "#0042" strokes: the order label text, not the bare number.
  std::vector<BoardMark> expected;
  part::item_text_marks(expected, "#0042", "panel-1-order", order_x);
  // The font's "#" reaches a little below the board's edge: that end is moved
  // onto the edge, so every furniture mark lies on the board.
  bool below = false;
  for (BoardMark& m : expected)
    for (auto& v : m.path.vertices)
      if (v.y < 0) {
        below = true;
        v.y = 0;
      }
  // Makes sure the clamp above had something to move. If no stroke of the font went below y = 0,
  // the comparison would pass without testing that the marks are kept on the board.
  EXPECT_TRUE(below);
  for (const BoardMark& m : marks)
    for (const auto& v : m.path.vertices) EXPECT_GE(v.y, 0.0) << m.id;
  std::vector<BoardMark> got;
  for (const BoardMark& m : marks)
    if (m.id.rfind("panel-1-order-", 0) == 0) got.push_back(m);
  // Compares whole marks, ids and paths included, so a stroke lost, added or reordered fails too.
  EXPECT_EQ(got, expected);
}

// A stock's own "1/1" board becomes panel 12 of 13 in a job of several
// stocks; its order label moves right by the counter's extra width.
TEST(BoardLayoutMarks, RenumberedForTheJobsPanels) {
  const auto two = job_pieces({{{piece("side", rect(0, 0, 50, 40)), 2}}});
  const auto layout = one_board({{20, 60, 0, 0}, {120, 60, 1, 0}});
  auto marked = board_layout_marks(plain_sheet(), layout, 0, two, {}, {"42"});
  ASSERT_TRUE(marked);
  const std::vector<BoardMark>& marks = marked->board_marks.at(0);
  const std::vector<BoardMark> renumbered = renumber_board_label(marks, 1, 1, 12, 13);
  // The old number must be gone from the order label's ids as well as the counter's, or marks of
  // two panels could share an id in the job.
  EXPECT_FALSE(has_prefix(renumbered, "panel-1-"));
  const double counter_x = 12 + part::stroke_text_width("(5,5)") + 6;
  std::vector<BoardMark> label;
  part::item_text_marks(label, "12/13", "panel-12-label", counter_x);
  for (BoardMark& m : label)
    for (auto& v : m.path.vertices) v.y = std::max(v.y, 0.0);  // kept on the board, as the line is
  std::vector<BoardMark> got_label;
  for (const BoardMark& m : renumbered)
    if (m.id.rfind("panel-12-label-", 0) == 0) got_label.push_back(m);
  EXPECT_EQ(got_label, label);
  // Only the counter's text changes width, so the order label moves by that difference alone and
  // keeps its 6 mm gap.
  const double shift = part::stroke_text_width("12/13") - part::stroke_text_width("1/1");
  EXPECT_NEAR(min_x_of(renumbered, "panel-12-order-"), min_x_of(marks, "panel-1-order-") + shift, 1e-9);

  // A one-piece board had no counter: it gets one once the job has two or
  // more panels, and none in a job of one.
  const auto one = job_pieces({{{piece("side", rect(0, 0, 50, 40)), 1}}});
  auto single = board_layout_marks(plain_sheet(), one_board({{60, 60, 0, 0}}), 0, one, {{}}, {""});
  ASSERT_TRUE(single);
  EXPECT_TRUE(has_prefix(renumber_board_label(single->board_marks.at(0), 1, 1, 2, 2), "panel-2-label-"));
  EXPECT_EQ(renumber_board_label(single->board_marks.at(0), 1, 1, 1, 1), single->board_marks.at(0));
  // Without the text line nothing changes.
  const std::vector<BoardMark> datum = part::datum_test_marks();
  EXPECT_EQ(renumber_board_label(datum, 1, 1, 3, 4), datum);
}

TEST(BoardLayoutMarks, OrderBlocksAndTheirWarnings) {
  const auto parts = job_pieces({{{piece("side", rect(0, 0, 50, 40)), 2}}});
  // Order 7 has an empty label and order 8 has two strokes, which gives one unnumbered border and
  // one numbered.
  OrderBlock seven{OrderPlacing::automatic(), "7", rect(10, 50, 70, 60), {}};
  OrderBlock eight{OrderPlacing::automatic(), "8", rect(110, 50, 70, 60),
                   {part::path_from_points({{120, 100}, {130, 100}}),
                    part::path_from_points({{120, 104}, {130, 104}})}};
  const auto layout = one_board({{20, 60, 0, 0}, {120, 60, 1, 0}}, {seven, eight});
  auto marked = board_layout_marks(plain_sheet(), layout, 2, parts, {}, {""});
  ASSERT_TRUE(marked);
  const std::vector<BoardMark>& marks = marked->board_marks.at(0);
  // Each border is followed by its own label strokes. Regions count from 1 and strokes from 0, and
  // a block without a label adds its border alone.
  EXPECT_EQ(ids(marks), (std::vector<std::string>{"panel-1-region-1", "panel-1-region-2", "panel-1-region-2-label-0",
                                                  "panel-1-region-2-label-1"}));
  // Kind 1 goes with closed outlines, here and for the pin holes below; kind 0 goes with open
  // strokes such as labels and ticks.
  EXPECT_EQ(marks[0].kind, 1);
  EXPECT_EQ(marks[0].path, document::close_path({seven.outline.vertices(), seven.outline.edge_arcs()}));
  EXPECT_EQ(marks[2].kind, 0);
  EXPECT_EQ(marks[3].path, eight.label[1]);
  EXPECT_EQ(order_border_warnings(layout.order_blocks),
            std::vector<std::string>{"panel 1: order 7 has no room for its number inside its border; it is bordered "
                                     "unnumbered"});
}

TEST(BoardLayoutMarks, PinsOnBoardsWorkedOnBothFaces) {
  auto back_piece = piece("lid", rect(0, 0, 50, 40));
  // Having a back is what makes the lid a piece worked on both faces. The first board holds only
  // the plain side and gets no pins; the second holds the lid and does.
  back_piece.back = std::make_unique<part::PartGeometry>(piece("lid", rect(0, 0, 50, 40)));
  const auto parts = job_pieces({{{piece("side", rect(0, 0, 50, 40)), 1}, {back_piece, 1}}});
  OrderNestResult layout = one_board({{60, 60, 0, 0}});
  layout.boards.push_back({{{60, 60, 1, 0}}, {300, 200}});
  SheetLayout sheet = plain_sheet();
  // The pins sit either side of the middle of the board's width: 300 / 2 ∓ 100 puts them at x = 50
  // and x = 250, 20 mm up from the edge. The hole's radius is half of diameter plus fit, (6 + 0.2)
  // / 2 = 3.1.
  sheet.pin_row = SheetPinRow{};
  sheet.pin_row->row.edge = 20;
  sheet.pin_row->row.d = 6;
  sheet.pin_row->row.fit = 0.2;
  sheet.pin_row->board_width = 300;
  sheet.pin_row->half_spacing = 100;

  auto marked = board_layout_marks(sheet, layout, 2, parts, {}, {});
  ASSERT_TRUE(marked);
  EXPECT_TRUE(marked->board_marks.at(0).empty());
  const std::vector<BoardMark>& pins = marked->board_marks.at(1);
  // Six marks for each pin, in a fixed order: the hole, its ring, then four ticks. The index
  // checks below rely on it, so `pins[6]` is the second pin's hole.
  EXPECT_EQ(ids(pins), (std::vector<std::string>{"pin-0", "pincheck-0-ring", "pincheck-0-tick-0", "pincheck-0-tick-1",
                                                 "pincheck-0-tick-2", "pincheck-0-tick-3", "pin-1", "pincheck-1-ring",
                                                 "pincheck-1-tick-0", "pincheck-1-tick-1", "pincheck-1-tick-2",
                                                 "pincheck-1-tick-3"}));
  EXPECT_EQ(pins[0].layer, "pin");
  EXPECT_EQ(pins[0].classes, "pin");
  EXPECT_EQ(pins[1].classes, "pincheck ring");
  EXPECT_EQ(pins[2].classes, "pincheck tick");
  EXPECT_EQ(pins[0].kind, 1);
  EXPECT_EQ(pins[2].kind, 0);
  // Pin 0 at (50, 20) of radius 3.1, its first tick from r + 4 to r + 7 along +x.
  auto expect_at = [](geometry::Point p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-12);
    EXPECT_NEAR(p.y, y, 1e-12);
  };
  expect_at(pins[0].path.vertices.front(), 53.1, 20);
  ASSERT_EQ(pins[2].path.vertices.size(), 2u);
  expect_at(pins[2].path.vertices[0], 57.1, 20);
  expect_at(pins[2].path.vertices[1], 60.1, 20);
  // An arc entry goes with each vertex, even on a straight, open tick of two points.
  EXPECT_EQ(pins[2].path.arcs.size(), 2u);
  // The second tick points along +y, its outer end at 20 + 3.1 + 7 = 30.1.
  expect_at(pins[3].path.vertices[1], 50, 30.1);
  expect_at(pins[6].path.vertices.front(), 253.1, 20);

  // Both faces worked: every board; a hole of no radius is left out, its ring kept.
  sheet.pin_row->scored_both_faces = true;
  sheet.pin_row->row.d = 0;
  sheet.pin_row->row.fit = 0;
  auto all = board_layout_marks(sheet, layout, 2, parts, {}, {});
  ASSERT_TRUE(all);
  for (const auto& board : all->board_marks) {
    // Two pins with a ring and four ticks each, without the holes: 2 × 5 = 10. The first board,
    // empty before, now has them too.
    EXPECT_EQ(board.size(), 10u);
    EXPECT_EQ(board.front().id, "pincheck-0-ring");
  }
}

TEST(BoardLayoutMarks, ItemMarkLabels) {
  const auto parts = job_pieces({{{piece("side", rect(0, 0, 50, 40)), 2}}, {{piece("base", rect(0, 0, 50, 40)), 1}}});
  ASSERT_EQ(parts[0].label, "0/side#0");
  ASSERT_EQ(parts[2].label, "1/base#0");
  auto loose = parts;
  loose.push_back(parts[0]);
  loose.back().label = "loose";
  // The item number is the leading index of the piece's label plus one, and a copy number follows
  // only when the item has several copies: "0/side#0" becomes "1-1", but the single base is plain
  // "2". A label not of that form falls back to "1".
  EXPECT_EQ(item_mark_labels(loose, {}, 1), (std::vector<std::string>{"1-1", "1-2", "2", "1"}));
  // One entry for each piece, not for each item: both copies of the side carry order 7, and the
  // base has none. Style 2 puts the order number, padded to four digits, in front; style 1 leaves
  // it out even when orders are given.
  const std::vector<PartOrder> orders = {{OrderPlacing::automatic(), "7"}, {OrderPlacing::automatic(), "7"},
                                         {OrderPlacing::automatic(), ""}};
  EXPECT_EQ(item_mark_labels(parts, orders, 2), (std::vector<std::string>{"#0007 1-1", "#0007 1-2", "2"}));
  EXPECT_EQ(item_mark_labels(parts, orders, 1), (std::vector<std::string>{"1-1", "1-2", "2"}));
}

TEST(BoardLayoutMarks, ItemMarksOnlyWhenAsked) {
  const auto parts = job_pieces({{{piece("side", rect(0, 0, 50, 40)), 1}}});
  const auto layout = one_board({{60, 60, 0, 0}});
  SheetLayout sheet = plain_sheet();
  // Item marks are switched on by the sheet, apart from the furniture, so they appear even in mode
  // 2.
  sheet.item_marks = 1;
  auto marked = board_layout_marks(sheet, layout, 2, parts, {}, {});
  ASSERT_TRUE(marked);
  EXPECT_TRUE(has_prefix(marked->board_marks.at(0), "panel-1-item-1-0-"));
  // An edge stock past half the board leaves no room: warned, not failed.
  sheet.edge_stock = 160;
  // 160 mm from each side is more than half of both 300 and 200, so the bands from opposite edges
  // overlap and nothing is left between them. The call still succeeds and reports the piece in
  // `unmarked_pieces`.
  auto crowded = board_layout_marks(sheet, layout, 2, parts, {}, {});
  ASSERT_TRUE(crowded) << crowded.error().text();
  EXPECT_EQ(crowded->unmarked_pieces, std::vector<std::string>{"panel 1, item 1, side"});
  EXPECT_EQ(unmarked_piece_warnings(crowded->unmarked_pieces),
            std::vector<std::string>{"panel 1, item 1, side: no room on the skeleton, clear of the clamp border, for "
                                     "the item number and arrow beside any side or end of the part, down to 1.5 mm "
                                     "high; widen the keep-stock to mark it"});
}

}  // namespace
}  // namespace kolvo::job
