// Tab-in-slot mates: every one leaving the builders has passed
// `check_tab_slot_mate`; a caller changing one (copies, angle, motion) checks it again.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "geometry/point.h"
#include "part/tab_slot_mate.h"

namespace kolvo::product {

using MateSegment = std::array<geometry::Point, 2>;

// Angle π/2, both copies ANY, motion values and flags 0; checked.
Result<part::TabSlotMate> make_tab_slot_mate(part::MateKind kind, std::string_view tab_part, const MateSegment& tab_edge,
                                       std::string_view slot_part, const MateSegment& slot_line, double clearance,
                                       double depth);

// The first failing test, in order: "{} must name a part" (tabPart, slotPart;
// empty once trimmed), "{} must have positive length" (tabEdge, slotLine),
// "depth must be > 0, got {}", "clearance {} closes a {} mm deep joint",
// "{} must be a copy index or ANY, got {}" (tabCopy, slotCopy),
// "angle must lie strictly between 0 and π, got {}". NaN fails every number test.
Result<part::TabSlotMate> check_tab_slot_mate(part::TabSlotMate mate);

// kAnyCopy for any; checked again.
Result<part::TabSlotMate> with_copies(const part::TabSlotMate& mate, std::int32_t tab_copy, std::int32_t slot_copy);

}  // namespace kolvo::product
