// An item's parts for its current values: the definition's in order, less
// those a "shelves" joint names, wall parts whose side is absent and parts
// whose `cut` is false, then present wall sides without a part definition.
// The cut list, checks, readouts and 3-D assembly start from it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "definition/definition.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Each once. Fails with the walls' or a condition's first error, returning
// nothing gathered so far.
Result<std::vector<std::string>> parts_to_build(definition::EvalScope& scope);

// False when the scope's kept parts leave it out; true without a part
// definition (a wall side) or `cut`; else `cut`'s value, failing with
// "expected true or false, got {}" or its evaluation error unchanged.
Result<bool> part_is_included(definition::EvalScope& scope, std::string_view part);

struct PartIndex {
  bool found = false;
  std::size_t index = 0;  // in definition order
};
PartIndex part_defs_index_of(const definition::OrderedMap<definition::PartDef>& parts, std::string_view name);

}  // namespace kolvo::product
