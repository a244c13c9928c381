// Rectangular tabs grown out of one straight edge of an outline, or notches
// cut into it with a negative depth: the lowest joinery primitive, under the
// finger joints, the tab rows and the ring panels.
//
// Conventions: millimetres, y up; outlines run counter-clockwise, so the right
// of an edge's direction is outside the part and a positive depth grows the
// tab outwards. Positions along an edge are measured from its first vertex.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"

namespace kolvo::product {

// A stretch of an edge, mm from the edge's first vertex. Taken as given:
// nothing sorts, clips or checks a list of them.
struct TabInterval {
  double start = 0.0;
  double end = 0.0;
  friend bool operator==(const TabInterval&, const TabInterval&) = default;
};

// Appends `p` unless the list's last point lies within 1e-9 mm of it.
void push_distinct_point(std::vector<geometry::Point>& points, geometry::Point p);

// The outline with edge `edge` replaced by a stepped path: each interval, in
// the order given, is raised `depth` to the right of the edge. The input is
// never changed. Fails with "tabbing an arc edge is not supported", "no edge
// {} in an outline of {} vertices", "edge {} is only {} mm long: too short to
// carry tabs" (an edge under 1e-9 mm has no direction; an empty interval list
// still gives the outline back), or the polygon constructor's refusal.
Result<geometry::Polygon> grow_edge_tabs(const geometry::Polygon& outline, std::size_t edge,
                                         std::span<const TabInterval> intervals, double depth);

}  // namespace kolvo::product
