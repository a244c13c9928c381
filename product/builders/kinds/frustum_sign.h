// The sign sections of a frustum wall: the engraved text and images of a
// `sign_text` mark, and the vent grille of a `sign_vent` mark, laid into the
// wall's field (its face clear of the joints). Wall coordinates, millimetres:
// x across the face, y along the wall.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The images ("image") at the field's two ends, then the text ("text") along
// the wall, centred on the field and moved away from a lone image by half its
// room. A positive `height` is the text's size as given; 0 or less fits it.
// The sign reader's failures ("only a face has a field" on a plate).
Result<part::PartGeometry> add_sign_text(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                   const definition::SpecTable& section);

// The grille of the section's `pattern` (an unknown name gives the default
// tiling) over the field: "only a face has a field", "sign_vent has no
// pattern", "pattern is a word", then the grille's own failures.
Result<part::PartGeometry> add_sign_vent(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                   const definition::SpecTable& section, const mark_base::Settings& settings);

}  // namespace kolvo::product
