// The even-odd areas as triangles: what they cover, checked two ways — their
// summed area against the areas of the paths, and at a grid of sample
// points, where each point an odd number of paths go round must lie in
// exactly one triangle and every other point in none (so no triangle
// overlaps another, none spills out and no part is left open).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "ui/canvas/fill_triangles.h"

namespace kolvo::ui::canvas {
namespace fill_triangles_test {

using Path = std::vector<double>;

Path rect(double x0, double y0, double x1, double y1) { return {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0}; }

Path circle(double cx, double cy, double r, int segments) {
  Path p;
  for (int k = 0; k <= segments; ++k) {
    const double a = k * 2 * std::numbers::pi / segments;
    p.push_back(cx + r * std::cos(a));
    p.push_back(cy + r * std::sin(a));
  }
  return p;
}

// The area a closed path bounds (shoelace), whatever way it turns.
double polygon_area(const Path& p) {
  const std::size_t n = p.size() / 2;
  double twice = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    twice += p[2 * i] * p[2 * j + 1] - p[2 * j] * p[2 * i + 1];
  }
  return std::abs(twice) / 2;
}

// Crossing-number parity: whether the path (its points that are numbers)
// goes round the point an odd number of times.
bool goes_round(const Path& path, double x, double y) {
  Path p;
  for (std::size_t i = 0; i + 1 < path.size(); i += 2) {
    if (std::isfinite(path[i]) && std::isfinite(path[i + 1])) p.insert(p.end(), {path[i], path[i + 1]});
  }
  const std::size_t n = p.size() / 2;
  bool inside = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return n >= 3 && inside;
}

double triangle_area(const std::array<float, 2>& a, const std::array<float, 2>& b, const std::array<float, 2>& c) {
  return ((double(b[0]) - a[0]) * (double(c[1]) - a[1]) - (double(c[0]) - a[0]) * (double(b[1]) - a[1])) / 2;
}

bool in_triangle(const std::array<float, 2>& a, const std::array<float, 2>& b, const std::array<float, 2>& c,
                 double x, double y) {
  const std::array<float, 2> p{float(x), float(y)};
  const double d1 = triangle_area(a, b, p), d2 = triangle_area(b, c, p), d3 = triangle_area(c, a, p);
  return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

TEST(OddFillTriangles, CoverTheBoardLessItsPiecesOnceEach) {
  struct Case {
    const char* what;
    std::vector<Path> paths;
    double area;
  };
  const Path board = rect(0, 0, 100, 50);
  const Path ring_out = circle(70, 25, 12, 48), ring_in = circle(70, 25, 8, 48);
  const std::vector<Case> cases = {
      {"a board alone", {board}, 5000},
      {"two pieces inside", {board, rect(10, 10, 20, 30), rect(30, 5, 45, 25)}, 5000 - 200 - 300},
      {"a piece along the board's left edge and one in its corner",
       {board, rect(0, 10, 10, 20), rect(90, 40, 100, 50)}, 5000 - 100 - 100},
      {"a piece as large as the board", {board, rect(0, 0, 100, 50)}, 0},
      {"a piece with a hole, whose inside is board again",
       {board, rect(10, 10, 40, 40), rect(20, 20, 30, 30)}, 5000 - 900 + 100},
      {"a round piece with a round hole",
       {board, ring_out, ring_in}, 5000 - polygon_area(ring_out) + polygon_area(ring_in)},
      {"pieces of no area: a line out and back, one point, two points",
       {board, {10, 10, 20, 10, 10, 10}, {30, 30}, {40, 40, 41, 41}}, 5000},
      {"a piece turning the other way, its closing point left off",
       {board, {10, 10, 10, 20, 20, 20, 20, 10}}, 5000 - 100},
      {"a piece with repeated points and a point that is not a number",
       {board, {10, 10, 20, 10, 20, 10, std::nan(""), 5, 20, 20, 10, 20, 10, 10}}, 5000 - 100},
      {"a bow tie, its edges split where they cross", {{0, 0, 4, 4, 4, 0, 0, 4}}, 8},
      {"two pieces overlapping: the shared part is board again",
       {board, rect(10, 10, 30, 30), rect(20, 20, 40, 40)}, 5000 - 400 - 400 + 2 * 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto triangles = odd_fill_triangles(c.paths);
    ASSERT_TRUE(triangles.has_value());
    ASSERT_EQ(triangles->size() % 3, 0U);
    double area = 0;
    for (std::size_t i = 0; i < triangles->size(); i += 3) {
      area += std::abs(triangle_area((*triangles)[i], (*triangles)[i + 1], (*triangles)[i + 2]));
    }
    EXPECT_NEAR(area, c.area, 1e-3);
    // Sample points off every edge (the steps are not round numbers).
    int wrong = 0;
    for (double y = -1.327; y < 52; y += 0.7311) {
      for (double x = -1.713; x < 102; x += 0.9173) {
        bool odd = false;
        for (const Path& p : c.paths) odd = odd != goes_round(p, x, y);
        int covering = 0;
        for (std::size_t i = 0; i < triangles->size(); i += 3) {
          covering += in_triangle((*triangles)[i], (*triangles)[i + 1], (*triangles)[i + 2], x, y) ? 1 : 0;
        }
        if (covering != (odd ? 1 : 0)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(OddFillTriangles, NothingToFillGivesNoTriangles) {
  for (const std::vector<Path>& paths : std::vector<std::vector<Path>>{
           {}, {{}}, {{1, 1, 2, 2}}, {{0, 0, 1, 1, 2, 2}}, {{std::nan(""), 0, 1, 0, 1, 1}}}) {
    const auto triangles = odd_fill_triangles(paths);
    ASSERT_TRUE(triangles.has_value());
    double area = 0;
    for (std::size_t i = 0; i + 2 < triangles->size(); i += 3) {
      area += std::abs(triangle_area((*triangles)[i], (*triangles)[i + 1], (*triangles)[i + 2]));
    }
    EXPECT_EQ(area, 0);
  }
}

TEST(OddFillTriangles, CoordinatesBeyondTheTessellatorsRangeAreRefused) {
  // The caller then draws the area through the stencil.
  EXPECT_FALSE(odd_fill_triangles(std::vector<Path>{rect(0, 0, 1e200, 1)}).has_value());
  EXPECT_FALSE(odd_fill_triangles(std::vector<Path>{rect(0, 0, 1e39, 1)}).has_value());  // beyond a float
}

}  // namespace fill_triangles_test
}  // namespace kolvo::ui::canvas
