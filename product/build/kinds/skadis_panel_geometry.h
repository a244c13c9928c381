// The shapes a Skadis panel is cut with: its upright slots, the seam screws'
// half-holes, and which face of the board carries the maker's mark.
#pragma once

#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "mark/base/settings.h"

namespace kolvo::product {

// A 5 x 15 obround standing upright at each centre, in order; the first
// polygon error ends the list.
Result<std::vector<geometry::Polygon>> skadis_slot_shapes(const std::vector<geometry::Point>& centres);

// A 5 mm circle at each point, in order.
Result<std::vector<geometry::Polygon>> seam_half_hole_circles(const std::vector<geometry::Point>& points);

// The mark goes on the back only on a two-sided sheet whose marks face the back.
bool skadis_mark_on_back(const mark::Settings& settings);

}  // namespace kolvo::product
