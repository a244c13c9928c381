// Every joint of a regular ring of wall panels: per side its T-slide feet in
// the base, its finger-jointed corner with the next side, its feet in the lid
// or open ring and its tabs in the mortises of the plates inside; then the
// parts captured or laid on others, and the parts that turn in two panels (a
// handle). Sides in ring order, side 0 facing −y; copy k of a wall part is its
// (k + 1)-th side. Millimetres, angles in radians.
#pragma once

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// The ring's mates in that order: for side 0, 1, … its bottom feet, corner,
// top feet and tab_mortise mates; then the capture, the layer and the pivot
// mates (two per pivot whose `into` part stands on a side). Fails with "pivot
// has no arm", "expected a list of numbers, got {}" or the sentence of the
// walls, the scope, a service or a mate check; nothing partial.
Result<Mates> ring_mates(definition::EvalScope& scope);

}  // namespace kolvo::product
