// A box wall's steps after its outline: captured-bottom joints (slots for the
// bottom's tabs, or a rebate with rib dadoes), handle cut-outs, and, at odd
// positions, turning over so every wall shows the same face outward.
// Millimetres, y up; a wall runs from x = 0 to L.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "definition/definition.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Slots at "{joint}.tabs_{side}" on the band, or the rebate (and on even sides
// the rib dadoes) pocketed t/2 from the front, flagged. Fails with
// "expected a list of numbers, got {}", "expected a number, got {}", or the
// slot's, pocket's or scope's messages.
Result<part::PartGeometry> apply_captured_bottom(definition::EvalScope& scope, part::PartGeometry part, std::uint32_t side, double length);

// One at L / 2 per enabled `handle` feature; fails with the cutter's message.
Result<part::PartGeometry> apply_wall_handles(definition::EvalScope& scope, part::PartGeometry part, std::string_view part_name,
                                        double length);

// Turned about x = L / 2 at an odd side unless the walls' corner has
// reface = "none". Fails only when the polygon constructor refuses a mirrored ring.
Result<part::PartGeometry> reface_wall(const definition::Definition& definition, part::PartGeometry part, std::uint32_t side, double length);

}  // namespace kolvo::product
