// The cuts a lid makes for a stem standing across its chimney: the two hook
// cut-outs the stem's feet drop through and a slot on each side of the centre
// for the stem's side pieces, from the same layout the stem's parts are built
// from. Millimetres, the lid's frame with its face up.
#pragma once

#include <string_view>

#include "base/result.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Every stem_cuts feature of the part whose `when` holds, in order: its near
// then its far hook cut-out (empty group, glyph token 1), then the two side
// slots. A part without such features comes back unchanged. Fails with the
// layout's messages and "slot width and height must be > 0".
Result<part::PartGeometry> add_stem_cuts(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name);

}  // namespace kolvo::product
