// The area two polygonal regions share, computed in exact arithmetic on their
// double coordinates as they stand. The layout check asks it of each pair that
// Boost.Geometry's intersection finds sharing area: that intersection reports
// area for edges that merely touch or lie on one line (a millionth and more,
// as large as a true sliver), and no tolerance tells such a pair from a true
// sliver of the same size.
#pragma once

#include <vector>

#include "geometry/point.h"

namespace kolvo::nest::layout_check {

// A region: the first ring its outline, any further rings holes in it; either
// turning sense, the closing point repeated or not.
using Rings = std::vector<std::vector<geometry::Point>>;

struct SharedArea {
  // The interiors meet: equal regions do, a region inside another does; a
  // shared edge with the regions on either side of it, or a shared corner,
  // does not.
  bool shares = false;
  // The common area, exact but for its rounding to a double: positive
  // whenever `shares` is, unless too small for a double.
  double area = 0;
};

// The area the regions a and b share. A coordinate that is not finite gives
// `shares` and a NaN area: nothing is shown apart.
SharedArea exact_shared_area(const Rings& a, const Rings& b);

}  // namespace kolvo::nest::layout_check
