// `layer` joints: parts lying face on face (a lid on a case, a shelf on a
// frame, a board's copies stacked, a row of equal pieces on one base). The
// contact line is in the top part's frame; `at` or `onto` moves it into the
// lower part's. Millimetres.
#pragma once

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Each joint whose `when` holds (all read first) and whose parts are cut, in
// order and along its row. A part on itself with no copy keys or row stacks
// its copies. Row and copy counts are whole, 0 to 1000. Fails, nothing partial,
// with "{} names no {}", "{}'s {} is a line: x0, y0, x1, y1 or two points",
// "a {} gives at or onto, not both", "{}'s {} is two numbers", "a layer's row has a count",
// "a layer's row {} is two numbers", "{} is not a whole number from 0 to {}",
// or the scope's or a mate check's sentence.
Result<Mates> layer_mates(definition::EvalScope& scope);

}  // namespace kolvo::product
