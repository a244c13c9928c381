// One part lying face on face against another, from a `capture` or `layer`
// joint: a cap held on a lid or ring, a collar on a base. The contact runs
// from the plate centre out to the nearest flat of either part, or of the
// walls' ring. Millimetres in each part's flat frame.
#pragma once

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/tab_slot_mate.h"

namespace kolvo::product {

// The face-on-face mate (0, 0) → (f, 0) on both parts, f the least of
// walls.apothem, "{part}.flats" and "{on}.flats" (a NaN one passed over),
// clearance 0 and depth t, any copies. A `capture` joint puts its `on` part
// on the tab side (the cap is held), every other joint its `part`. `part`
// and `on` are read as written, the empty text when absent or not a text.
// Fails with the scope's or the mate check's sentence, in the order t,
// walls.apothem, the two flats, the check.
Result<part::TabSlotMate> capture_mate(definition::EvalScope& scope, const definition::SpecTable& joint);

}  // namespace kolvo::product
