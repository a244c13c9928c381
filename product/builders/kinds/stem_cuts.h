// A lid's cuts for a stem across its chimney: two hook cut-outs for its feet
// and a slot each side for its side pieces, from the stem's own layout.
// Millimetres, the lid's frame face up.
#pragma once

#include <string_view>

#include "base/result.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Every stem_cuts feature whose `when` holds, in order: near then far hook
// cut-out (empty group, glyph token 1), then the side slots. Fails with the
// layout's messages or "slot width and height must be > 0".
Result<part::PartGeometry> add_stem_cuts(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name);

}  // namespace kolvo::product
