// A regular ring's joints: per side, T-slide feet in the base, the corner
// with the next side, feet in the lid or open ring, tabs in the inner plates'
// mortises; then captured or layered parts and parts turning in two panels (a
// handle). Side 0 faces −y; a wall part's copy k is its (k + 1)-th side. Mm, radians.
#pragma once

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// In that order; pivots give two each when their `into` part stands on a
// side. Fails, nothing partial, with "pivot has no arm",
// "expected a list of numbers, got {}", or the walls', scope's, a service's or a mate check's sentence.
Result<Mates> ring_mates(definition::EvalScope& scope);

}  // namespace kolvo::product
