/*
 * Spaces ribs evenly along the walls' inside length and picks a plate's thickness. rib_positions
 * and rib_gap hold the same gap formula, so a change to one belongs in both.
 */
#include "product/build/rib_layout.h"

#include <cmath>

#include "base/numeric.h"
#include "product/expr/definition_values.h"
#include "product/expr/eval.h"

namespace kolvo::product {

Result<std::vector<double>> rib_positions(EvalScope& scope, const SpecTable& section) {
  double n = 0;
  if (const TomlValue* ribs = section.arg("ribs")) {
    KOLVO_TRY(ExprValue value, eval_toml_value(scope, *ribs));
    if (!value.is_num()) return fail(expected_number(value));
    const double v = value.as_num();
    n = round_half_away(v > 0 ? v : 0.0);  // NaN counts as 0
  }
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(t, scope.number("t"));
  KOLVO_TRY(double length, scope.number("walls.inside_length"));
  const std::int32_t count = saturating_cast<std::int32_t>(n);
  std::vector<double> positions;
  if (count <= 0) return positions;
  // n ribs leave n + 1 equal gaps. With length 200, t 5 and n 3 the gap is 46.25 and the centres
  // are 53.75, 105 and 156.25, counted from one t before the inside begins.
  const double gap = (length - n * t) / (n + 1);
  const double step = t + gap;
  const double first = t / 2 + step;
  positions.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) positions.push_back(first + i * step);
  return positions;
}

Result<double> rib_gap(EvalScope& scope, double n) {
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double length, scope.number("walls.inside_length"));
  return (length - n * t) / (n + 1);
}

// A string `plate` names the part whose thickness counts; with none, or another type, the stock's
// t does.
Result<double> plate_thickness(EvalScope& scope, const SpecTable& section) {
  const TomlValue* plate = section.arg("plate");
  if (plate != nullptr && plate->is_string()) return scope.part_thickness(plate->as_string());
  return scope.number("t");
}

}  // namespace kolvo::product
