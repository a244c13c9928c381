// Holding tabs on one contour taken by itself, without edge lines or a stock
// reach test: the planner's tabs on a piece's holes. A contour too narrow for
// the cutter, or small and stubby, gets none; below three tabs they go to the
// two ends of the contour's long axis.
//
// Conventions: millimetres, y up; arc edges count by their chords for the axis.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "export/panels/tabbed_panel.h"
#include "geometry/point.h"
#include "geometry/polygon.h"

namespace kolvo::exporting {

// The direction of the convex-hull edge across which the points are narrowest
// (`dir`, a unit vector along the long axis), that least width, and the extent
// along `dir`. Fewer than three hull points give (1, 0), 0, 0.
struct WidthOrientation {
  geometry::Point dir{1.0, 0.0};
  double width = 0.0;
  double length = 0.0;
};

WidthOrientation min_width_orientation(std::span<const geometry::Point> points);

// Up to `count` tab positions on the contour for cutter diameter d, sorted by
// edge, then t; empty means no tab. Never fails.
std::vector<OutlineSpot> contour_tab_positions(const geometry::Polygon& contour, double d, std::uint64_t count);

}  // namespace kolvo::exporting
