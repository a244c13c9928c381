// A full-depth shelf's joints: top through the front face; rails into top and
// front, hooked into the rear; straps into both faces under the side rails;
// cross bars through the side rails, under the top, lapped with the supports;
// X braces under the top, lapped where they cross.
#pragma once

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "product/builders/kinds/rack_shelf_layout.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines without a rack_shelf section; else from the first one's layout.
// Fails with the part's name and " is not part of a rack shelf", the layout's
// or rails' sentence, or rack_shelf_layout_mates' first failure.
MateAnswer rack_shelf_mates(definition::EvalScope& scope);

// The top's, then three each for rails, straps, bars (with their laps) and
// braces. Fails with "a rail has a hook" when the rails carry none, or a hook's, lap's or
// mate check's sentence.
Result<Mates> rack_shelf_layout_mates(const RackShelfLayout& layout, const RackShelfSupports& supports);

}  // namespace kolvo::product
