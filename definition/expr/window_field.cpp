/*
 * Finds the field an entry names in the scope's definition and evaluates its corners there, x
 * before y, so the first corner that fails ends the call.
 */
#include "definition/expr/window_field.h"

#include <string>

#include "definition/expr/definition_values.h"

namespace kolvo::definition {

namespace {

Result<std::array<double, 2>> first_two(EvalScope& scope, const std::vector<Scalar>& scalars) {
  std::array<double, 2> pair{};
  // Both bounds are needed: the list {7} gives {7, 0}, and a third scalar is never evaluated, so
  // it cannot fail the call.
  for (std::size_t i = 0; i < pair.size() && i < scalars.size(); ++i) {
    KOLVO_TRY(ExprValue v, eval_scalar(scope, scalars[i]));
    if (!v.is_num()) return fail(expected_number(v));
    pair[i] = v.as_num();
  }
  return pair;
}

}  // namespace

Result<FieldRect> window_field(EvalScope& scope, const SpecTable& entry) {
  const TomlValue* name = entry.arg("field");
  if (name == nullptr || !name->is_string()) return fail("window has no field");
  const Field* field = scope.definition().fields.find(name->as_string());
  if (field == nullptr) return fail("no field " + name->as_string());
  FieldRect rect;
  KOLVO_TRY(rect.x, first_two(scope, field->x));
  KOLVO_TRY(rect.y, first_two(scope, field->y));
  return rect;
}

}  // namespace kolvo::definition
