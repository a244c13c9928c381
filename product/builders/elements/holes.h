// The holes a part definition lists under `holes`, cut into its piece: through
// holes of every shape (in groups: "fastener", a hole's own `block` name, or
// none), blind pockets, windows, and grips whose handle slots hang below a rim.
#pragma once

#include <string_view>

#include "base/result.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Every hole entry whose `when` holds, in order; unchanged for a part with no
// definition. The first failing entry ends the call and drops the piece.
Result<part::PartGeometry> add_part_holes(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name);

}  // namespace kolvo::product
