// Rectangular tabs grown out of a straight edge (notches with a negative
// depth): the primitive under finger joints, tab rows and ring panels.
// Millimetres, y up, outlines counter-clockwise, so a positive depth grows
// outward (right of the edge). Positions run from the edge's first vertex.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"

namespace kolvo::product {

// Taken as given: nothing sorts, clips or checks a list of them.
struct TabInterval {
  double start = 0.0;
  double end = 0.0;
  friend bool operator==(const TabInterval&, const TabInterval&) = default;
};

// Appends `p` unless the list's last point lies within 1e-9 mm of it.
void push_distinct_point(std::vector<geometry::Point>& points, geometry::Point p);

// Each interval, in the order given, raised `depth` right of the edge. Fails
// with "tabbing an arc edge is not supported", "no edge {} in an outline of {} vertices",
// "edge {} is only {} mm long: too short to carry tabs" (under 1e-9 mm; an
// empty list still gives the outline back), or the polygon constructor's refusal.
Result<geometry::Polygon> grow_edge_tabs(const geometry::Polygon& outline, std::size_t edge,
                                         std::span<const TabInterval> intervals, double depth);

}  // namespace kolvo::product
