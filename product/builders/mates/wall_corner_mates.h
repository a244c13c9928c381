// The finger-jointed corners of a rectangular ring of walls: one mate per
// distinct corner, then spread over the copies of the wall parts when the
// walls' corner asks for copies. Millimetres in the walls' flat frames, x
// along a wall from its left end, y up from its foot.
#pragma once

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "definition/definition.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Per side i in ring order, the corner with the side before it: the even
// side's end t in from its edge into the odd side's line (length or width
// less t), a corner equal to one already made skipped. Fails with "{} is not a
// whole number from 0 to 1000" for walls.finger_count, the scope's, the plan's
// ("{} has no {}") or a mate check's sentence; nothing partial.
Result<Mates> wall_corner_mates(definition::EvalScope& scope);

// With a `copies` key on the walls' corner, two corners become four bound to
// the copies (0 into 1, 1 into 0, then 0 into 0, 1 into 1) and four are
// reordered first, third, second, fourth with slot copies 1, 0, 0, 1; any
// other list is kept. Each changed mate is checked again.
Result<Mates> corner_copies(const definition::Definition& definition, Mates mates);

}  // namespace kolvo::product
