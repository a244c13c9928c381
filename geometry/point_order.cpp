/*
 * Sorts a caller's points in place by exact coordinate bits, with no tolerance.
 */
#include "geometry/point_order.h"

#include <algorithm>

namespace kolvo::geometry {

void sort_points_xy(std::span<Point> points) { std::stable_sort(points.begin(), points.end(), sorts_before_xy); }

}  // namespace kolvo::geometry
