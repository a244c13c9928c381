// The steps of a box wall's build after its outline: its share of each
// captured-bottom joint (a row of slots for the bottom's tabs, or a rebate
// along the lower inside edge with dadoes for the bottom's ribs), its handle
// cut-outs, and, at odd positions, turning the wall over so that every wall
// shows the same face outward. Millimetres, y up; a wall runs from x = 0 to
// its side length L.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "definition/definition.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Slots at "{joint}.tabs_{side}" on the joint's band, or the rebate (and, on
// even sides, the rib dadoes) pocketed t/2 deep from the front, every pocket
// flagged. Fails with "expected a list of numbers, got {}", "expected a
// number, got {}", the slot's and the pocket's messages, or the scope's.
Result<part::PartGeometry> apply_captured_bottom(definition::EvalScope& scope, part::PartGeometry part, std::uint32_t side, double length);

// One handle cut at L / 2 for each enabled `handle` feature of the part.
// Fails with the handle cutter's message.
Result<part::PartGeometry> apply_wall_handles(definition::EvalScope& scope, part::PartGeometry part, std::string_view part_name,
                                        double length);

// The wall turned over about x = L / 2 at an odd side, unless the walls'
// corner says reface = "none"; unchanged at an even side. Fails only when a
// mirrored ring is refused by the polygon constructor.
Result<part::PartGeometry> reface_wall(const definition::Definition& definition, part::PartGeometry part, std::uint32_t side, double length);

}  // namespace kolvo::product
