// The clip engine against Boost.Geometry on seeded random polygons: areas of all
// four operations under every fill rule Boost's valid polygons can express, and
// |A ∪ B| + |A ∩ B| = |A| + |B|. Arcs are flattened finely for the reference.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "geometry/tests/clip_checks.h"

namespace kolvo::geometry {
namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, true>;  // counter-clockwise, closed
using BMulti = bg::model::multi_polygon<BPolygon>;
using namespace testing;

constexpr double kPi = 3.14159265358979323846;

BPolygon to_boost(const Polygon& p) {
  BPolygon out;
  for (const Point& v : flatten(p, 0.002)) out.outer().push_back(BPoint(v.x, v.y));
  out.outer().push_back(out.outer().front());
  bg::correct(out);
  return out;
}

// A star-shaped (simple, spiky) ring about c; `grid` > 0 rounds the vertices to
// multiples of it, which makes shared, collinear and horizontal edges common.
Polygon star(std::mt19937_64& rng, Point c, double radius, int n, double grid) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> angles(n);
  for (double& a : angles) a = unit(rng) * 2 * kPi;
  std::sort(angles.begin(), angles.end());
  std::vector<Point> v;
  for (double a : angles) {
    double r = radius * (0.2 + 0.8 * unit(rng));
    Point p{c.x + r * std::cos(a), c.y + r * std::sin(a)};
    if (grid > 0) p = {std::round(p.x / grid) * grid, std::round(p.y / grid) * grid};
    if (!v.empty() && v.back() == p) continue;
    v.push_back(p);
  }
  if (v.size() < 3) v = {{c.x, c.y}, {c.x + 1, c.y}, {c.x, c.y + 1}};
  return ring(v);
}

Polygon random_operand(std::mt19937_64& rng, int kind) {
  std::uniform_real_distribution<double> pos(-3.0, 3.0);
  std::uniform_int_distribution<int> count(3, 24);
  for (;;) {
    Polygon p = kind == 0   ? star(rng, {pos(rng), pos(rng)}, 6, count(rng), 0)
                : kind == 1 ? star(rng, {std::round(pos(rng)), std::round(pos(rng))}, 6, count(rng), 1.0)
                            : circle(std::round(pos(rng) * 4) / 4, std::round(pos(rng) * 4) / 4,
                                     1 + std::round(std::fabs(pos(rng)) * 4) / 4);
    if (std::fabs(p.signed_area()) < 1e-6) continue;
    if (p.signed_area() < 0) p = p.reversed();  // few, rounded vertices can turn a star clockwise
    if (kind == 2 || bg::is_valid(to_boost(p))) return p;
  }
}

double boost_area(const BPolygon& a, const BPolygon& b, ClipOp op) {
  BMulti out;
  switch (op) {
    case ClipOp::Union:
      bg::union_(a, b, out);
      break;
    case ClipOp::Intersection:
      bg::intersection(a, b, out);
      break;
    case ClipOp::Difference:
      bg::difference(a, b, out);
      break;
    case ClipOp::Xor:
      bg::sym_difference(a, b, out);
      break;
  }
  return bg::area(out);
}

TEST(ClipDifferential, AgreesWithBoostGeometryOnSeededRandomPairs) {
  constexpr int kCases = 1000;
  int failures = 0;
  for (int seed = 0; seed < kCases && failures < 10; ++seed) {
    std::mt19937_64 rng(seed);
    const int kind_a = seed % 3;
    const int kind_b = (seed / 3) % 3;
    Polygon a = random_operand(rng, kind_a);
    Polygon b = random_operand(rng, kind_b);
    const FillRule fill = static_cast<FillRule>(seed % 4);
    // Negative fills take clockwise rings; EvenOdd and NonZero either orientation.
    Polygon ia = fill == FillRule::Negative ? a.reversed() : a;
    Polygon ib = fill == FillRule::Negative ? b.reversed() : b;
    const BPolygon ba = to_boost(a);
    const BPolygon bb = to_boost(b);
    const double scale = std::fabs(a.signed_area()) + std::fabs(b.signed_area());
    // Boost 1.74 rescales overlay input to integers, so its own crossings are
    // off by about 1e-7 relative; the flattened circles lose about 1e-6.
    const double tol = (kind_a == 2 || kind_b == 2 ? 2e-5 : 1e-6) * std::fmax(1.0, scale);
    double areas[4];
    for (ClipOp op : {ClipOp::Union, ClipOp::Intersection, ClipOp::Difference, ClipOp::Xor}) {
      ClipRun r = clip({ia}, {ib}, op, fill);
      const std::string what = "seed " + std::to_string(seed) + " op " + std::to_string(static_cast<int>(op)) +
                               " fill " + std::to_string(static_cast<int>(fill));
      expect_valid(r.result, r.succeeded, what);
      areas[static_cast<int>(op)] = area(r.result);
      const double expected = boost_area(ba, bb, op);
      EXPECT_NEAR(areas[static_cast<int>(op)], expected, tol) << what;
      if (std::fabs(areas[static_cast<int>(op)] - expected) > tol || ::testing::Test::HasFailure()) ++failures;
    }
    const double u = areas[static_cast<int>(ClipOp::Union)];
    const double i = areas[static_cast<int>(ClipOp::Intersection)];
    EXPECT_NEAR(u + i, std::fabs(ia.signed_area()) + std::fabs(ib.signed_area()), 1e-9 * std::fmax(1.0, scale))
        << "seed " << seed;
    EXPECT_NEAR(areas[static_cast<int>(ClipOp::Xor)], u - i, 1e-9 * std::fmax(1.0, scale)) << "seed " << seed;
  }
}

// Subjects with a hole: the outer star's radius never drops below 1.2, the
// hole's never exceeds 1.0, so Boost sees a valid polygon with an inner ring.
TEST(ClipDifferential, SubjectsWithHolesAgreeWithBoostGeometry) {
  for (int seed = 0; seed < 300; ++seed) {
    std::mt19937_64 rng(10000 + seed);
    std::uniform_real_distribution<double> pos(-3.0, 3.0);
    std::uniform_int_distribution<int> count(3, 16);
    const Point c{pos(rng), pos(rng)};
    Polygon outer = star(rng, c, 6, count(rng) + 3, 0);
    if (outer.signed_area() < 0) outer = outer.reversed();
    Polygon hole = star(rng, c, 1.0, count(rng), 0);
    if (hole.signed_area() > 0) hole = hole.reversed();
    Polygon other = random_operand(rng, seed % 3);
    BPolygon ba = to_boost(outer);
    BPolygon bh = to_boost(hole);
    ba.inners().push_back(bh.outer());
    bg::correct(ba);
    if (!bg::is_valid(ba)) continue;
    const BPolygon bb = to_boost(other);
    const double scale = std::fabs(outer.signed_area()) + std::fabs(other.signed_area());
    const double tol = (seed % 3 == 2 ? 2e-5 : 1e-6) * std::fmax(1.0, scale);
    for (ClipOp op : {ClipOp::Union, ClipOp::Intersection, ClipOp::Difference, ClipOp::Xor}) {
      ClipRun r = clip({outer, hole}, {other}, op);
      const std::string what = "seed " + std::to_string(seed) + " op " + std::to_string(static_cast<int>(op));
      expect_valid(r.result, r.succeeded, what);
      EXPECT_NEAR(area(r.result), boost_area(ba, bb, op), tol) << what;
    }
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace kolvo::geometry
