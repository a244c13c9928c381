// The general mate producer: for products whose definition lays out its
// joints itself (walls and joints table), not through a builder kind.
#pragma once

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Never declines: the item's mates (possibly none) or the first failure, with
// nothing gathered before it.
Result<Mates> defined_layout_mates(definition::EvalScope& scope);

}  // namespace kolvo::product
