#include "nest/search/hull.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "nest/search/part_shape.h"
#include "nest/tests/test_shapes.h"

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

// The bound against the area of the outline truly grown (the clip engine's
// round offset, its arcs counted exactly), on shapes with notches narrower
// than twice the growth, between twice and four times it (open ones), slanted
// edges, spikes and holes of the outline's own, and on random star polygons:
// never above it, and for a comb whose notches close, within 2 % of its box.
TEST(GrownAreaBound, NeverExceedsTheAreaOfTheGrownOutline) {
  using test::comb;
  using test::ring;
  struct Case {
    std::string what;
    geometry::Polygon outline;
    double r;
  };
  std::vector<Case> cases{
      {"comb, notches closing", comb(1100, 260, 200, 311), 1.7},
      {"comb, notches between 2r and 4r", comb(1000, 240, 150, 80), 1.7},
      {"comb, notches wider than 4r", comb(760, 200, 110, 45), 1.7},
      {"comb at no growth", comb(400, 100, 60, 40), 0},
      {"triangle at no growth", ring({{0, 0}, {50, 0}, {0, 80}}), 0},
      {"triangle", ring({{0, 0}, {50, 0}, {0, 80}}), 3},
      {"L", ring({{0, 0}, {120, 0}, {120, 20}, {20, 20}, {20, 90}, {0, 90}}), 5},
      {"slanted fork", ring({{0, 0}, {60, 0}, {70, 50}, {64, 50}, {40, 8}, {34, 8}, {46, 50}, {40, 50}, {20, 8},
                             {14, 8}, {22, 50}, {16, 50}}),
       2.5},
      {"spike", ring({{0, 0}, {100, 0}, {100, 10}, {52, 10}, {50, 200}, {48, 10}, {0, 10}}), 4},
  };
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> radius(5, 60), growth(0, 6);
  for (int k = 0; k < 24; ++k) {
    std::vector<Point> v;
    const int n = 5 + static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
      const double a = 2 * M_PI * i / n, d = radius(rng);
      v.push_back({d * std::cos(a), d * std::sin(a)});
    }
    cases.push_back({"star " + std::to_string(k), ring(std::move(v)), growth(rng)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto points = polygon_points(c.outline);
    ASSERT_TRUE(points);
    double grown_area = std::fabs(c.outline.signed_area());
    if (c.r > 0) {
      const auto grown = grow_outline(c.outline, c.r);
      ASSERT_TRUE(grown);
      grown_area = std::fabs(grown->signed_area());
    }
    const double bound = grown_area_bound(*points, c.r);
    EXPECT_LE(bound, grown_area);
    EXPECT_GT(bound, 0.0);
  }
  const geometry::Polygon closing = comb(1100, 260, 200, 311);
  EXPECT_GE(grown_area_bound(*polygon_points(closing), 1.7), 0.98 * 1103.4 * 263.4);
}

// The box is within reach only where every row, or every column, reaches
// both of its ends and closes each gap: a notch no wider than 2r from any
// side, whichever way the ring runs; not a notch a little wider, a pocket,
// a step at an end, nor one wide gap among narrow ones.
TEST(GrownCover, TheBoxIsWithinReachOnlyWhereEveryRowOrEveryColumnClosesItsGaps) {
  struct Case {
    const char* what;
    std::vector<Point> ring;
    double r;
    bool within;
  };
  auto notched = [](double width, double depth, int notches, double wide_one) {
    // notches along the top of a 400 x 100 block, the middle one wide_one wide
    std::vector<Point> v{{0, 0}, {400, 0}, {400, 100}};
    for (int i = notches; i >= 1; --i) {
      const double x = 400.0 * i / (notches + 1), half = (i == (notches + 1) / 2 ? wide_one : width) / 2;
      v.insert(v.end(), {{x + half, 100}, {x + half, 100 - depth}, {x - half, 100 - depth}, {x - half, 100}});
    }
    v.push_back({0, 100});
    return v;
  };
  auto reversed = [](std::vector<Point> v) {
    std::reverse(v.begin(), v.end());
    return v;
  };
  auto turned = [](std::vector<Point> v) {
    for (Point& p : v) p = {-p.y, p.x};
    return v;
  };
  const std::vector<Case> cases{
      {"a box", {{0, 0}, {50, 0}, {50, 20}, {0, 20}}, 0, true},
      {"narrow notches", notched(3, 80, 40, 3), 1.6, true},
      {"narrow notches, the ring the other way", reversed(notched(3, 80, 40, 3)), 1.6, true},
      {"narrow notches along a side", turned(notched(3, 80, 40, 3)), 1.6, true},
      {"notches a hair narrower than 2r", notched(3.19, 80, 40, 3.19), 1.6, true},
      {"notches a little wider than 2r", notched(3.3, 80, 40, 3.3), 1.6, false},
      {"one wide notch among narrow ones", notched(3, 80, 39, 12), 1.6, false},
      {"a step at one end", {{0, 0}, {400, 0}, {400, 90}, {390, 90}, {390, 100}, {0, 100}}, 1.6, false},
      {"a pocket wider than 2r", {{0, 0}, {300, 0}, {300, 100}, {200, 100}, {200, 60}, {100, 60}, {100, 100}, {0, 100}},
       30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GrownCover cover = grown_cover(c.ring, c.r);
    EXPECT_EQ(cover.box_within_reach, c.within);
    EXPECT_EQ(cover.area, grown_area_bound(c.ring, c.r));
  }
  EXPECT_FALSE(grown_cover({{0, 0}, {1, 0}, {0, std::nan("")}}, 1).box_within_reach);
  EXPECT_FALSE(grown_cover({{0, 0}, {1, 0}, {2, 0}}, 1).box_within_reach) << "no area";
}

TEST(GrownAreaBound, NothingForDegenerateInput) {
  EXPECT_EQ(grown_area_bound({{0, 0}, {1, 0}}, 1), 0.0);
  EXPECT_EQ(grown_area_bound({{0, 0}, {1, 0}, {0, 1}}, -1), 0.0);
  EXPECT_EQ(grown_area_bound({{0, 0}, {1, 0}, {0, std::nan("")}}, 1), 0.0);
  EXPECT_EQ(grown_area_bound({{0, 0}, {1, 0}, {0, 1}}, std::numeric_limits<double>::infinity()), 0.0);
}

}  // namespace
}  // namespace kolvo::nest
