// One pass of one fixed joint in one direction: far-side copies placed from
// those already placed on the near side.
#pragma once

#include "assembly/builder.h"

namespace kolvo::assembly {

// Whether a far copy was newly placed. A joint that leaves open which copies
// go together places nothing rather than guess. A cancelled current token
// ends it before its next placement with kCancelledText.
Result<bool> spread_across_joint(AssemblyBuilder& builder, const TabSlotMate& joint, bool from_tab);

}  // namespace kolvo::assembly
