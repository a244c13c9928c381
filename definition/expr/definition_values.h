// Definition values read in a scope. A text is always an expression here; a
// TOML string meaning a literal text carries apostrophes inside its quotes
// ("'rabbet'").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "definition/definition.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::definition {

// Parse and evaluation errors unchanged.
Result<ExprValue> eval_text(EvalScope& scope, std::string_view text);

// A truth value gives Bool, a number Num, a text its expression's value.
Result<ExprValue> eval_scalar(EvalScope& scope, const Scalar& scalar);

// An absent condition holds; a present one must give a Bool
// ("expected true or false, got {v}").
Result<bool> eval_condition(EvalScope& scope, const std::optional<Scalar>& condition);
Result<bool> eval_condition(EvalScope& scope, const Scalar* condition);

// Strings are expressions, integers and floats Num, booleans Bool, arrays
// Lists (the first failing element stops it); a datetime or a table fails with
// "expected a value, got {debug form}".
Result<ExprValue> eval_toml_value(EvalScope& scope, const TomlValue& value);

// "{table} has no {key}" when missing, "expected a number, got {v}" when not a
// Num.
Result<double> spec_table_require_number(EvalScope& scope, const SpecTable& table, std::string_view key);

// The key's value, which must be a text: "{table} has no {key}",
// "{key} is {value}, not text"; evaluation errors unchanged.
Result<std::string> spec_text(EvalScope& scope, const SpecTable& table, std::string_view key);

// `default_value` when the key is absent.
Result<double> spec_table_number(EvalScope& scope, const SpecTable& table, std::string_view key,
                                 double default_value);

// The joint of that exact name.
const SpecTable* spec_table(const Definition& definition, std::string_view name);

// "{name} gives no {key}".
Error gives_no_error(std::string_view name, std::string_view key);

}  // namespace kolvo::definition
