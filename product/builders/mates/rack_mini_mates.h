// The joints of the 10-inch mini rack: its ring of two top/bottom boards and
// two sides finger-jointed at the corners, the rails tabbed into the sides'
// inner faces, and, stood on its side in a 19-inch rack, the ring's front
// edges tabbed into the faceplate.
#pragma once

#include "product/builders/mates/mate_answer.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines unless a part has a rack_mini section; then, from the first such
// part's layout: the four faceplate mates (when mounted on a 19-inch face:
// top_bottom 0, side 0, top_bottom 1, side 1), the four corners, and the
// rails (two, or four with rear rails; rail l into side l mod 2, the slot's
// material fixed behind the front rails' lines and before the rear ones').
// Fails with the layout's, the faceplate's units' or a mate check's sentence.
MateAnswer rack_mini_mates(definition::EvalScope& scope);

}  // namespace kolvo::product
