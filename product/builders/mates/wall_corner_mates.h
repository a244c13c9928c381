// A rectangular ring's finger-jointed corners: one mate per distinct corner,
// spread over the wall parts' copies when the corner asks. Millimetres, each
// wall's flat frame: x from its left end, y up from its foot.
#pragma once

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "definition/definition.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Per side i, the corner with the side before: the even side's end t in from
// its edge into the odd side's line (length or width less t); repeats skipped.
// Fails, nothing partial, with "{} is not a whole number from 0 to 1000"
// (walls.finger_count), the scope's, the plan's ("{} has no {}") or a mate check's.
Result<Mates> wall_corner_mates(definition::EvalScope& scope);

// With `copies` on the corner: two corners become four (copies 0 into 1,
// 1 into 0, 0 into 0, 1 into 1); four are reordered 1st, 3rd, 2nd, 4th with
// slot copies 1, 0, 0, 1; other lists kept. Changed mates are checked again.
Result<Mates> corner_copies(const definition::Definition& definition, Mates mates);

}  // namespace kolvo::product
