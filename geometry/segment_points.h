// Whether points lie on a straight segment, to 1e-4 mm: how a marked stretch
// of an outline claims the edges it covers.
#pragma once

#include "geometry/point.h"

namespace kolvo::geometry {

inline constexpr double kOnSegmentReach = 1e-4;

// True when p and q both lie within 1e-4 of the segment a-b (its ends
// included; a zero-length segment is its single point). NaN is never on it.
bool segment_holds_points(Point a, Point b, Point p, Point q);

}  // namespace kolvo::geometry
