// Between an item's stored parameter values and the expression language.
#pragma once

#include <optional>
#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/expr_value.h"

namespace kolvo::definition {

// A Num's number; any other value fails with "expected a number, got {v}" (a
// text that looks like a number is not read here).
Result<double> expect_number(const ExprValue& value);

// A number as Num; a text that reads whole as a decimal number (text_to_number:
// no blanks, no unit) as Num, any other as Text; a list element by element.
// Never Bool.
ExprValue expr_value_from_setting(const mark_base::SettingValue& value);

// Exactly this key, converted as above; none for a key the map lacks, so the
// evaluator treats it as any name it cannot resolve.
std::optional<ExprValue> param_value_lookup(const mark_base::Settings::Map& params, std::string_view name);

}  // namespace kolvo::definition
