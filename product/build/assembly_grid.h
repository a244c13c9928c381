// The assembly grids a product asks for: jigs of slotted bars that drop over
// the tops of a box's walls to hold them square while the glue sets. Only the
// choice of grids is here so far; resolving and cutting the bars come later.
#pragma once

#include <vector>

#include "base/result.h"
#include "product/definition/spec_table.h"
#include "product/expr/eval_scope.h"

namespace kolvo::product {

// The definition's `assembly_grid` joints whose `when` holds (no `when`
// holds), in the order of the joints map. Fails with a condition's error.
Result<std::vector<SpecTable>> assembly_grids(EvalScope& scope);

}  // namespace kolvo::product
