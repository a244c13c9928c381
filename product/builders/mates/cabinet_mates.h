// A cabinet carcass's joints: the captured back tabbed into bottom, top and
// sides, the sides finger-jointed to bottom and top (each panel unless left
// off), then the definition's own joints.
#pragma once

#include "product/builders/mates/mate_answer.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines without a cabinet section; else from the first one's layout: back
// → bottom, top, side 0, side 1, the bottom's then the top's two corners
// ("top_bottom" copy 0 is the bottom, or the top when the bottom is left off),
// then the general producer's. Panels are the builder's fixed "back",
// "top_bottom" and "side" (copy 0 right, 1 left); the found part only selects
// the layout. Fails with the layout's, a mate check's or the general
// producer's sentence, keeping none of the cabinet's mates.
MateAnswer cabinet_mates(definition::EvalScope& scope);

}  // namespace kolvo::product
