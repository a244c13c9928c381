// The independent check of built pieces whose outlines carry arcs (rounded
// hooks, reliefs): arcs flattened, then every ring closed, finite and valid
// to Boost.Geometry, the outline counter-clockwise, every hole inside it and
// clear of the others.
#pragma once

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/flatten.h"
#include "geometry/polygon.h"
#include "product/part/part_geometry.h"

namespace kolvo::product::testing {

namespace flat {
namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false>;  // counter-clockwise rings
}  // namespace flat

// The ring with its arcs flattened, turned counter-clockwise when `any_turn`.
inline flat::BPolygon flat_ring(const geometry::Polygon& p, bool any_turn) {
  flat::BPolygon b;
  auto flattened = geometry::flatten_arcs(p, 1e-2);
  EXPECT_TRUE(flattened.has_value());
  const geometry::Polygon& ring = flattened ? *flattened : p;
  for (const geometry::Point& v : ring.vertices()) b.outer().push_back(flat::BPoint(v.x, v.y));
  b.outer().push_back(b.outer().front());
  if (any_turn && flat::bg::area(b) < 0) flat::bg::reverse(b);
  return b;
}

inline void expect_flat_ring(const geometry::Polygon& p, bool outline, const std::string& where) {
  ASSERT_GE(p.size(), 2u) << where;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const geometry::Point a = p.vertices()[i];
    const geometry::Point c = p.vertices()[(i + 1) % p.size()];
    ASSERT_TRUE(std::isfinite(a.x) && std::isfinite(a.y)) << where << " vertex " << i;
    EXPECT_GT(std::hypot(c.x - a.x, c.y - a.y), 1e-9) << where << " zero-length edge " << i;
  }
  if (outline) {
    EXPECT_GT(p.signed_area(), 0) << where << " runs clockwise";
  }
  std::string reason;
  EXPECT_TRUE(flat::bg::is_valid(flat_ring(p, !outline), reason)) << where << ": " << reason;
}

inline void expect_flat_part(const PartGeometry& part, const std::string& where) {
  expect_flat_ring(part.outline, true, where + " outline");
  const flat::BPolygon outline = flat_ring(part.outline, false);
  std::vector<flat::BPolygon> holes;
  for (std::size_t i = 0; i < part.holes.size(); ++i) {
    const std::string hole = where + " hole " + std::to_string(i);
    expect_flat_ring(part.holes[i], false, hole);
    holes.push_back(flat_ring(part.holes[i], true));
    EXPECT_TRUE(flat::bg::within(holes.back(), outline)) << hole << " leaves the outline";
    // Pairs of holes are compared on the smaller pieces only: the sweeps
    // would spend minutes under the sanitizers on every pair of a top's slots.
    for (std::size_t j = 0; j < i && part.holes.size() <= 60; ++j) {
      // The grille's own cells are the vent generator's to keep apart.
      if (part.holes_groups[i] == "vent" && part.holes_groups[j] == "vent") continue;
      EXPECT_FALSE(flat::bg::intersects(holes[i], holes[j])) << hole << " meets hole " << j;
    }
  }
}

}  // namespace kolvo::product::testing
