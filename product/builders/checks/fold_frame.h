// The frame a folded product stands in: its definition's fold frame table
// places the fold with three-number vectors under `origin`, `u`, `v` and `w`.
#pragma once

#include <array>
#include <string_view>

#include "base/result.h"
#include "definition/toml_value.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// A text is an expression, an array a list. Fails with "a fold frame has an {key}",
// "expected a list of numbers, got {v}", "expected a number, got {v}",
// "a fold frame's {key} is three numbers", or the expression language's message.
Result<std::array<double, 3>> read_frame_vector(const definition::TomlTable& frame, definition::EvalScope& scope, std::string_view key);

}  // namespace kolvo::product
