/*
 * Reads arguments of a mark as checked values: each is evaluated in the scope, then tested for its
 * kind and, for lists, its count, and the first failure is returned. A missing argument fails for
 * a point but is allowed for a box or a flag.
 */
#include "mark/mark_readers.h"

#include <string>
#include <utility>
#include <vector>

#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"

namespace kolvo::mark {

using definition::ExprValue;

// The list test comes first because as_list is called right after it, and its message shows the
// value that was given.
Result<std::vector<double>> number_list(ExprValue value) {
  if (!value.is_list()) return fail("expected a list of numbers, got " + value.to_text());
  return definition::values_to_numbers(value.as_list());
}

namespace {

Result<std::vector<double>> evaluated_numbers(definition::EvalScope& scope, const definition::TomlValue& value) {
  KOLVO_TRY(ExprValue evaluated, definition::eval_toml_value(scope, value));
  return number_list(std::move(evaluated));
}

}  // namespace

Result<std::array<double, 2>> require_point(definition::EvalScope& scope, const definition::SpecTable& mark,
                                            std::string_view key) {
  const definition::TomlValue* value = mark.arg(key);
  if (value == nullptr) return fail(mark.name + " has no " + std::string(key));
  KOLVO_TRY(std::vector<double> numbers, evaluated_numbers(scope, *value));
  if (numbers.size() != 2) return fail(std::string(key) + " is two numbers");
  return std::array<double, 2>{numbers[0], numbers[1]};
}

// The outer result tells of failure, the inner optional of an absent argument: an empty optional
// is a success.
Result<std::optional<std::array<double, 4>>> optional_box_spans(definition::EvalScope& scope,
                                                                const definition::SpecTable& mark,
                                                                std::string_view key) {
  const definition::TomlValue* value = mark.arg(key);
  if (value == nullptr) return std::optional<std::array<double, 4>>{};
  KOLVO_TRY(std::vector<double> numbers, evaluated_numbers(scope, *value));
  if (numbers.size() != 4) return fail(std::string(key) + " is x0, x1, y0, y1");
  // Both x values come before the y values, so 0, 50, 10, 30 spans x 0 to 50 and y 10 to 30.
  return std::optional<std::array<double, 4>>(std::array<double, 4>{numbers[0], numbers[1], numbers[2], numbers[3]});
}

// Numbers and texts are not converted: the number 1 or the text "true" fails.
Result<bool> expect_bool(ExprValue value) {
  if (value.is_bool()) return value.as_bool();
  return fail(definition::expected_bool(value));
}

Result<bool> spec_table_flag(definition::EvalScope& scope, const definition::SpecTable& table, std::string_view key) {
  const definition::TomlValue* value = table.arg(key);
  if (value == nullptr) return false;
  KOLVO_TRY(ExprValue evaluated, definition::eval_toml_value(scope, *value));
  return expect_bool(std::move(evaluated));
}

}  // namespace kolvo::mark
