#include "job/order_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "geometry/boolean_ops.h"
#include "geometry/polygon_set.h"
#include "job/place_one_part.h"
#include "mark_base/line_font.h"
#include "nest/nest_engine.h"
#include "part/polygon_parts.h"

namespace kolvo::job {
namespace order_block_test {

using geometry::Polygon;
using geometry::PolygonSet;
using nest::NestPart;
using nest::Placement;

NestPart box(std::int32_t id, double w, double h) {
  return nest::nest_part_from_polygon(id, *Polygon::rect(0, 0, w, h), true);
}

std::vector<Polygon> one(Polygon p) {
  std::vector<Polygon> v;
  v.push_back(std::move(p));
  return v;
}

// The area of `inner` that `outer` does not cover, by the clip engine.
double uncovered_area(const Polygon& inner, const Polygon& outer) {
  auto rest = geometry::polygon_difference(PolygonSet::create(one(inner.clone())), one(outer.clone()));
  EXPECT_TRUE(rest);
  return rest ? geometry::polygons_area(rest->polygons()) : 1e9;
}

// The move that takes the unturned label strokes to the block's, when the
// block's strokes are exactly those strokes moved; none otherwise.
std::optional<geometry::Point> label_shift(const OrderBlock& block) {
  const auto ref = mark_base::stroke_text_paths(mark_base::line_font(), order_label_text(block.number), 0, 6, 6);
  if (ref.empty() || ref.size() != block.label.size()) return std::nullopt;
  const geometry::Point d{block.label[0].vertices[0].x - ref[0].vertices[0].x,
                          block.label[0].vertices[0].y - ref[0].vertices[0].y};
  for (std::size_t i = 0; i < ref.size(); ++i)
    for (std::size_t k = 0; k < ref[i].vertices.size(); ++k)
      if (std::fabs(block.label[i].vertices[k].x - ref[i].vertices[k].x - d.x) > 1e-9 ||
          std::fabs(block.label[i].vertices[k].y - ref[i].vertices[k].y - d.y) > 1e-9)
        return std::nullopt;
  return d;
}

TEST(PlacedShapeOf, HolesMoveWithTheOutlineCorner) {
  // 40 x 20 with a 10 x 5 hole at (5, 5), one quarter turn, placed at
  // (100, 200): the turned outline spans x -20..0, so everything moves by
  // (120, 200), the hole to x 110..115, y 205..215.
  NestPart part = box(3, 40, 20);
  part.holes = std::make_shared<const std::vector<Polygon>>(one(Polygon::rect(5, 5, 10, 5)->reversed()));
  auto shape = placed_shape_of(part, {100, 200, 3, 1});
  ASSERT_TRUE(shape) << shape.error().text();
  const nest::Bounds outline = nest::ring_bounds(shape->outline);
  EXPECT_EQ(outline, (nest::Bounds{100, 200, 120, 240}));
  EXPECT_EQ(shape->footprint, shape->outline);
  ASSERT_EQ(shape->holes.size(), 1u);
  EXPECT_EQ(nest::ring_bounds(shape->holes[0]), (nest::Bounds{110, 205, 115, 215}));
  EXPECT_EQ(shape->position, (geometry::Point{100, 200}));
  EXPECT_EQ(shape->part, 3);
  EXPECT_EQ(shape->turns, 1);
}

TEST(PlaceOnePart, PositionsAreTheSearchsOffsetByTheRectangleCorner) {
  nest::clear_nest_caches();
  const NestPart part = box(0, 30, 20);
  const std::vector<NestPart> parts = {box(0, 50, 50)};
  // The same picture at the origin and moved by (100, 50): the same choice, moved.
  const std::vector<Placement> at_origin = {{0, 0, 0, 0}};
  const std::vector<Placement> moved = {{100, 50, 0, 0}};
  auto a = place_one_part(part, parts, at_origin, 2, {0, 0, 120, 60}, {});
  auto b = place_one_part(part, parts, moved, 2, {100, 50, 120, 60}, {});
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(*a && *b);
  EXPECT_DOUBLE_EQ((*b)->x, (*a)->x + 100);
  EXPECT_DOUBLE_EQ((*b)->y, (*a)->y + 50);
  EXPECT_EQ((*b)->part, 0);
  // Clear of the placed part by the spacing: right of x = 52.
  EXPECT_GE((*a)->x, 52 - 1e-6);

  // A fixed shape covering the rest of the rectangle leaves no room.
  auto blocked = place_one_part(part, parts, moved, 2, {100, 50, 120, 60}, one(*Polygon::rect(150, 50, 70, 60)));
  ASSERT_TRUE(blocked) << blocked.error().text();
  EXPECT_FALSE(*blocked);

  // A rectangle smaller than the part either way: no place, no failure.
  auto small = place_one_part(part, {}, {}, 0, {0, 0, 25, 25}, {});
  ASSERT_TRUE(small);
  EXPECT_FALSE(*small);
}

TEST(PlaceOnePart, APlacementOfAnUnknownPartFails) {
  std::vector<NestPart> parts;
  for (int i = 0; i < 10; ++i) parts.push_back(box(i, 10, 10));
  auto r = place_one_part(box(10, 5, 5), parts, {{0, 0, 99, 0}}, 1, {0, 0, 100, 100}, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), nest::NestError::input("no shape 99 to place"));
}

TEST(OrderLabelText, ShortDigitRunsArePadded) {
  const std::pair<const char*, const char*> cases[] = {
      {"7", "#0007"}, {"42", "#0042"}, {"123", "#0123"}, {"1234", "#1234"},
      {"12345", "#12345"}, {"A7", "#A7"}, {"0", "#0000"}, {"7a", "#7a"}, {"", "#"}};
  for (const auto& [number, text] : cases) EXPECT_EQ(order_label_text(number), text) << number;
}

TEST(OrderOutline, PartsCloserThanTwiceTheOffsetNeedNoBridge) {
  const std::vector<Polygon> parts = {*Polygon::rect(0, 0, 100, 40), *Polygon::rect(103, 0, 100, 40)};
  auto o = order_outline(parts, 2);
  ASSERT_TRUE(o) << o.error().text();
  // The grown union, 207 x 44 less rounded corners and the notches where the
  // two grown parts meet.
  EXPECT_GT(std::fabs(o->signed_area()), 207 * 44 - 10);
  EXPECT_LT(std::fabs(o->signed_area()), 207 * 44);
  for (const Polygon& p : parts) EXPECT_LE(uncovered_area(p, *o), 1e-6);
}

TEST(OrderOutline, PartsFarApartAreBridged) {
  // Facing edges 50 mm apart at border 2: 46 mm between the grown parts.
  const std::vector<Polygon> parts = {*Polygon::rect(0, 0, 100, 40), *Polygon::rect(150, 0, 100, 40)};
  auto o = order_outline(parts, 2);
  ASSERT_TRUE(o) << o.error().text();
  for (const Polygon& p : parts) EXPECT_LE(uncovered_area(p, *o), 1e-6);
  // The bridge spans the gap (a disc of the bridging amount 32 dips about
  // 9.7 mm into it from above and below), and the area is more than the two
  // grown parts'.
  EXPECT_LE(uncovered_area(*Polygon::rect(100, 10, 50, 20), *o), 1e-6);
  EXPECT_GT(std::fabs(o->signed_area()), 254 * 40.0);
}

TEST(OrderOutline, ADistanceThatNeverGrowsEndsAtOnce) {
  // Two pieces that no bridging of amount 0 or NaN can join: the search ends
  // with the larger piece (a NaN offset may also be refused by the library).
  const std::vector<Polygon> parts = {*Polygon::rect(0, 0, 10, 10), *Polygon::rect(100, 0, 20, 20)};
  auto zero = order_outline(parts, 0);
  ASSERT_TRUE(zero) << zero.error().text();
  EXPECT_DOUBLE_EQ(std::fabs(zero->signed_area()), 400);
  (void)order_outline(parts, NAN);
  (void)order_outline(parts, -3);
  EXPECT_FALSE(largest_outline_piece({}));
  EXPECT_EQ(largest_outline_piece({}).error().text(), "an order has no outline to border");
}

class OrderBlockTest : public ::testing::Test {
 protected:
  void SetUp() override { nest::clear_nest_caches(); }
  const nest::BoardSize board{1000, 1000};
};

TEST_F(OrderBlockTest, AnOrderWithoutANumberHasNoLabelAndNoSearch) {
  const std::vector<NestPart> parts = {box(0, 100, 50), box(1, 60, 50)};
  const std::vector<Placement> placements = {{10, 10, 0, 0}, {113, 10, 1, 0}};
  auto block = build_order_block({OrderPlacing::automatic(), ""}, placements, placements, parts, board, 3, 5, 2);
  ASSERT_TRUE(block) << block.error().text();
  EXPECT_TRUE(block->number.empty());
  EXPECT_TRUE(block->label.empty());
  EXPECT_EQ(nest::placement_cache_size(), 0u);
  auto expected = order_outline(*placed_outlines(placements, parts), 2);
  EXPECT_TRUE(part::bit_equal(block->outline, *expected));
}

TEST_F(OrderBlockTest, TheLabelTakesAGapInsideTheBorder) {
  // A frame of parts round a 40 x 10 gap at x 30..70, y 20..30.
  const std::vector<NestPart> parts = {box(0, 100, 20), box(1, 100, 20), box(2, 30, 10), box(3, 30, 10)};
  const std::vector<Placement> placements = {{0, 0, 0, 0}, {0, 30, 1, 0}, {0, 20, 2, 0}, {70, 20, 3, 0}};
  ASSERT_LE(mark_base::line_text_width(mark_base::line_font(), "#0007", 6), 38);
  auto block = build_order_block({OrderPlacing::fixed(300, 200), "7"}, placements, placements, parts, board, 1, 5, 2);
  ASSERT_TRUE(block) << block.error().text();
  EXPECT_EQ(block->number, "7");
  EXPECT_EQ(block->placing, OrderPlacing::fixed(300, 200));
  // The label's rectangle, unturned, a spacing clear of the parts in the gap.
  const auto at = label_shift(*block);
  ASSERT_TRUE(at);
  const double w = mark_base::line_text_width(mark_base::line_font(), "#0007", 6);
  EXPECT_GE(at->x, 31 - 1e-6);
  EXPECT_LE(at->x + w, 69 + 1e-6);
  EXPECT_GE(at->y, 21 - 1e-6);
  EXPECT_LE(at->y + 6, 29 + 1e-6);
  auto unchanged = order_outline(*placed_outlines(placements, parts), 2);
  EXPECT_TRUE(part::bit_equal(block->outline, *unchanged));
}

TEST_F(OrderBlockTest, TheLabelKeepsClearOfTheObstaclesNotOnlyTheOrdersParts) {
  // The frame of the test above, with another order's part lying in its gap:
  // the label leaves the gap, while the border still holds only the order's parts.
  const std::vector<NestPart> parts = {box(0, 100, 20), box(1, 100, 20), box(2, 30, 10), box(3, 30, 10), box(4, 36, 6)};
  const std::vector<Placement> placements = {{0, 0, 0, 0}, {0, 30, 1, 0}, {0, 20, 2, 0}, {70, 20, 3, 0}};
  std::vector<Placement> obstacles = placements;
  obstacles.push_back({32, 22, 4, 0});
  auto block = build_order_block({OrderPlacing::automatic(), "7"}, placements, obstacles, parts, board, 1, 5, 2);
  ASSERT_TRUE(block) << block.error().text();
  const auto at = label_shift(*block);
  ASSERT_TRUE(at);
  EXPECT_GE(at->y, 50 + 1 - 1e-6);  // above the frame, a spacing clear of it
}

TEST_F(OrderBlockTest, ATightOrdersLabelGoesAboveAndTheBorderGrows) {
  const std::vector<NestPart> parts = {box(0, 100, 50)};
  const std::vector<Placement> placements = {{10, 10, 0, 0}};
  for (double spacing : {0.0, 0.5, 2.0, 5.0}) {
    auto block = build_order_block({OrderPlacing::automatic(), "42"}, placements, placements, parts, board, spacing, 5, 2);
    ASSERT_TRUE(block) << block.error().text();
    ASSERT_FALSE(block->label.empty()) << spacing;
    const auto at = label_shift(*block);
    ASSERT_TRUE(at) << spacing;
    const double w = mark_base::line_text_width(mark_base::line_font(), "#0042", 6);
    EXPECT_GE(at->y, 60 + spacing - 1e-6) << spacing;  // above the part, a spacing clear of it
    EXPECT_GE(at->x, 10 - spacing / 2 - 1e-6) << spacing;
    EXPECT_LE(at->x + w, 110 + spacing / 2 + 1e-6) << spacing;
    // The border holds the part and the label's rectangle.
    EXPECT_LE(uncovered_area(*Polygon::rect(10, 10, 100, 50), block->outline), 1e-6);
    EXPECT_LE(uncovered_area(*Polygon::rect(at->x, at->y, w, 6), block->outline), 1e-6);
  }
}

TEST_F(OrderBlockTest, PartsFillingTheBoardLeaveNoRoomForALabel) {
  const std::vector<NestPart> parts = {box(0, 990, 990)};
  auto block = build_order_block({OrderPlacing::automatic(), "A7"}, {{5, 5, 0, 0}}, {{5, 5, 0, 0}}, parts, board, 3, 5, 2);
  ASSERT_TRUE(block) << block.error().text();
  EXPECT_EQ(block->number, "A7");
  EXPECT_TRUE(block->label.empty());
}

TEST_F(OrderBlockTest, APlacementOfAnUnknownPartFails) {
  auto block = build_order_block({OrderPlacing::automatic(), "7"}, {{0, 0, 4, 0}}, {{0, 0, 4, 0}}, {box(0, 10, 10)}, board, 3, 5, 2);
  ASSERT_FALSE(block);
  EXPECT_EQ(block.error(), nest::NestError::input("no shape 4"));
}

TEST(WriteOrderBlock, StrokesFollowATurnedLabel) {
  const double w = mark_base::line_text_width(mark_base::line_font(), "#0042", 6);
  const NestPart label = box(9, w, 6);
  // Turned once: the rectangle spans x -6..0, y 0..w; placed at (50, 70).
  OrderBlock block = write_order_block({OrderPlacing::automatic(), "42"}, "#0042", label, *Polygon::rect(0, 0, 1, 1),
                                       {50, 70, 9, 1});
  // (x, y) of the unturned strokes lands on (56 - y, 70 + x).
  const auto ref = mark_base::stroke_text_paths(mark_base::line_font(), "#0042", 0, 6, 6);
  ASSERT_EQ(block.label.size(), ref.size());
  ASSERT_FALSE(ref.empty());
  for (std::size_t i = 0; i < ref.size(); ++i) {
    ASSERT_EQ(block.label[i].vertices.size(), ref[i].vertices.size());
    for (std::size_t k = 0; k < ref[i].vertices.size(); ++k) {
      EXPECT_NEAR(block.label[i].vertices[k].x, 56 - ref[i].vertices[k].y, 1e-9);
      EXPECT_NEAR(block.label[i].vertices[k].y, 70 + ref[i].vertices[k].x, 1e-9);
    }
  }
}

TEST(TurnedPath, QuarterTurnsKeepKindsAndComeBack) {
  geometry::Path p;
  p.vertices = {{1, 0}, {3, 2}};
  p.arcs = {geometry::EdgeArc{{2, 0}, true, geometry::EdgeArcKind::Chord}, geometry::EdgeArc::straight()};
  const geometry::Path once = turned_path(p, 1);
  EXPECT_EQ(once.vertices.front(), (geometry::Point{0, 1}));
  // A chord stays a chord, its point turned with the vertices.
  EXPECT_EQ(once.arcs[0].kind, geometry::EdgeArcKind::Chord);
  EXPECT_EQ(once.arcs[0].centre, (geometry::Point{0, 2}));
  EXPECT_TRUE(once.arcs[0].clockwise);
  EXPECT_EQ(turned_path(p, 4), p);
  EXPECT_EQ(turned_path(turned_path(p, 3), 1), p);
}

}  // namespace
}  // namespace kolvo::job
