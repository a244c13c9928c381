// The shapes a Skadis panel is cut with: its upright slots, the seam screws'
// half-holes, and which face of the board carries the maker's mark.
#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "mark_base/settings.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Upright 5 x 15 obrounds, in order; the first polygon error ends the list.
Result<std::vector<geometry::Polygon>> skadis_slot_shapes(const std::vector<geometry::Point>& centres);

// 5 mm circles, in order.
Result<std::vector<geometry::Polygon>> seam_half_hole_circles(const std::vector<geometry::Point>& points);

// The mark goes on the back only on a two-sided sheet whose marks face the back.
bool skadis_mark_on_back(const mark_base::Settings& settings);

// Outline (corners rounded by corner_r) less the seam half-holes, slots (no
// group), mount screw holes under "fastener", the mark on the front or
// mirrored onto a two-sided sheet's back; thickness the scope's `t`. Fails with
// the layout's, polygon library's or mark's sentences, or
// "the seam screws' half-holes split the panel's outline".
Result<part::PartGeometry> skadis_panel_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

}  // namespace kolvo::product
