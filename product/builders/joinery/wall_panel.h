// The part standing at one wall position of a product's walls: a finger-
// jointed box wall when the plan is `rect` (exactly), otherwise a panel of a
// regular ring held by T-slides top and bottom. The cut list calls this for
// every part the walls place, once per position when the positions differ
// (needs_panel_per_position), else once for all of them.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The built part, named after `part`, or the first error met, unchanged.
// `settings` go unchanged to the steps that take the cutter from them. Of its
// own the box plan fails with "{} is not a whole number from 0 to 1000" (the
// corner finger count), the ring plan with "a regular ring's panels need a
// t_slide from walls.bottom" (or walls.top), "{}: no extend_to", "{}: no
// round" and "expected a number, got {}".
Result<part::PartGeometry> build_wall_panel(definition::EvalScope& scope, std::string_view part, std::uint32_t position,
                                      const mark_base::Settings& settings);

}  // namespace kolvo::product
