// The convex hull of a point list: Andrew's monotone chain over points snapped
// to a 1e-9 mm grid, turns of at most 1e-12 counting as straight; the one hull
// the layers above the nest share with it. Millimetres, y up.
#pragma once

#include <vector>

#include "geometry/point.h"

namespace kolvo::nest {

using geometry::Point;

// Counter-clockwise from the point of least x (least y among equal x), the
// first point not repeated, without collinear or repeated points; the points
// are the snapped copies. Fewer than two distinct points give an empty hull.
std::vector<Point> convex_hull(const std::vector<Point>& points);

}  // namespace kolvo::nest
