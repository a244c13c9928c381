// Which parts one item of a product has for its current values: the
// definition's parts in their order, less the parts that a "shelves" joint
// names, the wall parts whose side is absent and the parts whose `cut`
// condition is false, followed by the present wall sides that have no part
// definition of their own. The cut list, checks, readouts and 3-D assembly
// start from it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "definition/definition.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// The part names, each once, or the first error of the walls or of a condition
// (nothing gathered so far is returned with it).
Result<std::vector<std::string>> parts_to_build(definition::EvalScope& scope);

// False for a part the scope's kept parts leave out; true for a name with no
// part definition (a wall side built from the walls) or no `cut` condition;
// else the condition's value: "expected true or false, got {}" when it is no
// truth value, its evaluation error unchanged.
Result<bool> part_is_included(definition::EvalScope& scope, std::string_view part);

struct PartIndex {
  bool found = false;
  std::size_t index = 0;  // in definition order, when found
};
PartIndex part_defs_index_of(const definition::OrderedMap<definition::PartDef>& parts, std::string_view name);

}  // namespace kolvo::product
