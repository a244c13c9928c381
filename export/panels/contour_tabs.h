// Tabs on one contour alone, without edge lines or a reach test: those on a
// piece's holes. A contour too narrow for the cutter, or small and stubby,
// gets none; below three tabs they go to the two ends of its long axis.
// Millimetres, y up; arcs count by their chords for the axis.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "export/panels/tabbed_panel.h"
#include "geometry/point.h"
#include "geometry/polygon.h"

namespace kolvo::exporting {

// `dir` is the unit direction of the hull edge across which the points are
// narrowest (the long axis), `width` that least width, `length` the extent
// along `dir`. Fewer than three hull points give (1, 0), 0, 0.
struct WidthOrientation {
  geometry::Point dir{1.0, 0.0};
  double width = 0.0;
  double length = 0.0;
};

WidthOrientation min_width_orientation(std::span<const geometry::Point> points);

// Up to `count`, sorted by edge, then t; empty means no tab. d is the cutter
// diameter.
std::vector<OutlineSpot> contour_tab_positions(const geometry::Polygon& contour, double d, std::uint64_t count);

}  // namespace kolvo::exporting
