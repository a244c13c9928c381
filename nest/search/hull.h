// The hulls and grown-area bounds the placement search and its obstacles
// take (the convex hull itself is nest/convex_hull.h's). Millimetres, y up.
#pragma once

#include <vector>

#include "geometry/point.h"
#include "nest/convex_hull.h"

namespace kolvo::nest {

// A lower bound on the area of a closed ring's region grown by r: the sum over
// its rows (or its columns, where larger) of their inside stretches widened by
// r at both ends (closing gaps of 2r or less), plus the two half discs beyond
// its extremes. A comb with notches under 2r counts as its box, as no
// neighbour kept 2r away can enter them. A simple polygon either way round; 0
// for fewer than three points, a non-finite coordinate, or r not finite and at
// least 0. Linear in the corners and each band's crossings.
double grown_area_bound(const std::vector<Point>& ring, double r);

// grown_area_bound, and whether the ring's bounding box lies within r of the
// ring's region along every row through it or along every column: each row
// (or column) reaches both ends of the box, and none of its gaps is wider
// than 2r. Then no point farther than r from the region lies in the box.
// False wherever grown_area_bound is 0.
struct GrownCover {
  double area = 0;
  bool box_within_reach = false;
};
GrownCover grown_cover(const std::vector<Point>& ring, double r);

// The hull when it has three or more points, otherwise a plain copy of the
// input (unsnapped, in input order).
std::vector<Point> hull_or_points(const std::vector<Point>& points);

}  // namespace kolvo::nest
