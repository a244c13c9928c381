#include "nest/search/hull.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kolvo::nest {
namespace hull_test {

using Points = std::vector<Point>;

TEST(ConvexHull, EdgeCases) {
  struct Case {
    const char* what;
    Points in;
    Points hull;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"one point", {{3, 4}}, {}},
      {"two points, sorted", {{5, 1}, {1, 2}}, {{1, 2}, {5, 1}}},
      {"collinear keeps the ends", {{0, 0}, {2, 2}, {1, 1}, {3, 3}}, {{0, 0}, {3, 3}}},
      {"clockwise square from its top-left corner", {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"interior and edge points dropped", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}, {2, 0}}, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}},
      {"a corner repeated within half the snap grid", {{0, 0}, {1, 0}, {1, 1}, {1 + 4e-10, 1 - 4e-10}, {0, 1}},
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(convex_hull(c.in), c.hull) << c.what;
}

TEST(ConvexHull, SnapsToTheNanometreGridByDivision) {
  const Points hull = convex_hull({{0.1, 0}, {1, 0}, {0, 1}});
  ASSERT_EQ(hull.size(), 3u);
  EXPECT_EQ(hull[0].x, 0.0);
  EXPECT_EQ(hull[1].x, std::nearbyint(0.1 / 1e-9) * 1e-9);
}

TEST(HullOrPoints, KeepsShortOrFlatInputsAsGiven) {
  const Points two{{5, 1}, {1, 2}};
  EXPECT_EQ(hull_or_points(two), two);
  const Points flat{{0.30000000004, 0}, {2, 0}, {1, 0}};
  EXPECT_EQ(hull_or_points(flat), flat);
  const Points triangle{{0, 1}, {1, 0}, {0, 0}};
  EXPECT_EQ(hull_or_points(triangle), (Points{{0, 0}, {1, 0}, {0, 1}}));
}

}  // namespace
}  // namespace kolvo::nest
