// The part at one wall position: a finger-jointed box wall for plan `rect`
// (exactly), else a regular ring's panel held by T-slides top and bottom. The
// cut list calls it per position when positions differ (needs_panel_per_position),
// else once for all.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Named after `part`; the first error passes unchanged. `settings` go to the
// steps that take the cutter from them. Of its own the box plan fails with
// "{} is not a whole number from 0 to 1000" (corner fingers), the ring plan with
// "a regular ring's panels need a t_slide from walls.bottom" (or walls.top),
// "{}: no extend_to", "{}: no round" and "expected a number, got {}".
Result<part::PartGeometry> build_wall_panel(definition::EvalScope& scope, std::string_view part, std::uint32_t position,
                                      const mark_base::Settings& settings);

}  // namespace kolvo::product
