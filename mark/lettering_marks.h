// Lettering marks on a face: a centred line of text, and a column of labelled
// write-on rules; the sign and logo kinds are passed on to their builders.
// Millimetres, y up. Lettering at (x, y) and height h has its left edge at x,
// its cap line at y and its baseline at y - h.
#pragma once

#include <array>
#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::mark {

// text_line and ruled_lines here; safety_sign, warning_sign and award_face go
// to add_sign_mark, place_logo to add_logo_mark, and any other kind is built
// as logo_brand.
Result<part::PartGeometry> add_lettering_mark(definition::EvalScope& scope, part::PartGeometry part,
                                                 const definition::SpecTable& mark, const mark_base::Settings& settings);

// Any kind but safety_sign and warning_sign is read as award_face.
Result<part::PartGeometry> add_sign_mark(definition::EvalScope& scope, part::PartGeometry part,
                                            const definition::SpecTable& mark, const mark_base::Settings& settings);

// Two numbers under `key`: "ruled_lines has no {key}" when absent,
// "ruled_lines {key} is two numbers" for a list of another length.
Result<std::array<double, 2>> require_ruled_lines_pair(definition::EvalScope& scope, const definition::SpecTable& mark,
                                                       std::string_view key);

}  // namespace kolvo::mark
