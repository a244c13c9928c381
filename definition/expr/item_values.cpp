/*
 * Turns stored settings into expression values. param_value_lookup finds a parameter by key and
 * passes it to expr_value_from_setting, which recurses through lists, while expect_number is the
 * separate check for callers that need a number.
 */
#include "definition/expr/item_values.h"

#include <string>
#include <utility>

#include "definition/expr/decimal_text.h"
#include "definition/expr/eval.h"

namespace kolvo::definition {

Result<double> expect_number(const ExprValue& value) {
  if (!value.is_num()) return fail(expected_number(value));
  return value.as_num();
}

ExprValue expr_value_from_setting(const mark_base::SettingValue& value) {
  if (const double* number = value.number_if()) return ExprValue::num(*number);
  if (const std::string* text = value.text_if()) {
    // Numeric text becomes a number here, so "12.5" takes part in arithmetic while "12 mm" stays
    // text.
    if (std::optional<double> number = text_to_number(*text)) return ExprValue::num(*number);
    return ExprValue::text(*text);
  }
  // The list pointer is used unchecked: a setting that is neither number nor text must be a list.
  const mark_base::SettingValue::List& list = *value.list_if();
  ExprValue::List out;
  out.reserve(list.size());
  for (const mark_base::SettingValue& element : list) out.push_back(expr_value_from_setting(element));
  return ExprValue::list(std::move(out));
}

std::optional<ExprValue> param_value_lookup(const mark_base::Settings::Map& params, std::string_view name) {
  const auto found = params.find(name);
  if (found == params.end()) return std::nullopt;
  return expr_value_from_setting(found->second);
}

}  // namespace kolvo::definition
