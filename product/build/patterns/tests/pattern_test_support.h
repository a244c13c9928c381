// Independent checks of pattern results for the tests: distances measured by
// Boost.Geometry on finely flattened rings, not by our own clip engine.
#pragma once

#include <gtest/gtest.h>

#include <boost/geometry.hpp>  // NOLINT
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/flatten.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"

namespace kolvo::product::testing_support {

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
using BgPolygon = bg::model::polygon<BgPoint, false>;  // counter-clockwise, as ours

// Arcs become chords of length `chord`, which stray at most chord² / (8 r)
// inside an arc: 1.25e-5 at r = 1 for the default.
inline BgPolygon to_boost(const geometry::Polygon& polygon, double chord = 0.01) {
  auto flat = geometry::flatten_arcs(polygon, chord);
  EXPECT_TRUE(flat.has_value());
  const geometry::Polygon& ring = flat ? *flat : polygon;
  BgPolygon out;
  for (const auto& p : ring.vertices()) out.outer().push_back(BgPoint(p.x, p.y));
  if (!ring.vertices().empty()) out.outer().push_back(BgPoint(ring.vertices()[0].x, ring.vertices()[0].y));
  bg::correct(out);
  return out;
}

inline BgPolygon to_boost(const geometry::Rect& r) {
  BgPolygon out;
  out.outer() = {BgPoint(r.min_x, r.min_y), BgPoint(r.max_x, r.min_y), BgPoint(r.max_x, r.max_y),
                 BgPoint(r.min_x, r.max_y), BgPoint(r.min_x, r.min_y)};
  bg::correct(out);
  return out;
}

// Arcs become chords that stray at most `sagitta` from the true curve (inside
// a convex arc, outside a concave one), so long arcs of large radius take few
// points.
inline BgPolygon to_boost_within(const geometry::Polygon& polygon, double sagitta) {
  BgPolygon out;
  const auto& v = polygon.vertices();
  const auto& arcs = polygon.edge_arcs();
  for (std::size_t i = 0; i < v.size(); ++i) {
    out.outer().push_back(BgPoint(v[i].x, v[i].y));
    if (arcs.empty() || !arcs[i].is_arc()) continue;
    const geometry::Point c = arcs[i].centre, p = v[i], q = v[(i + 1) % v.size()];
    const double r = std::hypot(p.x - c.x, p.y - c.y);
    const double a0 = std::atan2(p.y - c.y, p.x - c.x);
    const double sweep = geometry::arc_sweep(a0, std::atan2(q.y - c.y, q.x - c.x), arcs[i].clockwise);
    const double step = 2 * std::acos(std::max(-1.0, 1 - sagitta / r));
    const int n = static_cast<int>(std::clamp(std::ceil(std::fabs(sweep) / step), 1.0, 100000.0));
    for (int k = 1; k < n; ++k) {
      const double a = a0 + sweep * k / n;
      out.outer().push_back(BgPoint(c.x + r * std::cos(a), c.y + r * std::sin(a)));
    }
  }
  if (!v.empty()) out.outer().push_back(BgPoint(v[0].x, v[0].y));
  bg::correct(out);
  return out;
}

// Every pair of shapes, and every shape and keep-out, at least `least` apart.
// A chord of 0 flattens each arc to within 5e-4 of its curve instead, and then
// allows 1e-3 less than `least` for the two rings' chords.
inline ::testing::AssertionResult keep_apart(const std::vector<geometry::Polygon>& shapes,
                                             const std::vector<geometry::Rect>& keep_outs, double least,
                                             double chord = 0.01) {
  if (chord <= 0) least -= 1e-3;
  std::vector<BgPolygon> rings;
  for (const auto& s : shapes) {
    rings.push_back(chord > 0 ? to_boost(s, chord) : to_boost_within(s, 5e-4));
  }
  std::vector<bg::model::box<BgPoint>> boxes;
  for (const auto& r : rings) boxes.push_back(bg::return_envelope<bg::model::box<BgPoint>>(r));
  for (std::size_t i = 0; i < rings.size(); ++i) {
    for (std::size_t j = i + 1; j < rings.size(); ++j) {
      if (bg::distance(boxes[i], boxes[j]) >= least) continue;
      const double d = bg::distance(rings[i], rings[j]);
      if (d < least) {
        return ::testing::AssertionFailure() << "shapes " << i << " and " << j << " are " << d << " apart";
      }
    }
    for (std::size_t k = 0; k < keep_outs.size(); ++k) {
      const double d = bg::distance(rings[i], to_boost(keep_outs[k]));
      if (d < least) {
        return ::testing::AssertionFailure() << "shape " << i << " is " << d << " from keep-out " << k;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Every shape within the rectangle (to 1e-9).
inline ::testing::AssertionResult all_inside(const std::vector<geometry::Polygon>& shapes, const geometry::Rect& r) {
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const geometry::Rect& b = shapes[i].bounds();
    if (b.min_x < r.min_x - 1e-9 || b.min_y < r.min_y - 1e-9 || b.max_x > r.max_x + 1e-9 ||
        b.max_y > r.max_y + 1e-9) {
      return ::testing::AssertionFailure() << "shape " << i << " leaves the rectangle";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kolvo::product::testing_support
