// Rows of vent slots (obrounds) parallel to every side of a plate's ring: an
// outer row near the plate's edge with an optional inner row round a central
// hole, or one row in a band between two distances from the centre. Each
// slot is as long as its corner allows; the lengths are the ones the scope's
// {part}.{id}.length names give. Millimetres, the plate's frame (see
// ring_walk.h).
#pragma once

#include <string_view>

#include "base/result.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Every vent_slots feature of the part whose `when` holds, in order: on every
// side from the bottom counter-clockwise, the outer then the inner slot, each
// a hole under "vent" (tokens 0). Fails with "{} has no {}" (vent_slots and
// the key), "between takes two distances", "height must be > 0, got {}" and
// the messages of the values and the walls' ring read.
Result<part::PartGeometry> add_plate_vent_slots(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name);

}  // namespace kolvo::product
