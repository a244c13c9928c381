// Box vents: the `box_vents` entries of a part's marks, each describing a whole
// ventilated box (outside length, width and height, the grille's cells, web
// and border, the pattern), turned into the grille of the panel that the
// entry's `role` names: "long" walls, "end" walls, or the bottom. Each panel
// keeps a solid border, a solid window (lettering panel, branding panel, or the
// bottom's two end strips, which are then lettered) and gets pattern cells in
// its vent region. In the cut list's finishing pass, with the index of the copy
// being finished, a wall can take its share of one grille wrapped round the
// four walls.
//
// Conventions: millimetres, y up; walls run from x = 0 to their length with
// their foot at y = 0; the bottom plate spans (0, 0) to (L − 2t, W − 2t).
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

// The display text of the entry's evaluated `key`; "box_vents has no {key}"
// when it is missing, or the evaluation's error.
Result<std::string> box_vents_text(definition::EvalScope& scope, const definition::SpecTable& entry, std::string_view key);

// An end wall's vent region inside its border and above the floor clearance,
// lowered below the handle hole when there is one; none when there is no room.
Result<std::optional<geometry::Rect>> end_wall_region(const BoxVentParams& params);

// A window of w × h centred at x and on the region's mid-height, shrunk to the
// region less the margin on each side; none without a region, for a size not
// above 0, or when nothing is left of it.
Result<std::optional<geometry::Rect>> centred_window(double margin, const std::optional<geometry::Rect>& region,
                                                     double x, double w, double h);

// Every `box_vents` entry of the part's marks applied in order. `copy_index`
// is set only by the cut list's finishing pass: the position of the copy among
// the walls' sides, 0 to 3 round a box. A part without entries comes back
// unchanged; the first failure ends the whole element.
Result<part::PartGeometry> add_part_vents(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                    std::optional<std::size_t> copy_index, const mark_base::Settings& settings);

}  // namespace kolvo::product
