// The outline overlap tests of order borders: the point rule, the ring test
// (judged against Boost.Geometry on seeded shapes) and the border test over a
// board's placements.
#include "job/outline_overlap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "job/job_nest.h"
#include "job/tests/job_test_pieces.h"
#include "tests/support/boost_reference.h"

namespace kolvo::job {
namespace outline_overlap_test {

using geometry::Point;
using Ring = std::vector<Point>;

Ring box(double x, double y, double w, double h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }

TEST(PointInRing, EvenOddAlongARayToTheRight) {
  const Ring square = box(0, 0, 10, 10);
  // A U shape: the notch between x 4 and 6 from y 3 up is outside.
  const Ring u = {{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 3}, {4, 3}, {4, 10}, {0, 10}};
  const struct {
    const char* what;
    Point p;
    const Ring& ring;
    bool inside;
  } cases[] = {
      {"centre", {5, 5}, square, true},
      {"left of it", {-1, 5}, square, false},
      {"right of it", {11, 5}, square, false},
      {"on the level of the bottom edge: the horizontal edge never flips", {5, 0}, square, true},
      {"on the level of the top edge", {5, 10}, square, false},
      {"in the notch", {5, 5}, u, false},
      {"on the level of the notch floor, left arm", {2, 3}, u, true},
      {"on the notch floor: the edges above it decide", {5, 3}, u, false},
      {"right arm", {8, 8}, u, true},
  };
  for (const auto& c : cases) EXPECT_EQ(point_in_ring(c.p, c.ring), c.inside) << c.what;
  EXPECT_FALSE(point_in_ring({0, 0}, Ring{}));
}

TEST(RingsOverlap, ContainmentCrossingsAndTheEmptyRing) {
  const struct {
    const char* what;
    Ring a, b;
    bool overlap;
  } cases[] = {
      {"plus sign: no vertex inside either", box(0, 4, 10, 2), box(4, 0, 2, 10), true},
      {"one inside the other", box(0, 0, 10, 10), box(2, 2, 1, 1), true},
      {"the other inside the one", box(2, 2, 1, 1), box(0, 0, 10, 10), true},
      {"apart", box(0, 0, 10, 10), box(20, 0, 10, 10), false},
      {"empty first ring", {}, box(0, 0, 10, 10), false},
      {"empty second ring", box(0, 0, 10, 10), {}, false},
      {"sharing an edge: a vertex on the left side counts as inside", box(0, 0, 10, 10), box(10, 0, 10, 10), true},
      {"touching at a corner from below-left", box(0, 0, 10, 10), box(10, 10, 10, 10), true},
      {"a gap of 1e-9", box(0, 0, 10, 10), box(10 + 1e-9, 0, 10, 10), false},
      {"a triangle's tip through an edge", {{5, -5}, {6, 5}, {4, 5}}, box(0, 0, 10, 3), true},
  };
  for (const auto& c : cases) EXPECT_EQ(rings_overlap(c.a, c.b), c.overlap) << c.what;
}

// A star-shaped ring about (cx, cy): n vertices at increasing angles, each at
// a radius between r / 3 and r.
Ring random_ring(std::mt19937& rng, double cx, double cy, double r) {
  std::uniform_int_distribution<int> count(3, 9);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int n = count(rng);
  Ring ring;
  for (int i = 0; i < n; ++i) {
    const double angle = 2 * std::numbers::pi * (i + 0.8 * unit(rng)) / n;
    const double radius = r * (1.0 / 3 + 2.0 / 3 * unit(rng));
    ring.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
  }
  return ring;
}

TEST(RingsOverlap, AgreesWithBoostOnClearCases) {
  std::mt19937 rng(20261218);
  std::uniform_real_distribution<double> place(0.0, 30.0);
  int overlapping = 0, apart = 0;
  for (int i = 0; i < 2000; ++i) {
    const Ring a = random_ring(rng, 15, 15, 10);
    const Ring b = random_ring(rng, place(rng), place(rng), 3 + place(rng) / 3);
    const double common = reference::boolean_area(a, b, geometry::ClipOp::Intersection);
    const double gap = reference::distance(reference::Shapes(a), reference::Shapes(b));
    if (common > 0.01) {
      ++overlapping;
      EXPECT_TRUE(rings_overlap(a, b)) << "pair " << i << ": common area " << common;
      EXPECT_TRUE(rings_overlap(b, a)) << "pair " << i << " swapped";
    } else if (gap > 1e-3) {
      ++apart;
      EXPECT_FALSE(rings_overlap(a, b)) << "pair " << i << ": gap " << gap;
      EXPECT_FALSE(rings_overlap(b, a)) << "pair " << i << " swapped";
    }
  }
  // Both verdicts are exercised many times.
  EXPECT_GT(overlapping, 300);
  EXPECT_GT(apart, 300);
}

TEST(OutlinesOverlap, ArcsAndPlacedOrderParts) {
  const geometry::Polygon disc = geometry::Polygon::circle(0, 0, 10).value();
  // The disc's box corner lies outside the disc: a square there does not meet it.
  EXPECT_FALSE(outlines_overlap(disc, testing::rect(8, 8, 2, 2)).value());
  EXPECT_TRUE(outlines_overlap(disc, testing::rect(6, 6, 2, 2)).value());

  const std::vector<part::JobPart> pieces = testing::job_pieces(
      {{{testing::piece("a", testing::rect(0, 0, 20, 10)), 2}}, {{testing::piece("b", testing::rect(0, 0, 20, 10)), 1}}});
  const auto shapes = to_nest_parts(pieces).value();
  const std::vector<PartOrder> orders = {{OrderPlacing::automatic(), "7"},
                                         {OrderPlacing::automatic(), "7"},
                                         {OrderPlacing::automatic(), "8"}};
  const PartOrder seven{OrderPlacing::automatic(), "7"};
  const geometry::Polygon border = testing::rect(0, 0, 50, 50);
  // Piece 2 (order 8) lies on the border and piece 0 (order 7) off it, turned.
  const std::vector<nest::Placement> off = {{100, 0, 0, 1}, {0, 0, 2, 0}, {-1, 0, -1, 0}};
  EXPECT_FALSE(order_parts_overlap_border(border, seven, off, shapes, orders).value());
  // Turned a quarter, piece 1 stands 10 wide and 20 high from (45, 35): it reaches into the border.
  const std::vector<nest::Placement> on = {{100, 0, 0, 0}, {45, 35, 1, 1}};
  EXPECT_TRUE(order_parts_overlap_border(border, seven, on, shapes, orders).value());
  // Its order differs only in a fixed placing: not the same order.
  const PartOrder fixed_seven{OrderPlacing::fixed(100, 100), "7"};
  EXPECT_FALSE(order_parts_overlap_border(border, fixed_seven, on, shapes, orders).value());

  // An order entry with no shape behind it.
  const std::vector<PartOrder> more_orders = {orders[0], orders[1], orders[2], seven};
  const std::vector<nest::Placement> missing = {{0, 0, 3, 0}};
  const auto failed = order_parts_overlap_border(border, seven, missing, shapes, more_orders);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), nest::NestError::input("no shape 3"));
}

}  // namespace
}  // namespace kolvo::job
