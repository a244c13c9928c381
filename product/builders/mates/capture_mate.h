// A part face on face against another (`capture` or `layer`: a cap on a lid
// or ring, a collar on a base), contact from the plate centre to the nearest
// flat of either part or the walls' ring. Millimetres, flat frames.
#pragma once

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/tab_slot_mate.h"

namespace kolvo::product {

// (0, 0) → (f, 0) on both, f the least of walls.apothem, "{part}.flats" and
// "{on}.flats" (NaN passed over), clearance 0, depth t, any copies. `capture`
// puts `on` on the tab side (the cap is held), others `part`; both read as
// written ("" when absent or not text). Fails with the scope's or check's
// sentence, in the order t, walls.apothem, the flats, the check.
Result<part::TabSlotMate> capture_mate(definition::EvalScope& scope, const definition::SpecTable& joint);

}  // namespace kolvo::product
