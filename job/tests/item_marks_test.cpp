/*
 * Checks the arrow and label engraved beside each placed piece: their ids and order, their
 * clearances, and that another place is found when something stands in the first. Several tests
 * mark a free board, read where the mark went, then put an obstacle there and mark again, so they
 * follow the chosen place instead of fixing it in numbers. Marks are gathered by the prefix of
 * their ids into an arrow box and a label box, and the distances come from Boost as an independent
 * measure. The rest covers pieces that cannot be marked, the choice between label forms, and
 * cancellation.
 */
#include "job/item_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/cancellation.h"
#include "job/tests/job_test_pieces.h"
#include "part/board_pieces.h"
#include "tests/support/boost_reference.h"

namespace kolvo::job {
namespace item_marks_test {

using document::BoardMark;
using geometry::Point;
using nest::KeepOut;
using nest::NestBoard;
using nest::Placement;
using testing::job_pieces;
using testing::piece;
using testing::rect;

using BBox = geometry::Rect;

// Grows a box around the points of the paths added. It starts inside out at infinity, so the first
// point sets all four sides; with no point added the box stays inside out and is no use for
// measuring distances.
struct Bounds {
  double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
  void add(const geometry::Path& path) {
    for (const Point& p : path.vertices) {
      min_x = std::min(min_x, p.x);
      min_y = std::min(min_y, p.y);
      max_x = std::max(max_x, p.x);
      max_y = std::max(max_y, p.y);
    }
  }
  BBox box() const { return {min_x, min_y, max_x, max_y}; }
};

// Per mark prefix ("panel-1-item-1-0"), the bounds of the arrow (-0, -1) and
// of the label (-2 on).
struct MarkBoxes {
  Bounds arrow, label;
};
// Splits each id at its last dash: "panel-1-item-1-0-3" gives the prefix "panel-1-item-1-0" and
// stroke 3, which belongs to the label. Marks without "-item-" in the id are skipped before the
// number is read, since std::stoi throws on text that is no number.
std::map<std::string, MarkBoxes> mark_boxes(const std::vector<BoardMark>& marks) {
  std::map<std::string, MarkBoxes> out;
  for (const BoardMark& m : marks) {
    const auto dash = m.id.rfind('-');
    if (m.id.find("-item-") == std::string::npos) continue;
    const std::string prefix = m.id.substr(0, dash);
    const int j = std::stoi(m.id.substr(dash + 1));
    (j < 2 ? out[prefix].arrow : out[prefix].label).add(m.path);
  }
  return out;
}

// Boost's distance between two boxes (0 when they overlap).
double box_distance(const BBox& a, const BBox& b) {
  return reference::distance(reference::box_ring(a), reference::box_ring(b));
}

// Both label lists passed by mark() are this one, so the choice between the two label forms makes
// no difference in the tests that use it. It holds more labels than the largest board below has
// pieces.
const std::vector<std::string> kLabels = {"1", "2", "3", "4", "5", "6", "7", "8"};

// Marks a single 300 x 200 board that starts without marks. The defaults leave out keep-outs, edge
// stock and order blocks, so that each test names just the obstacle it is about.
Result<ItemMarks, nest::NestError> mark(const std::vector<part::JobPart>& parts, const NestBoard& board,
                                        std::vector<KeepOut> keep_outs = {}, double cut_width = 3.0,
                                        double edge_stock = 0.0, std::vector<std::vector<OrderBlock>> blocks = {},
                                        std::vector<PartOrder> orders = {}) {
  return add_item_marks({{}}, {board}, parts, kLabels, kLabels, orders, std::move(keep_outs), 300, 200, cut_width,
                        edge_stock, blocks);
}

TEST(AddItemMarks, TheFirstCandidateWinsWithIdsInStrokeOrder) {
  const auto parts = job_pieces({{{piece("side", rect(0, 0, 50, 40)), 1}}});
  auto marked = mark(parts, {{{60, 60, 0, 0}}, {300, 200}});
  ASSERT_TRUE(marked) << marked.error().text();
  ASSERT_EQ(marked->board_marks.size(), 1u);
  EXPECT_TRUE(marked->unmarked_pieces.empty());
  const std::vector<BoardMark>& marks = marked->board_marks[0];
  // At least a shaft, a head and one label stroke; the accesses to marks[0] and marks[1] below
  // rely on it.
  ASSERT_GE(marks.size(), 3u);
  for (std::size_t j = 0; j < marks.size(); ++j) {
    EXPECT_EQ(marks[j].id, "panel-1-item-1-0-" + std::to_string(j));
    EXPECT_EQ(marks[j].kind, 0);
    EXPECT_EQ(marks[j].layer, "engrave");
    EXPECT_EQ(marks[j].classes, "engrave score");
  }
  // 2.5 mm, pointing right at the left side's middle, the label below it.
  const geometry::Path& shaft = marks[0].path;
  ASSERT_EQ(shaft.vertices.size(), 2u);
  const Point tip = shaft.vertices[1];
  // The piece covers x 60..110 and y 60..100, so the middle of its left side is at (60, 80). The
  // tip stops short of that side to keep clear of the cut.
  EXPECT_EQ(tip.y, 80.0);
  EXPECT_GT(tip.x, 56.0);
  EXPECT_LT(tip.x, 60.0);
  EXPECT_EQ(shaft.vertices[0].x, tip.x - 2.5);
  EXPECT_EQ(shaft.vertices[0].y, 80.0);
  // The head is one stroke of three points with the tip in the middle, so it must share that point
  // exactly with the shaft.
  ASSERT_EQ(marks[1].path.vertices.size(), 3u);
  EXPECT_EQ(marks[1].path.vertices[1], tip);
  Bounds label;
  for (std::size_t j = 2; j < marks.size(); ++j) label.add(marks[j].path);
  EXPECT_LT(label.max_y, tip.y);
  // The label has to fit within the 2.5 mm length of the shaft, from its tail to its tip.
  EXPECT_GE(label.min_x, tip.x - 2.5 - 1e-9);
  EXPECT_LE(label.max_x, tip.x + 1e-9);
}

TEST(AddItemMarks, MarksKeepClearOfPiecesKeepOutsAndEachOther) {
  const auto parts = job_pieces({{{piece("side", rect(0, 0, 60, 40)), 3}},
                                 {{piece("disc", geometry::Polygon::circle(20, 20, 20).value()), 2}},
                                 {{piece("long", rect(0, 0, 160, 12)), 1}}});
  // Mixes a turned piece, round pieces and a long narrow one. The last placement covers x
  // 130..290, close to the right edge.
  const NestBoard board{{{20, 20, 0, 0}, {90, 20, 1, 0}, {160, 20, 2, 1}, {20, 80, 3, 0}, {80, 80, 4, 0},
                         {130, 150, 5, 0}},
                        {300, 200}};
  const std::vector<KeepOut> keep_outs = {{0, 0, 10, 10}, {125, 60, 4, 50}};
  const double cut = 3.175;
  auto marked = mark(parts, board, keep_outs, cut, 5.0);
  ASSERT_TRUE(marked) << marked.error().text();
  const auto boxes = mark_boxes(marked->board_marks[0]);
  // No piece may vanish silently: each one is either marked or listed as unmarked, and the two
  // counts add up to the six placements.
  EXPECT_EQ(boxes.size() + marked->unmarked_pieces.size(), board.placements.size());
  EXPECT_GE(boxes.size(), 4u);

  std::vector<part::PiecePlacement> placements;
  for (const Placement& p : board.placements)
    placements.push_back({p.x, p.y, p.part, static_cast<std::uint32_t>(p.turns)});
  // Uses the placed outlines and not their bounding boxes, so a mark may stand near the corner of
  // a disc's box as long as it keeps its distance from the circle itself.
  auto outlines = part::board_piece_outlines(parts, placements);
  ASSERT_TRUE(outlines);
  std::vector<BBox> all;
  for (const auto& [prefix, b] : boxes) {
    for (const BBox& box : {b.arrow.box(), b.label.box()}) {
      // The edge stock of 5 mm applies on all four sides, which leaves x 5..295 and y 5..195 for
      // marks.
      EXPECT_GE(box.min_x, 5.0 - 1e-9) << prefix;
      EXPECT_GE(box.min_y, 5.0 - 1e-9) << prefix;
      EXPECT_LE(box.max_x, 295.0 + 1e-9) << prefix;
      EXPECT_LE(box.max_y, 195.0 + 1e-9) << prefix;
      for (const geometry::Polygon& outline : *outlines)
        EXPECT_GE(reference::distance(reference::ring_of(outline), reference::box_ring(box)), cut - 1e-6) << prefix;
      for (const KeepOut& k : keep_outs)
        EXPECT_GE(box_distance(BBox{k.x, k.y, k.x + k.width, k.y + k.length}, box), 0.5 - 1e-9)
            << prefix;
    }
    // Compares with the marks of earlier pieces. This piece's own boxes are added after the loop,
    // because its arrow and label belong together and may stand closer than 0.5 mm.
    for (const BBox& earlier : all) {
      EXPECT_GE(box_distance(earlier, b.arrow.box()), 0.5 - 1e-9) << prefix;
      EXPECT_GE(box_distance(earlier, b.label.box()), 0.5 - 1e-9) << prefix;
    }
    all.push_back(b.arrow.box());
    all.push_back(b.label.box());
  }
}

TEST(AddItemMarks, AKeepOutExactlyHalfAMillimetreAwayStillFits) {
  const auto parts = job_pieces({{{piece("side", rect(0, 0, 50, 40)), 1}}});
  const NestBoard board{{{60, 60, 0, 0}}, {300, 200}};
  auto free = mark(parts, board);
  ASSERT_TRUE(free);
  const geometry::Path shaft = free->board_marks[0][0].path;
  const double tail_x = shaft.vertices[0].x;  // the arrow box's left side
  // Right side exactly 0.5 left of the arrow box: the clearance test is strict.
  auto at_half = mark(parts, board, {{tail_x - 0.5 - 4, 79, 4, 2}});
  ASSERT_TRUE(at_half);
  EXPECT_EQ(at_half->board_marks[0][0].path, shaft);
  auto nearer = mark(parts, board, {{tail_x - 0.25 - 4, 79, 4, 2}});
  ASSERT_TRUE(nearer);
  // At a gap of 0.25 the first place is refused and the mark goes elsewhere, so its shaft has a
  // different path.
  EXPECT_NE(nearer->board_marks[0][0].path, shaft);
}

// A keep-out the size of the label a free board gets, moved a quarter
// millimetre past it to each of its four sides, moves the mark away. The
// sides are those where the strokes reach the label's box: across a label
// beside a horizontal arrow (a piece against the board's left edge: the arrow
// points left, the label stands above it), along one beside a vertical arrow
// (a piece the board's width: the arrow points up, the label stands right of it).
TEST(AddItemMarks, ALabelKeepsItsClearanceOnEverySide) {
  // Part 0 is the 50 mm piece and part 1 the band across the board; the two boards below pick them
  // by these numbers.
  const auto parts = job_pieces({{{piece("side", rect(0, 0, 50, 40)), 1}},
                                 {{piece("band", rect(0, 0, 300, 40)), 1}}});
  const NestBoard beside_horizontal{{{0, 60, 0, 0}}, {300, 200}};
  const NestBoard beside_vertical{{{0, 60, 1, 0}}, {300, 200}};
  const struct {
    const char* side;
    const NestBoard& board;
    Point towards;
  } cases[] = {
      {"right", beside_horizontal, {1, 0}},
      {"left", beside_horizontal, {-1, 0}},
      {"top", beside_vertical, {0, 1}},
      {"bottom", beside_vertical, {0, -1}},
  };
  for (const auto& c : cases) {
    auto free = mark(parts, c.board);
    ASSERT_TRUE(free) << c.side;
    const auto free_boxes = mark_boxes(free->board_marks[0]);
    ASSERT_EQ(free_boxes.size(), 1u) << c.side;
    // The label's place on the free board is measured first, since the keep-out is built from it.
    const BBox label = free_boxes.begin()->second.label.box();
    const double w = label.max_x - label.min_x, h = label.max_y - label.min_y;
    // Shifts by the label's own size plus 0.25. Towards the right this puts the keep-out's left
    // side at label.max_x + 0.25, which is under the 0.5 clearance; the axis with a 0 in towards
    // stays level with the label.
    const KeepOut k{label.min_x + c.towards.x * (w + 0.25), label.min_y + c.towards.y * (h + 0.25), w, h};
    auto marked = mark(parts, c.board, {k});
    ASSERT_TRUE(marked) << c.side << ": " << marked.error().text();
    const auto boxes = mark_boxes(marked->board_marks[0]);
    ASSERT_EQ(boxes.size(), 1u) << c.side;
    for (const BBox& box : {boxes.begin()->second.arrow.box(), boxes.begin()->second.label.box()})
      EXPECT_GE(box_distance(BBox{k.x, k.y, k.x + k.width, k.y + k.length}, box), 0.5 - 1e-9) << c.side;
  }
}

TEST(AddItemMarks, LabelsFollowTheBoardsOrders) {
  const auto parts = job_pieces({{{piece("side", rect(0, 0, 50, 40)), 2}}});
  const NestBoard board{{{40, 40, 0, 0}, {160, 40, 1, 0}}, {300, 200}};
  const std::vector<std::string> full = {"#0007 1-1", "#0008 1-2"}, plain = {"1-1", "1-2"};
  // The prefix has to end in a dash, so that the rest of the id is just the stroke number. Strokes
  // 0 and 1 are the arrow and are left out.
  auto label_width = [](const std::vector<BoardMark>& marks, const std::string& prefix) {
    Bounds b;
    for (const BoardMark& m : marks)
      if (m.id.rfind(prefix, 0) == 0 && std::stoi(m.id.substr(prefix.size())) >= 2) b.add(m.path);
    return b.max_y - b.min_y;  // the label reads upwards beside a horizontal arrow
  };
  std::vector<double> widths;
  // The single order runs first, so widths[0] belongs to the short form and widths[1] to the form
  // with the order number.
  for (const bool two_orders : {false, true}) {
    const std::vector<PartOrder> orders = {{OrderPlacing::automatic(), "7"},
                                           {OrderPlacing::automatic(), two_orders ? "" : "7"}};
    auto marked = add_item_marks({{}}, {board}, parts, full, plain, orders, {}, 300, 200, 3, 0, {});
    ASSERT_TRUE(marked);
    widths.push_back(label_width(marked->board_marks[0], "panel-1-item-1-0-"));
  }
  // One order: "1-1"; an order and the order without a number: "#0007 1-1".
  EXPECT_GT(widths[1], 2 * widths[0]);
}

TEST(AddItemMarks, UnmarkablePiecesAreNamedAndNothingFails) {
  const auto parts = job_pieces({{{piece("side", rect(0, 0, 50, 40)), 1}}});
  const NestBoard board{{{60, 60, 0, 0}}, {300, 200}};
  // An edge stock of half the board or more leaves no mark area.
  for (const double edge : {150.0, 100.0, 400.0}) {
    // On the 200 mm side an edge stock of 100 leaves exactly 0 mm; 150 and 400 leave less than
    // nothing. These are treated as pieces that cannot be marked, not as an error.
    auto marked = mark(parts, board, {}, 3.0, edge);
    ASSERT_TRUE(marked) << edge << ": " << marked.error().text();
    EXPECT_EQ(marked->unmarked_pieces, std::vector<std::string>{"panel 1, item 1, side"}) << edge;
    EXPECT_TRUE(marked->board_marks[0].empty());
  }
  // An empty label never fits.
  auto empty_label = add_item_marks({{}}, {board}, parts, {""}, {""}, {}, {}, 300, 200, 3, 0, {});
  ASSERT_TRUE(empty_label);
  EXPECT_EQ(empty_label->unmarked_pieces.size(), 1u);
  // A name that does not read gives item 1; a board past the list keeps its marks.
  auto odd = parts;
  odd[0].label = "loose";
  // A mark already on the board, to show that new marks are appended after it and count their
  // strokes from 0 again.
  const std::vector<BoardMark> existing = {BoardMark::create({}, 0, "x", "engrave", "engrave score")};
  // Two mark lists go in with one board. The second list has no board to go with it and must come
  // back unchanged.
  auto two = add_item_marks({existing, existing}, {board}, odd, {"9"}, {"9"}, {}, {}, 300, 200, 3, 0, {});
  ASSERT_TRUE(two);
  ASSERT_EQ(two->board_marks.size(), 2u);
  EXPECT_EQ(two->board_marks[1], existing);
  ASSERT_GT(two->board_marks[0].size(), 1u);
  EXPECT_EQ(two->board_marks[0][0], existing[0]);
  EXPECT_EQ(two->board_marks[0][1].id, "panel-1-item-1-0-0");
}

TEST(AddItemMarks, OrderBordersAndLabelsAreAvoided) {
  const auto parts = job_pieces({{{piece("side", rect(0, 0, 50, 40)), 1}}});
  const NestBoard board{{{60, 60, 0, 0}}, {300, 200}};
  // A label stroke where the first mark would go, and one without points.
  const OrderBlock block{OrderPlacing::automatic(), "7", rect(52, 52, 66, 56),
                         {part::path_from_points({{53.5, 70}, {57.5, 90}}), geometry::Path{}}};
  auto marked = mark(parts, board, {}, 3.0, 0.0, {{block}});
  ASSERT_TRUE(marked) << marked.error().text();
  const auto boxes = mark_boxes(marked->board_marks[0]);
  // The border as a line (a Boost ring would count as an area).
  reference::Line border{block.outline.vertices()};
  // Repeats the first point to close the line; otherwise the last side of the border would not be
  // measured.
  border.points.push_back(border.points.front());
  ASSERT_FALSE(boxes.empty());
  for (const auto& [prefix, b] : boxes) {
    for (const BBox& box : {b.arrow.box(), b.label.box()}) {
      EXPECT_GE(reference::distance(border, reference::box_ring(box)), 0.5 - 1e-9) << prefix;
      // Measures to the box around the slanting stroke, which is at least as strict as measuring
      // to the stroke.
      EXPECT_GE(box_distance(BBox{53.5, 70, 57.5, 90}, box), 0.5 - 1e-9) << prefix;
    }
  }
}

TEST(AddItemMarks, ACancelledTokenStopsIt) {
  const auto parts = job_pieces({{{piece("side", rect(0, 0, 50, 40)), 1}}});
  CancelToken token;
  token.cancel();
  // The token is cancelled before the call, and the error has to say so: a cancelled run is no
  // list of unmarked pieces.
  auto marked = run_with_token(&token, [&] { return mark(parts, {{{60, 60, 0, 0}}, {300, 200}}); });
  ASSERT_FALSE(marked);
  EXPECT_TRUE(marked.error().is_cancelled());
}

}  // namespace
}  // namespace kolvo::job
