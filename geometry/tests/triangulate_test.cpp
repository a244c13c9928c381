#include "geometry/triangulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace kolvo::geometry {
namespace {

using Ring = std::vector<Point>;

double area(const Triangle& t) {
  return ((t.b.x - t.a.x) * (t.c.y - t.a.y) - (t.b.y - t.a.y) * (t.c.x - t.a.x)) / 2;
}

double ring_area(const Ring& r) {
  double s = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const Point a = r[i], b = r[(i + 1) % r.size()];
    s += a.x * b.y - a.y * b.x;
  }
  return s / 2;
}

double total_area(const std::vector<Triangle>& ts) {
  double s = 0;
  for (const Triangle& t : ts) s += area(t);
  return s;
}

Ring square(double x, double y, double side) { return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}; }

Ring regular(double cx, double cy, double r, int n, double phase = 0) {
  Ring ring;
  for (int i = 0; i < n; ++i) {
    const double a = phase + 2 * std::numbers::pi * i / n;
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return ring;
}

TEST(Triangulate, UnitSquareGivesTwoEarsInOrder) {
  const auto ts = triangulate(square(0, 0, 1), {});
  const std::vector<Triangle> expected = {{{0, 1}, {0, 0}, {1, 0}}, {{1, 0}, {1, 1}, {0, 1}}};
  EXPECT_EQ(ts, expected);
}

TEST(Triangulate, DegenerateInputsGiveNothing) {
  Ring cw = square(0, 0, 1);
  std::reverse(cw.begin(), cw.end());
  EXPECT_TRUE(triangulate(cw, {}).empty());
  EXPECT_TRUE(triangulate({}, {square(0, 0, 1)}).empty());
  EXPECT_TRUE(triangulate({{0, 0}, {1, 0}}, {}).empty());
  // duplicates and collinear points are cleaned up when they stall the clipping
  const auto ts = triangulate({{0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, {});
  EXPECT_NEAR(total_area(ts), 4, 1e-12);
}

TEST(Triangulate, HolesAreBridgedAndSubtracted) {
  struct Case {
    const char* name;
    std::vector<Ring> holes;
    double area;
    std::size_t triangles;
  };
  Ring cw_hole = square(4, 4, 2);
  std::reverse(cw_hole.begin(), cw_hole.end());
  const std::vector<Case> cases = {
      {"counter-clockwise hole", {square(4, 4, 2)}, 96, 8},
      {"clockwise hole", {cw_hole}, 96, 8},
      {"hole right of the outer ring is left out", {square(20, 4, 2)}, 100, 2},
      {"two-point hole ignored", {{{5, 5}, {6, 6}}}, 100, 2},
      {"two holes side by side", {square(1, 4, 2), square(6, 4, 2)}, 92, 14},
      {"holes in one column", {square(4, 1, 2), square(4, 4, 2), square(4, 7, 2)}, 88, 20},
  };
  for (const Case& c : cases) {
    const auto ts = triangulate(square(0, 0, 10), c.holes);
    EXPECT_EQ(ts.size(), c.triangles) << c.name;
    EXPECT_NEAR(total_area(ts), c.area, 1e-5) << c.name;
    for (const Triangle& t : ts) EXPECT_GE(area(t), -1e-12) << c.name;
  }
}

TEST(Triangulate, AreasSumToTheFaceOnLargeRandomFaces) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> radius(80, 100), jitter(-1, 1);
  for (int round = 0; round < 20; ++round) {
    // a star-shaped outline of 300 vertices and a lattice of small holes
    Ring outer;
    for (int i = 0; i < 300; ++i) {
      const double a = 2 * std::numbers::pi * i / 300, r = radius(rng);
      outer.push_back({r * std::cos(a), r * std::sin(a)});
    }
    std::vector<Ring> holes;
    double expected = ring_area(outer);
    for (int gx = -3; gx <= 3; ++gx) {
      for (int gy = -3; gy <= 3; ++gy) {
        const Ring hole = regular(gx * 15 + jitter(rng), gy * 15 + jitter(rng), 4, 6 + (gx + gy + 6) % 5, jitter(rng));
        expected -= ring_area(hole);
        holes.push_back(hole);
      }
    }
    std::size_t vertices = outer.size();
    for (const Ring& h : holes) vertices += h.size() + 2;
    const auto ts = triangulate(outer, holes);
    EXPECT_EQ(ts.size(), vertices - 2) << "round " << round;
    EXPECT_NEAR(total_area(ts), expected, 1e-6 * expected) << "round " << round;
    for (const Triangle& t : ts) ASSERT_GE(area(t), -1e-9) << "round " << round;
  }
}

}  // namespace
}  // namespace kolvo::geometry
