// The relief circles of contours: the worked cases (rectangles as outline and
// hole, bisector and along-edge reliefs, an L, the 130.76° limit, keep points,
// arcs), every circle through its corner, and a contour run either way giving
// the same circles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "product/builders/patterns/relief/contour_relief.h"

namespace kolvo::product {
namespace relief_circles_test {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;

constexpr double r = 1.5;

Polygon ring(std::vector<Point> points) { return *Polygon::create(std::move(points)); }

std::vector<Point> centres(const std::vector<Polygon>& circles) {
  std::vector<Point> out;
  for (const Polygon& c : circles) {
    const geometry::Rect& b = c.bounds();
    EXPECT_NEAR(b.max_x - b.min_x, 2 * r, 1e-9);
    out.push_back({(b.min_x + b.max_x) / 2, (b.min_y + b.max_y) / 2});
  }
  return out;
}

void expect_centres(const std::vector<Point>& got, const std::vector<Point>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " " << i;
  }
}

std::vector<Point> circles_of(const Polygon& contour, bool hole, std::vector<Point> keep = {}, double radius = r) {
  auto circles = relief_circles(contour, hole, radius, keep);
  EXPECT_TRUE(circles);
  return circles ? centres(*circles) : std::vector<Point>{};
}

TEST(ReliefCircles, RectanglesAsOutlineAndAsHole) {
  const Polygon box = ring({{0, 0}, {40, 0}, {40, 20}, {0, 20}});
  EXPECT_TRUE(circles_of(box, false).empty());
  const double d = r / std::sqrt(2.0);
  expect_centres(circles_of(box, true), {{d, d}, {40 - d, d}, {40 - d, 20 - d}, {d, 20 - d}}, "hole");
  // Sides of 3 and 40: 3 is below 2.2 r cos 45° (2.33), 40 reaches 2.2 r, so
  // each corner's relief runs r along the long side.
  const Polygon slot = ring({{0, 0}, {40, 0}, {40, 2}, {0, 2}});
  expect_centres(circles_of(slot, true), {{r, 0}, {40 - r, 0}, {40 - r, 2}, {r, 2}}, "slot");
}

TEST(ReliefCircles, TheReflexCornerOfAnL) {
  const Polygon ell = ring({{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}});
  const double d = r / std::sqrt(2.0);
  // The reflex corner (10, 10): its waste lies up and to the right.
  expect_centres(circles_of(ell, false), {{10 + d, 10 + d}}, "L");
}

TEST(ReliefCircles, CornerAnglesKeepPointsAndArcs) {
  // A wedge hole whose corner at the origin has the given angle, the other
  // corners far away and blunt.
  auto wedge = [](double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return ring({{50 * std::cos(a), 50 * std::sin(a)}, {0, 0}, {50, 0}, {60, 60}});
  };
  auto at_origin = [](const std::vector<Point>& cs) {
    return std::count_if(cs.begin(), cs.end(), [](Point c) { return std::hypot(c.x, c.y) < r + 1e-9; });
  };
  EXPECT_EQ(at_origin(circles_of(wedge(135), true)), 0);
  EXPECT_EQ(at_origin(circles_of(wedge(120), true)), 1);
  // A keep point within 1e-6 of the corner: no relief.
  EXPECT_TRUE(circles_of(ring({{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}}), false,
                         {{10, 10 + 0.5e-6}})
                  .empty());

  // A circle of four quarter arcs, radius 10 and 1: only the tighter one is
  // relieved, once per arc, r from each arc's middle towards its centre.
  const Polygon wide = *Polygon::circle(0, 0, 10);
  EXPECT_TRUE(circles_of(wide, true).empty());
  const Polygon tight = *Polygon::circle(0, 0, 1);
  const std::vector<Point> arcs = circles_of(tight, true, {{1, 0}, {0, 1}});  // keep points leave arcs alone
  ASSERT_EQ(arcs.size(), 4u);
  for (const Point c : arcs) EXPECT_NEAR(std::hypot(c.x, c.y), r - 1, 1e-9);

  // A corner next to an arc side takes no corner relief: a slot with one
  // rounded end relieves only the two square corners.
  const Polygon rounded = *Polygon::with_arcs({{0, 0}, {40, 0}, {40, 20}, {0, 20}},
                                              {EdgeArc::straight(), EdgeArc::arc({40, 10}, false),
                                               EdgeArc::straight(), EdgeArc::straight()});
  EXPECT_EQ(circles_of(rounded, true).size(), 2u);
}

TEST(ReliefCircles, NothingForDegenerateContoursOrNoRadius) {
  EXPECT_TRUE(circles_of(ring({{0, 0}, {10, 0}}), true).empty());
  EXPECT_TRUE(circles_of(ring({{0, 0}, {10, 0}, {20, 0}}), true).empty());
  EXPECT_TRUE(circles_of(ring({{0, 0}, {40, 0}, {40, 20}, {0, 20}}), true, {}, 0).empty());
  EXPECT_TRUE(circles_of(ring({{0, 0}, {40, 0}, {40, 20}, {0, 20}}), true, {}, std::nan("")).empty());
}

TEST(ReliefCircles, EitherWayRoundGivesTheSameCircles) {
  const std::vector<std::vector<Point>> contours = {
      {{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}},
      {{0, 0}, {40, 0}, {40, 2}, {0, 2}},
      {{0, 0}, {25, 0}, {25, 25}, {12, 8}, {0, 25}},
  };
  for (const auto& points : contours)
    for (const bool hole : {false, true}) {
      std::vector<Point> back(points.rbegin(), points.rend());
      std::vector<Point> a = circles_of(ring(points), hole), b = circles_of(ring(back), hole);
      auto less = [](Point p, Point q) { return p.x < q.x || (p.x == q.x && p.y < q.y); };
      std::sort(a.begin(), a.end(), less);
      std::sort(b.begin(), b.end(), less);
      expect_centres(a, b, hole ? "hole" : "outline");
      // Every circle passes through a vertex of the contour.
      for (const Point c : a)
        EXPECT_TRUE(std::any_of(points.begin(), points.end(),
                                [&](Point v) { return std::fabs(std::hypot(v.x - c.x, v.y - c.y) - r) < 1e-9; }));
    }
}

}  // namespace
}  // namespace kolvo::product
