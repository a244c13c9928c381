/*
 * Walks the definition's joints in map order and copies out the grids whose condition holds; the
 * first condition that fails to evaluate ends the walk.
 */
#include "product/build/assembly_grid.h"

#include "product/expr/definition_values.h"

namespace kolvo::product {

Result<std::vector<SpecTable>> assembly_grids(EvalScope& scope) {
  std::vector<SpecTable> grids;
  for (const auto& [name, joint] : scope.definition().joints) {
    if (joint.name != "assembly_grid") continue;
    KOLVO_TRY(bool holds, eval_condition(scope, joint.when));
    if (holds) grids.push_back(joint);
  }
  return grids;
}

}  // namespace kolvo::product
