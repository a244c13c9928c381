// Readers of a mark's definition keys, evaluated in the product's scope and
// failing with the mark messages; kind builders read their flags here too.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"

namespace kolvo::mark {

// The numbers of an evaluated List ("expected a number, got {}" for an item
// that is not one); any other value "expected a list of numbers, got {}".
Result<std::vector<double>> number_list(definition::ExprValue value);

// (x, y): "{mark} has no {key}" when absent, "expected a list of numbers, got {}"
// for a value that is not a list, "{key} is two numbers" for another count;
// evaluation and item errors unchanged.
Result<std::array<double, 2>> require_point(definition::EvalScope& scope, const definition::SpecTable& mark,
                                            std::string_view key);

// (x0, x1, y0, y1) in the order written, or none when the key is absent;
// "{key} is x0, x1, y0, y1" for a list of another length.
Result<std::optional<std::array<double, 4>>> optional_box_spans(definition::EvalScope& scope,
                                                                const definition::SpecTable& mark,
                                                                std::string_view key);

// False when absent; otherwise the value must evaluate to true or false.
Result<bool> spec_table_flag(definition::EvalScope& scope, const definition::SpecTable& table, std::string_view key);

// "expected true or false, got {}" for anything but a Bool.
Result<bool> expect_bool(definition::ExprValue value);

}  // namespace kolvo::mark
