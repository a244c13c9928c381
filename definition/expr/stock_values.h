// The bridge from an item's evaluated values to the settings form that the
// cut-parameter reader takes, and the TOOL lookup over those values.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/ordered_map.h"
#include "definition/expr/expr_value.h"

namespace kolvo::definition {

// In the order they were entered.
using ValueMap = OrderedMap<ExprValue>;

// Num and Text values under the same key; Bool and List values are left out.
// No read-key record.
mark_base::Settings copy_stock_setting_values(const ValueMap& values);

// "the stock has no TOOL" when missing, "expected a number, got {v}" when not
// a Num.
Result<double> stock_tool(const ValueMap& values);

}  // namespace kolvo::definition
