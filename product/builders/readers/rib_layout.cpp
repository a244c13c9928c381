/*
 * Turns a section and its scope into cross-panel positions, the gap between panels, and a plate's
 * thickness. The position list and the single gap repeat one formula in two functions, so a change
 * to one has to be made in the other.
 */
#include "product/builders/readers/rib_layout.h"

#include <cstdint>

#include "definition/kind_records/whole_number.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"

namespace kolvo::product {

Result<std::vector<double>> rib_positions(definition::EvalScope& scope, const definition::SpecTable& section) {
  std::uint32_t count = 0;
  if (const definition::TomlValue* ribs = section.arg("ribs")) {
    KOLVO_TRY(definition::ExprValue value, definition::eval_toml_value(scope, *ribs));
    if (!value.is_num()) return fail(definition::expected_number(value));
    // The count sizes the list: a whole number within the cap, as copy counts are.
    KOLVO_TRY(count, definition::whole_number_in_range(value.as_num()));
  }
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double length, scope.number("walls.inside_length"));
  std::vector<double> positions;
  if (count == 0) return positions;
  const double n = count;
  // n ribs leave n + 1 gaps. With t = 6, a length of 300 and 2 ribs, the gap is 96, the step 102
  // and the centres 105 and 207.
  const double gap = (length - n * t) / (n + 1);
  const double step = t + gap;
  const double first = t / 2 + step;
  positions.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) positions.push_back(first + i * step);
  return positions;
}

Result<double> rib_gap(definition::EvalScope& scope, double n) {
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double length, scope.number("walls.inside_length"));
  return (length - n * t) / (n + 1);
}

Result<double> plate_thickness(definition::EvalScope& scope, const definition::SpecTable& section) {
  const definition::TomlValue* plate = section.arg("plate");
  // Only a literal string selects another part's stock; it is passed on as written, not evaluated.
  if (plate != nullptr && plate->is_string()) return scope.part_thickness(plate->as_string());
  return scope.number("t");
}

}  // namespace kolvo::product
