/*
 * Checks which contours receive tabs, where the tabs land on bars, and the narrowest orientation
 * of a point set. Contour cases use small shapes with hand-worked limits and positions. The
 * orientation is also compared, on seeded random clouds, with two independent computations: one
 * that rests each edge of a separately built hull on a line, and one that sweeps directions in
 * small steps.
 */
#include "export/panels/contour_tabs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "export/panels/tests/tab_shapes.h"
#include "geometry/measures.h"
#include "tests/support/boost_reference.h"

namespace kolvo::exporting {
namespace contour_tabs_test {

using namespace test_shapes;

std::vector<OutlineSpot> spots(std::vector<std::pair<std::uint64_t, double>> list) {
  std::vector<OutlineSpot> out;
  for (const auto& [edge, t] : list) out.push_back({edge, t});
  return out;
}

void expect_spots(const std::vector<OutlineSpot>& got, const std::vector<OutlineSpot>& want) {
  // Stops this helper on a size mismatch, so the loop cannot index past the shorter list. Edges
  // must match exactly, while fractions may differ by rounding.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].edge, want[i].edge) << i;
    EXPECT_NEAR(got[i].t, want[i].t, 1e-12) << i;
  }
}

TEST(ContourTabPositions, WhichContoursGetTabs) {
  struct Case {
    const char* name;
    Polygon contour;
    double d;
    bool tabbed;
  };
  // Cases come in groups around a limit: a width of 10 against 2 x 6 = 12 and then 2 x 4 = 8, and
  // for the 14 mm wide shapes a length of 30 and then 24 against 24.5.
  const Case cases[] = {
      {"10 x 100 bar, d 6: 10 is not above 12", rect(0, 0, 100, 10), 6, false},
      {"10 x 100 bar, d 4", rect(0, 0, 100, 10), 4, true},
      {"20 x 20, d 6", rect(0, 0, 20, 20), 6, true},
      {"14 x 20, d 3: narrower than 15, shorter than 30", rect(0, 0, 14, 20), 3, false},
      {"14 x 30, d 3: 30 >= 24.5", rect(0, 0, 14, 30), 3, true},
      {"14 x 24, d 3: 24 < 24.5", rect(0, 0, 14, 24), 3, false},
      {"collinear: no hull", ring({{0, 0}, {50, 0}, {100, 0}}), 3, false},
  };
  for (const Case& c : cases) {
    // Whether a contour gets tabs has to be the same for both counts; only how many it gets may
    // differ.
    for (const std::uint64_t count : {2u, 4u}) {
      EXPECT_EQ(!contour_tab_positions(c.contour, c.d, count).empty(), c.tabbed) << c.name << ", count " << count;
    }
  }
}

TEST(ContourTabPositions, BarEndsAndFourTabs) {
  // Edge 0 runs left to right and edge 2 right to left, so the same t of 0.22 means x = 22 below
  // and x = 78 above. Two tabs with equal fractions therefore sit near opposite ends.
  const Polygon bar = ring({{0, 0}, {100, 0}, {100, 10}, {0, 10}});
  // Count 2: the long axis's two ends, on opposite sides; opposed normals stop the top-up.
  expect_spots(contour_tab_positions(bar, 4, 2), spots({{0, 0.22}, {2, 0.22}}));
  // Count 4, spacing 30: 22 from each end on both long sides.
  expect_spots(contour_tab_positions(bar, 4, 4), spots({{0, 0.22}, {0, 0.78}, {2, 0.22}, {2, 0.78}}));
  // The same bar run clockwise from its top-left corner, and stood on end.
  expect_spots(contour_tab_positions(ring({{0, 10}, {100, 10}, {100, 0}, {0, 0}}), 4, 2), spots({{0, 0.22}, {2, 0.22}}));
  // Here the long sides are edges 1 and 3, so the two tabs sit at y = 22 on the right and y = 78
  // on the left.
  const Polygon upright = ring({{0, 0}, {10, 0}, {10, 100}, {0, 100}});
  expect_spots(contour_tab_positions(upright, 4, 2), spots({{1, 0.22}, {3, 0.22}}));
  // Arc edges give no candidate here: a circle gets none, an obround its straight sides only.
  EXPECT_TRUE(contour_tab_positions(four_arc_circle(0, 0, 40), 4, 2).empty());
  // The obround's straight sides have even indices and its arcs odd ones, so an odd index would
  // mean a tab on an arc.
  for (const OutlineSpot& s : contour_tab_positions(obround(0, 0, 80, 10), 4, 4)) EXPECT_EQ(s.edge % 2, 0u);
}

TEST(MinWidthOrientation, SmallCases) {
  // Two points span no hull. The result is then a unit direction along x with zero width and
  // length, so callers still get a usable direction.
  const std::vector<geometry::Point> two{{0, 0}, {5, 5}};
  const WidthOrientation none = min_width_orientation(two);
  EXPECT_EQ(none.dir, (geometry::Point{1, 0}));
  EXPECT_EQ(none.width, 0.0);
  EXPECT_EQ(none.length, 0.0);
  const std::vector<geometry::Point> bar{{0, 0}, {0, 10}, {100, 10}, {100, 0}};
  const WidthOrientation o = min_width_orientation(bar);
  // The direction runs along the long side; width is measured across it and length along it.
  EXPECT_EQ(o.dir, (geometry::Point{1, 0}));
  EXPECT_EQ(o.width, 10.0);
  EXPECT_EQ(o.length, 100.0);
}

// The least width by rotating calipers over another hull, and by a sweep of
// directions every 0.1 degree.
double calipers_width(const reference::Ring& hull) {
  double least = std::numeric_limits<double>::infinity();
  // The least width of a convex polygon occurs with one of its edges lying on a supporting line,
  // so it is enough to try each edge and take its farthest vertex. The cross product divided by
  // the edge length is that vertex's distance.
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const geometry::Point a = hull[i];
    const geometry::Point e = hull[(i + 1) % hull.size()] - a;
    const double len = geometry::norm(e);
    // A nearly zero edge has no reliable direction, and dividing by its length would blow up
    // rounding errors.
    if (len < 1e-9) continue;
    double w = 0;
    for (const geometry::Point& p : hull) w = std::max(w, std::fabs(cross(e, p - a)) / len);
    least = std::min(least, w);
  }
  return least;
}

