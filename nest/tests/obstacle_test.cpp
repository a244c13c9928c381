#include "nest/search/obstacle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nest/search/placement_tests.h"

#include "nest/tests/test_shapes.h"

namespace kolvo::nest {
namespace obstacle_test {

PlacedShape placed(Ring outline, std::vector<Ring> holes = {}) {
  PlacedShape s;
  s.footprint = outline;
  s.outline = std::move(outline);
  s.holes = std::move(holes);
  return s;
}

Ring box(double x, double y, double w, double h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }

TEST(Obstacle, HolesGiveTheirWidestAndTallestFromDifferentHoles) {
  const Obstacle plain = Obstacle::from_placed(placed(box(0, 0, 10, 10)));
  EXPECT_TRUE(plain.holes.empty());
  EXPECT_EQ(plain.widest_hole, 0);
  EXPECT_EQ(plain.tallest_hole, 0);

  const Obstacle framed = Obstacle::from_placed(placed(box(0, 0, 100, 100), {box(5, 5, 40, 10), box(50, 50, 15, 30)}));
  ASSERT_EQ(framed.holes.size(), 2u);
  EXPECT_EQ(framed.widest_hole, 40);
  EXPECT_EQ(framed.tallest_hole, 30);
  EXPECT_EQ(framed.holes[1].bounds, (Bounds{50, 50, 65, 80}));
  EXPECT_EQ(framed.bounds, (Bounds{0, 0, 100, 100}));
}

TEST(Obstacle, HullOfTrianglesAndOfTwoPoints) {
  const Obstacle tri = Obstacle::from_placed(placed({{0, 1}, {1, 0}, {0, 0}}));
  EXPECT_EQ(tri.hull, (Ring{{0, 0}, {1, 0}, {0, 1}}));
  const Ring two{{3, 3}, {1, 1}};
  EXPECT_EQ(Obstacle::from_placed(placed(two)).hull, two);
}

// The contact score tests points against the hull through its edge bands; the
// answer must be the even-odd rule over every hull edge, also on the corners'
// heights (where the bands split), on the hull's edges and corners, and just
// beside them. A hull of many corners has many bands.
TEST(Obstacle, HullBandsAgreeWithTheCrossingRuleOverEveryEdge) {
  const auto crossing_rule = [](const Ring& ring, double x, double y) {
    bool inside = false;
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
      const Point a = ring[i], b = ring[(i + 1) % n];
      if ((y < a.y) == (y < b.y) || (x >= a.x && x >= b.x)) continue;
      if ((x < a.x && x < b.x) || x < b.x + (y - b.y) * (a.x - b.x) / (a.y - b.y)) inside = !inside;
    }
    return inside;
  };
  Ring many;
  for (int k = 0; k < 40; ++k) {
    const double t = 2 * 3.14159265358979 * k / 40;
    many.push_back({50 + 40 * std::cos(t), 30 + 25 * std::sin(t)});
  }
  const std::vector<Ring> outlines{many, {{0, 0}, {10, 0}, {10, 4}, {6, 4}, {6, 9}, {0, 9}}, box(2, 3, 7, 5)};
  for (const Ring& outline : outlines) {
    const Obstacle o = Obstacle::from_placed(placed(outline));
    ASSERT_GT(o.hull.size(), 3u);
    std::vector<double> xs, ys;
    for (const Point& q : o.hull) {
      for (double d : {-1e-9, 0.0, 1e-9, 0.37}) {
        xs.push_back(q.x + d);
        ys.push_back(q.y + d);
      }
    }
    for (double x : xs)
      for (double y : ys)
        ASSERT_EQ(point_in_bands(x, y, o.hull_bands), crossing_rule(o.hull, x, y)) << x << ", " << y;
  }
}

TEST(Obstacle, AnEmptyOutlineHasInvertedBounds) {
  const Obstacle empty = Obstacle::from_placed(placed({}));
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(empty.bounds, (Bounds{inf, inf, -inf, -inf}));
  EXPECT_TRUE(empty.hull.empty());
}

TEST(PlacedShape, CloneCopiesEverything) {
  PlacedShape s = placed(box(0, 0, 2, 2), {box(0.5, 0.5, 1, 1)});
  s.position = {4, 5};
  s.part = 9;
  s.turns = 3;
  const PlacedShape c = s.clone();
  EXPECT_EQ(c.outline, s.outline);
  EXPECT_EQ(c.holes, s.holes);
  EXPECT_EQ(c.position, s.position);
  EXPECT_EQ(c.part, 9);
  EXPECT_EQ(c.turns, 3);
}

TEST(SortedNestParts, LargerBoxFirstThenSmallerId) {
  const std::vector<NestPart> parts{test::part(7, test::rect(0, 0, 5, 10)), test::part(9, test::rect(0, 0, 20, 10)),
                                    test::part(3, test::rect(0, 0, 10, 20))};
  const std::vector<NestPart> sorted = sorted_nest_parts(parts);
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0].id, 3);
  EXPECT_EQ(sorted[1].id, 9);
  EXPECT_EQ(sorted[2].id, 7);
  EXPECT_EQ(sorted[0].outline.get(), parts[2].outline.get());
}

}  // namespace
}  // namespace kolvo::nest
