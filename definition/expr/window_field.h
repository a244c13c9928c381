// The engraving field a feature or mark entry names through its field key,
// evaluated in the item's scope from the definition's fields section.
#pragma once

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/kind_records/field_rect.h"

namespace kolvo::definition {

// Fails with "window has no field" when the entry's field key is missing or
// not a TOML text (it is read as written, never evaluated), "no field {name}"
// when the definition has no such field, and "expected a number, got {v}" for
// a corner that is not a number. Only the first two scalars of x and of y are
// read; a list of fewer leaves the missing ones 0.
Result<FieldRect> window_field(EvalScope& scope, const SpecTable& entry);

}  // namespace kolvo::definition
