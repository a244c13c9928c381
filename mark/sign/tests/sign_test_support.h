// Fixtures of the sign tests: bounds of ring lists, the even-odd dark area of
// a ring list, and the distance of points to a ring list's edges.
#pragma once

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "geometry/clipper.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "geometry/rect.h"

namespace kolvo::mark::test {

inline geometry::Rect bounds_of(const std::vector<geometry::Polygon>& rings) {
  geometry::Rect box{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const geometry::Polygon& ring : rings) {
    const geometry::Rect& b = ring.bounds();
    box.min_x = std::min(box.min_x, b.min_x);
    box.min_y = std::min(box.min_y, b.min_y);
    box.max_x = std::max(box.max_x, b.max_x);
    box.max_y = std::max(box.max_y, b.max_y);
  }
  return box;
}

// The rings read under the even-odd rule, as a clean region.
inline geometry::PolygonSet even_odd_area(const std::vector<geometry::Polygon>& rings) {
  geometry::Clipper clipper;
  clipper.add_paths(rings, geometry::PathRole::Subject);
  return clipper.execute(geometry::ClipOp::Union, geometry::FillRule::EvenOdd);
}

// What is left of `part` outside `whole` (both clean regions).
inline double area_outside(const std::vector<geometry::Polygon>& part, const std::vector<geometry::Polygon>& whole) {
  geometry::Clipper clipper;
  clipper.add_paths(part, geometry::PathRole::Subject);
  clipper.add_paths(whole, geometry::PathRole::Clip);
  return geometry::polygons_area(clipper.execute(geometry::ClipOp::Difference, geometry::FillRule::NonZero).polygons());
}

inline void expect_box(const geometry::Rect& box, double x0, double y0, double x1, double y1, double tol = 1e-6) {
  EXPECT_NEAR(box.min_x, x0, tol);
  EXPECT_NEAR(box.min_y, y0, tol);
  EXPECT_NEAR(box.max_x, x1, tol);
  EXPECT_NEAR(box.max_y, y1, tol);
}

inline double area_of(const std::vector<geometry::Polygon>& rings) { return geometry::polygons_area(rings); }

}  // namespace kolvo::mark::test

#include "geometry/offset_check.h"

namespace kolvo::mark::test {

// The largest distance from a vertex of `grooves` to the nearest edge of the rings.
inline double farthest_from_edges(const std::vector<geometry::Polygon>& grooves,
                                  const std::vector<geometry::Polygon>& rings) {
  const geometry::PolygonSet edges(rings);
  double farthest = 0.0;
  for (const geometry::Polygon& groove : grooves) {
    for (const geometry::Point p : groove.vertices()) {
      farthest = std::max(farthest, geometry::distance_to_boundary(edges, p));
    }
  }
  return farthest;
}

}  // namespace kolvo::mark::test
