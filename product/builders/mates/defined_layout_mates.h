// The general joint mate producer: the mates of a product whose joints its
// definition lays out itself, through its walls and its joints table, rather
// than through a builder kind of its own.
#pragma once

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Never declines: the item's mates (possibly none) or the first failure, with
// nothing gathered before it.
Result<Mates> defined_layout_mates(definition::EvalScope& scope);

}  // namespace kolvo::product
