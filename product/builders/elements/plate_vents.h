// Obround vent slots along every side of a plate's ring: an outer row near the
// edge (and optionally an inner one round a central hole), or one row in a band
// between two distances from the centre; lengths from the scope's
// {part}.{id}.length. Millimetres, the plate's frame (ring_walk.h).
#pragma once

#include <string_view>

#include "base/result.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Every vent_slots feature whose `when` holds, in order; per side from the
// bottom counter-clockwise, outer then inner slot, each a hole under "vent"
// (tokens 0). Fails with "{} has no {}" (vent_slots, key), "between takes two distances",
// "height must be > 0, got {}" or the values' and ring's messages.
Result<part::PartGeometry> add_plate_vent_slots(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name);

}  // namespace kolvo::product
