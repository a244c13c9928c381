// Making and checking tab-in-slot mates: every mate that leaves the builders
// has passed `check_tab_slot_mate`, and a caller that changes a made mate (its
// copies, angle or motion) passes it through the check again.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "geometry/point.h"
#include "part/tab_slot_mate.h"

namespace kolvo::product {

using MateSegment = std::array<geometry::Point, 2>;

// A checked mate of `kind`: angle π/2, both copies ANY, every motion value
// and flag 0. Fails with check_tab_slot_mate's message.
Result<part::TabSlotMate> make_tab_slot_mate(part::MateKind kind, std::string_view tab_part, const MateSegment& tab_edge,
                                       std::string_view slot_part, const MateSegment& slot_line, double clearance,
                                       double depth);

// The mate unchanged when it holds, else the first failing test's sentence, in
// this order: "{} must name a part" (tabPart, then slotPart, empty after
// trimming white space), "{} must have positive length" (tabEdge, then
// slotLine), "depth must be > 0, got {}", "clearance {} closes a {} mm deep
// joint", "{} must be a copy index or ANY, got {}" (tabCopy, then slotCopy),
// "angle must lie strictly between 0 and π, got {}". NaN fails every number test.
Result<part::TabSlotMate> check_tab_slot_mate(part::TabSlotMate mate);

// The mate bound to copy `tab_copy` of its tab part and `slot_copy` of its slot
// part (kAnyCopy for any), checked again.
Result<part::TabSlotMate> with_copies(const part::TabSlotMate& mate, std::int32_t tab_copy, std::int32_t slot_copy);

}  // namespace kolvo::product
