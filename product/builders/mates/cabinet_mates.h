// The joints of a cabinet carcass: the captured back tabbed into the bottom,
// the top and both sides, and the sides finger-jointed to the bottom and the
// top, each of top, bottom and back only when it is not left off; then every
// mate the definition's own joints describe.
#pragma once

#include "product/builders/mates/mate_answer.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines unless a part has a cabinet section; then, from the first such
// part's layout: back → bottom, back → top, back → side 0, back → side 1,
// the bottom's two corners, the top's two corners ("top_bottom" copy 0 is the
// bottom, or the top when the bottom is left off), then the general
// producer's mates. The panels are the fixed parts "back", "top_bottom" and
// "side" (copy 0 the right side, copy 1 the left), as the builder names its
// pieces; the part whose cabinet section is found only selects the layout.
// Fails with the layout's, a mate check's or the general producer's sentence,
// keeping none of the cabinet's mates.
MateAnswer cabinet_mates(definition::EvalScope& scope);

}  // namespace kolvo::product
