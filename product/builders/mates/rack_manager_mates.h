// The joints of a horizontal cable manager: each finger's hooked back edge
// dropped through its row of foot slots in the faceplate, then slid down
// until its hooks catch behind the plate.
#pragma once

#include "product/builders/mates/mate_answer.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines unless the first part with a rack_manager section names its face
// by a text; then one mate per finger the builder cuts (the count asked, or as
// many as fit: none without a pitch above 0, at most 1000), left to right,
// each carrying its first hook's slide. Fails with the finger layout's or the
// hooks' sentence, "a finger has a hook", or a mate check's.
MateAnswer rack_manager_mates(definition::EvalScope& scope);

}  // namespace kolvo::product
