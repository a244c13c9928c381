// A frustum wall's `sign_text` (text and images) and `sign_vent` (grille)
// marks in the wall's field, clear of the joints. Millimetres, x across the
// face, y along the wall.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Images ("image") at the field's ends, then the text ("text") along the
// wall, centred, moved from a lone image by half its room. A positive `height`
// is used as given; 0 or less fits it. Fails with the sign reader's failures
// ("only a face has a field" on a plate).
Result<part::PartGeometry> add_sign_text(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                   const definition::SpecTable& section);

// `pattern` over the field (an unknown name: the default tiling). Fails with
// "only a face has a field", "sign_vent has no pattern", "pattern is a word",
// then the grille's failures.
Result<part::PartGeometry> add_sign_vent(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                   const definition::SpecTable& section, const mark_base::Settings& settings);

}  // namespace kolvo::product
