// One entry of a part definition's `marks` list drawn onto a face of the part
// (circles, grid lines, scales, decorations, lettering, logos and signs).
// Millimetres in the face's coordinates, y up. Keys are read in a fixed order
// per kind, so the first broken rule decides the message; a failure drops
// the part.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "mark_base/settings.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::mark {

// At most this many circles or grid lines per mark: a hostile row count or a
// tiny pitch would otherwise ask for an unbounded amount of engraving.
inline constexpr std::int64_t kMaxFaceMarkItems = 100000;

// Builds the mark the table's name names: the lettering, logo and sign kinds
// go to add_lettering_mark; any name not a kind built here is a decoration.
Result<part::PartGeometry> build_face_mark(definition::EvalScope& scope, part::PartGeometry part,
                                              const definition::SpecTable& mark, const mark_base::Settings& settings);

// False exactly when the table holds `side` as the literal text "left".
bool scale_side_is_right(const definition::SpecTable& mark);

// A grid line from (x0, y0) to (x1, y1) under "grid" with the token -1; with a
// keep-out (x0, x1, y0, y1) a line crossing it keeps only its outside pieces
// (the lower or left one first), a line on its edge stays whole.
part::PartGeometry add_grid_line(part::PartGeometry part, double x0, double y0, double x1, double y1,
                                    const std::optional<std::array<double, 4>>& keep_out, bool vertical);

std::vector<geometry::Rect> polygon_bounds_list(const std::vector<geometry::Polygon>& polygons);

}  // namespace kolvo::mark
