// The mini rack's joints: the ring's finger-jointed corners, rails tabbed into
// the sides, and (on its side in a 19-inch rack) the ring's front edges into the faceplate.
#pragma once

#include "product/builders/mates/mate_answer.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines without a rack_mini section; else from the first one's layout: the
// faceplate mates when mounted (top_bottom 0, side 0, top_bottom 1, side 1),
// the four corners, the rails (two, four with rear rails; rail l into side
// l mod 2, slot material behind front rails' lines, before rear ones'). Fails
// with the layout's, faceplate units' or a mate check's sentence.
MateAnswer rack_mini_mates(definition::EvalScope& scope);

}  // namespace kolvo::product
