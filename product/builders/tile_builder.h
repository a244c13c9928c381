// The coaster tile: outline, face pocketed inside the rim, `tile_text` panels,
// `tile_pattern` marks (engraved or cut through), maker's mark; no face marks.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Fails at the first of layout, `t`, outline, pocket, a mark's `when` or keys,
// maker's mark. Empty or unfitting texts, panels without a positive finite
// size and pattern modes other than "cut" and "engrave" are left off.
Result<part::PartGeometry> build_tile(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

}  // namespace kolvo::product
