// The joints of a full-depth rack shelf: the top through the front face; each
// rail (side, supports, side) into the top and the front face and hooked into
// the rear face; the straps into both faces under the side rails; the four
// cross bars through the side rails, under the top and lapped with the
// supports; and the X braces under the top, each pair lapped where it
// crosses.
#pragma once

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "product/builders/kinds/rack_shelf_layout.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines unless a part has a rack_shelf section; then the shelf's mates
// from the first such part's layout. Fails with the part's name and " is not
// part of a rack shelf", the layout's or the rails' sentence, or the first
// failure of rack_shelf_layout_mates.
MateAnswer rack_shelf_mates(definition::EvalScope& scope);

// The top's mate, the rails' three each, the straps' three each, the bars'
// three each with their laps with the supports, then the braces' three each.
// Fails with "a rail has a hook" when the rails carry no hook, a hook's,
// a lap's or a mate check's sentence.
Result<Mates> rack_shelf_layout_mates(const RackShelfLayout& layout, const RackShelfSupports& supports);

}  // namespace kolvo::product
