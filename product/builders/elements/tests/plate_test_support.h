// Fixtures of the plate tests: a product text with a regular ring of walls,
// and checks that an outline is a sound closed ring (finite, counter-
// clockwise, its arcs true to their centres) and that it maps onto itself
// under a turn of the ring.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "geometry/polygon.h"
#include "product/builders/elements/ring_walk.h"

namespace kolvo::product::test {

// A ring of `sides` walls `apothem` from the centre, with `rest` after it.
inline std::string ring_product(std::uint32_t sides, double apothem, const std::string& rest = "",
                                const std::string& wall_sides = "[]") {
  return "[walls]\nplan = { regular = { sides = " + std::to_string(sides) + ", apothem = " + std::to_string(apothem) +
         " } }\nheight = 80\ncorner = { finger = { count = 3 } }\nsides = " + wall_sides + "\n" + rest;
}

inline std::size_t arc_count(const geometry::Polygon& polygon) {
  std::size_t count = 0;
  for (const geometry::EdgeArc& arc : polygon.edge_arcs()) count += arc.is_arc() ? 1 : 0;
  return count;
}

// Closed, counter-clockwise, finite, every edge longer than 1e-9 and every
// arc's ends equally far from its centre.
inline void expect_sound_ring(const geometry::Polygon& polygon, const std::string& where) {
  const auto& v = polygon.vertices();
  const auto& arcs = polygon.edge_arcs();
  ASSERT_GE(v.size(), 3u) << where;
  EXPECT_GT(polygon.signed_area(), 0.0) << where;
  EXPECT_TRUE(std::isfinite(polygon.signed_area())) << where;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const geometry::Point a = v[i];
    const geometry::Point b = v[(i + 1) % v.size()];
    EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y)) << where << " vertex " << i;
    EXPECT_GT(std::hypot(b.x - a.x, b.y - a.y), 1e-9) << where << " edge " << i;
    if (i < arcs.size() && arcs[i].is_arc()) {
      const geometry::Point c = arcs[i].centre;
      EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y)) << where << " centre " << i;
      EXPECT_NEAR(std::hypot(a.x - c.x, a.y - c.y), std::hypot(b.x - c.x, b.y - c.y), 1e-9) << where << " arc " << i;
    }
  }
}

// Every vertex and arc centre turned by 360/n degrees about the origin lands
// on a vertex (or arc centre) of the same ring, and the area is the turned one's.
inline void expect_turn_symmetric(const geometry::Polygon& polygon, std::uint32_t n, const std::string& where) {
  const double angle = 2.0 * std::numbers::pi / n;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  auto turned = [&](geometry::Point p) { return geometry::Point{p.x * c - p.y * s, p.x * s + p.y * c}; };
  auto near_any = [&](geometry::Point p, bool centres) {
    const auto& v = polygon.vertices();
    const auto& arcs = polygon.edge_arcs();
    for (std::size_t i = 0; i < v.size(); ++i) {
      const geometry::Point q = centres ? arcs[i].centre : v[i];
      if (centres && !arcs[i].is_arc()) continue;
      if (std::hypot(p.x - q.x, p.y - q.y) < 1e-7) return true;
    }
    return false;
  };
  const auto& v = polygon.vertices();
  const auto& arcs = polygon.edge_arcs();
  for (std::size_t i = 0; i < v.size(); ++i) {
    EXPECT_TRUE(near_any(turned(v[i]), false)) << where << " vertex " << i;
    if (i < arcs.size() && arcs[i].is_arc()) {
      EXPECT_TRUE(near_any(turned(arcs[i].centre), true)) << where << " centre " << i;
    }
  }
}

// The width across the slot out of side `side` of a ring opening: the spread
// along the side of the vertices beyond the side line.
inline double slot_width(const geometry::Polygon& opening, std::uint32_t sides, std::uint32_t side, double flats) {
  const RingSideFrame frame = ring_side_frame(sides, side, flats);
  double low = 1e300, high = -1e300;
  for (geometry::Point p : opening.vertices()) {
    if (geometry::dot(p, frame.normal) - flats <= 1e-6) continue;
    low = std::min(low, geometry::dot(p, frame.travel));
    high = std::max(high, geometry::dot(p, frame.travel));
  }
  return high - low;
}

inline bool has_vertex(const geometry::Polygon& polygon, geometry::Point p, double tolerance = 1e-9) {
  for (geometry::Point q : polygon.vertices()) {
    if (std::hypot(p.x - q.x, p.y - q.y) < tolerance) return true;
  }
  return false;
}

}  // namespace kolvo::product::test
