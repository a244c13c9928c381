/*
 * Walks the ordered values once and sets the Num and Text entries one by one, while the TOOL
 * lookup reads the same map directly and returns an error instead of converting a text.
 */
#include "definition/expr/stock_values.h"

#include "definition/expr/eval.h"

namespace kolvo::definition {

mark_base::Settings copy_stock_setting_values(const ValueMap& values) {
  mark_base::Settings settings;
  for (const auto& [key, value] : values) {
    if (value.is_num()) {
      settings.set(key, mark_base::SettingValue(value.as_num()));
    } else if (value.is_text()) {
      settings.set(key, mark_base::SettingValue(value.as_text()));
    }
  }
  return settings;
}

Result<double> stock_tool(const ValueMap& values) {
  const ExprValue* tool = values.find("TOOL");
  if (tool == nullptr) return fail("the stock has no TOOL");
  if (!tool->is_num()) return fail(expected_number(*tool));
  return tool->as_num();
}

}  // namespace kolvo::definition
