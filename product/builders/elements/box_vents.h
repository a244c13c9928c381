// `box_vents` marks: each describes a whole ventilated box (outside size, the
// grille's cells, web, border and pattern) and becomes the grille of the panel
// its `role` names: "long" walls, "end" walls, or the bottom. A panel keeps a
// solid border and a solid window (lettering or branding panel, or the bottom's
// lettered end strips). In the cut list's finishing pass a wall can take its
// share of one grille wrapped round the four walls.
// Millimetres, y up; walls run from x = 0 to their length, foot at y = 0; the
// bottom spans (0, 0) to (L − 2t, W − 2t).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "geometry/rect.h"
#include "mark_base/settings.h"
#include "product/builders/elements/strip_lettering.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The evaluated `key`'s display text; "box_vents has no {key}" or the
// evaluation's error.
Result<std::string> box_vents_text(definition::EvalScope& scope, const definition::SpecTable& entry, std::string_view key);

// An end wall's vent region inside its border and above the floor clearance,
// lowered below the handle hole when there is one; none when there is no room.
Result<std::optional<geometry::Rect>> end_wall_region(const BoxVentParams& params);

// w × h centred at x and mid-height, shrunk to the region less the margin;
// none without a region, for a size not above 0, or when nothing is left.
Result<std::optional<geometry::Rect>> centred_window(double margin, const std::optional<geometry::Rect>& region,
                                                     double x, double w, double h);

// Every `box_vents` mark in order; the first failure ends the element.
// `copy_index`, set only by the cut list's finishing pass, is the copy's side
// among the walls, 0 to 3 round a box.
Result<part::PartGeometry> add_part_vents(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                    std::optional<std::size_t> copy_index, const mark_base::Settings& settings);

}  // namespace kolvo::product
