// Flat parts lying face on face on others, from the `layer` joints: a lid on a
// case, a shelf board on a frame, copies of a board stacked into a block, or
// a row of equal pieces laid side by side on one base. The contact line is in
// the frame of the part that lies on top; `at` or `onto` moves it into the
// frame of the part below. Millimetres.
#pragma once

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// The mates of every `layer` joint whose `when` holds (every condition is
// read before any joint is worked) and whose two parts are cut for the item,
// joint by joint and within a joint along its row. A part on itself with no
// copy keys and no row stacks its copies, each on the one before. A row's
// count, like a copy count, is a whole number from 0 to 1000. Fails with "{}
// names no {}", "{}'s {} is a line: x0, y0, x1, y1 or two points", "a {} gives
// at or onto, not both", "{}'s {} is two numbers", "a layer's row has a
// count", "a layer's row {} is two numbers", "{} is not a whole number from 0
// to {}", or the sentence of the scope or a mate check; nothing partial.
Result<Mates> layer_mates(definition::EvalScope& scope);

}  // namespace kolvo::product
