// The bridge from an item's evaluated values to the settings form that the
// cut-parameter reader takes, and the TOOL lookup over those values.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/ordered_map.h"
#include "definition/expr/expr_value.h"

namespace kolvo::definition {

// Named values of an item, in the order they were entered.
using ValueMap = OrderedMap<ExprValue>;

// A settings map holding every Num value as a number and every Text value as a
// text under the same key; Bool and List values are left out. The result has
// no read-key record.
mark_base::Settings copy_stock_setting_values(const ValueMap& values);

// The TOOL entry as a number: "the stock has no TOOL" when it is missing,
// "expected a number, got {v}" when it is not a Num.
Result<double> stock_tool(const ValueMap& values);

}  // namespace kolvo::definition