double swept_width(const std::vector<geometry::Point>& points) {
  double least = std::numeric_limits<double>::infinity();
  // 1800 steps of 0.1 degree cover half a turn, which is enough because opposite normals measure
  // the same extent.
  for (int k = 0; k < 1800; ++k) {
    const double a = k * 0.1 * std::numbers::pi / 180;
    const geometry::Point n{-std::sin(a), std::cos(a)};
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const geometry::Point& p : points) {
      lo = std::min(lo, dot(n, p));
      hi = std::max(hi, dot(n, p));
    }
    least = std::min(least, hi - lo);
  }
  return least;
}

TEST(MinWidthOrientation, AgainstBoostHullAndADirectionSweep) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coord(-100, 100);
    // Squeezing y to between 5 and 100 percent and then turning the cloud gives long, narrow
    // shapes at arbitrary angles, where a wrong axis shows clearly.
    const double stretch = std::uniform_real_distribution<double>(0.05, 1)(rng);
    const double turn = std::uniform_real_distribution<double>(0, std::numbers::pi)(rng);
    // Gives from 3 to 42 points, so the smallest clouds are single triangles.
    std::vector<geometry::Point> points(3 + seed % 40);
    for (geometry::Point& p : points) {
      const double x = coord(rng);
      const double y = coord(rng) * stretch;
      p = {x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn)};
    }
    SCOPED_TRACE(seed);
    const WidthOrientation o = min_width_orientation(points);
    const reference::Ring hull = reference::convex_hull(points);
    ASSERT_GE(hull.size(), 3u);
    EXPECT_NEAR(o.width, calipers_width(hull), 4e-9);
    const double swept = swept_width(points);
    // The sweep tries only some directions, so its least can exceed the true width but not
    // undercut it. The nearest direction is at most 0.05 degree off, about 0.00087 radian; over a
    // cloud at most 283 across that is about 0.25, within the 0.6 allowed below.
    EXPECT_LE(o.width, swept + 1e-9);
    EXPECT_GE(o.width, swept - 0.002 * 300);
    EXPECT_NEAR(geometry::norm(o.dir), 1.0, 1e-12);
    double lo = std::numeric_limits<double>::infinity(), hi = -lo, across_lo = lo, across_hi = -lo;
    for (const geometry::Point& p : points) {
      // Dot products with the unit direction give positions along it, and cross products give
      // positions across it, so the two extents must reproduce the reported length and width.
      lo = std::min(lo, dot(o.dir, p));
      hi = std::max(hi, dot(o.dir, p));
      across_lo = std::min(across_lo, cross(o.dir, p));
      across_hi = std::max(across_hi, cross(o.dir, p));
    }
    // The hull works on points snapped to a 1e-9 grid.
    EXPECT_NEAR(o.length, hi - lo, 4e-9);
    EXPECT_NEAR(o.width, across_hi - across_lo, 4e-9);
  }
}

}  // namespace
}  // namespace kolvo::exporting
