#include "nest/search/obstacle.h"

#include <gtest/gtest.h>

#include <limits>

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
