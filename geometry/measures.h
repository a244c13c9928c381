// Lengths, distances and areas of bare points, segments and vertex rings, the
// one copy every layer measures with. Millimetres, y up: a counter-clockwise
// ring has a positive area. Polygon's own measures also count its arcs.
#pragma once

#include <cmath>
#include <span>

#include "geometry/point.h"

namespace kolvo::geometry {

// std::hypot: the squares never overflow.
inline double norm(Point a) { return std::hypot(a.x, a.y); }
inline double distance(Point a, Point b) { return norm(a - b); }

// Squared distance of p from the segment a-b (from a when a = b), to the end
// where the projection falls beyond it: a back-tracking spike such as (0, 0),
// (10, 0), (5, 0) keeps its tip.
double squared_distance_to_segment(Point p, Point a, Point b);
inline double distance_to_segment(Point p, Point a, Point b) { return std::sqrt(squared_distance_to_segment(p, a, b)); }

// The shoelace area of the ring through `vertices`, every edge taken straight:
// positive counter-clockwise, 0 for fewer than three vertices.
double shoelace_area(std::span<const Point> vertices);

}  // namespace kolvo::geometry
