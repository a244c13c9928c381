// Ring panels' patterned windows (a fretwork style or a tiling) and the grid
// their carved faces are drawn on. A wrapping pattern is laid once over a strip
// of all the panels end to end and each panel takes its stretch, so neighbours
// run on and the last meets the first. Face grid: 100 by 80 units, its centre
// (50, 40) on the field's, u mm per unit. Millimetres, y up.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "mark_base/settings.h"
#include "product/builders/patterns/vent_openings.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

struct PatternWrap {
  double y0 = 0.0;      // field's lower and upper y
  double y1 = 0.0;
  double strip = 0.0;   // walls.sides × walls.side
  double offset = 0.0;  // this panel's stretch's start along the strip
  friend bool operator==(const PatternWrap&, const PatternWrap&) = default;
};

// Grid points mapped onto the field, joined straight. Fails with the polygon
// constructor's message.
Result<geometry::Polygon> face_grid_polygon(double u, geometry::Point centre, std::span<const geometry::Point> points);

// The upper half disc of grid radius 13 on grid (x, 50). Fails with the
// contour builder's message.
Result<geometry::Polygon> grin_eye(double u, geometry::Point centre, double x);

// None unless `wrap` is the text yes. Fails with "wrap is {}, not text" or
// the scope's and ring position's messages.
Result<std::optional<PatternWrap>> pattern_wrap(definition::EvalScope& scope, const definition::SpecTable& window, std::uint32_t position,
                                                double y0, double y1);

// Cut from the strip, the least cell raised so even the smallest tile holds
// an opening.
Result<std::vector<geometry::Polygon>> window_vent_cells(const geometry::Rect& region, const VentSpec& spec,
                                                         double cutter_width, const PatternWrap& wrap);

// Holes under "window": a fretwork style (over the strip when it wraps) or a
// tiling (retried finer when under two cells), clear of corner reliefs. `clip`
// trims openings crossing the edge, else only whole ones stay. Fails with
// "web and minHole must be > 0, corner >= 0", the strip's rectangle messages, or the generators'.
Result<part::PartGeometry> cut_window_pattern(definition::EvalScope& scope, part::PartGeometry part, const geometry::Rect& region,
                                        std::string_view pattern, bool clip, const std::optional<PatternWrap>& wrap,
                                        const mark_base::Settings& settings);

}  // namespace kolvo::product
