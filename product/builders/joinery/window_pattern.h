// The patterned windows of ring panels and the grid their carved faces are
// drawn on. A window's pattern is a fretwork style or a tiling; when it runs
// on round the ring (its `wrap` is yes and the pattern is drawn to run on),
// the pattern is laid once over a strip as long as all the panels end to end
// and each panel takes its own stretch, so that neighbours show consecutive
// stretches and the last meets the first.
//
// Face grid: 100 units wide and 80 tall, its centre (50, 40) on the field's
// centre, u millimetres per unit. Millimetres, y up.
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
  double y0 = 0.0;      // the field's lower and upper y
  double y1 = 0.0;
  double strip = 0.0;   // walls.sides × walls.side
  double offset = 0.0;  // where this panel's stretch starts along the strip
  friend bool operator==(const PatternWrap&, const PatternWrap&) = default;
};

// The grid points mapped onto the field, joined by straight edges. Fails with
// the polygon constructor's message.
Result<geometry::Polygon> face_grid_polygon(double u, geometry::Point centre, std::span<const geometry::Point> points);

// The upper half disc of grid radius 13 on grid (x, 50), dome upward. Fails
// with the contour builder's message.
Result<geometry::Polygon> grin_eye(double u, geometry::Point centre, double x);

// This position's stretch of a window whose `wrap` is the text yes; none
// without the key or for another text. Fails with "wrap is {}, not text" or
// the scope's and ring position's messages.
Result<std::optional<PatternWrap>> pattern_wrap(definition::EvalScope& scope, const definition::SpecTable& window, std::uint32_t position,
                                                double y0, double y1);

// The tiling cells of a wrapped window: the least cell raised so that even
// the tiling's smallest tile holds an opening, cut from the strip.
Result<std::vector<geometry::Polygon>> window_vent_cells(const geometry::Rect& region, const VentSpec& spec,
                                                         double cutter_width, const PatternWrap& wrap);

// The window's openings cut in `region` as holes under "window": a fretwork
// style (traced over the strip when it wraps, else in the region) or a tiling
// (retried with a finer spec when it gives fewer than two cells), clear of the
// part's corner reliefs. `clip`: trim openings crossing the region's edge,
// else keep only whole ones. Fails with "web and minHole must be > 0, corner
// >= 0", the strip's rectangle messages, or the generators'.
Result<part::PartGeometry> cut_window_pattern(definition::EvalScope& scope, part::PartGeometry part, const geometry::Rect& region,
                                        std::string_view pattern, bool clip, const std::optional<PatternWrap>& wrap,
                                        const mark_base::Settings& settings);

}  // namespace kolvo::product
