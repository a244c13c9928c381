// The tile kind's piece (the coaster): the outline, the face pocketed inside
// its rim, the text panels of its `tile_text` marks, the patterns of its
// `tile_pattern` marks (engraved into the face or cut through it), and the
// maker's mark. A tile takes no face marks.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The piece, or the first failure of the layout, `t`, the outline, the
// pocket, a mark's `when` or keys, or the maker's mark. A text that is empty
// or does not fit, a panel with no positive finite size, and a pattern mode
// other than "cut" and "engrave" are left off.
Result<part::PartGeometry> build_tile(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

}  // namespace kolvo::product
