// One pass of one fixed joint in one direction: the copies on the far side of
// the joint placed from the copies already placed on its near side.
#pragma once

#include "assembly/builder.h"

namespace kolvo::assembly {

// Whether a far copy was newly placed. A joint that leaves open which copies
// go together places nothing rather than guess. A cancelled current token
// ends it before its next placement with kCancelledText.
Result<bool> spread_across_joint(AssemblyBuilder& builder, const TabSlotMate& joint, bool from_tab);

}  // namespace kolvo::assembly
