// A part's `outline` table (or a hole of kind `outline`) as one closed contour,
// the form chosen by the first key present: `rectangle` (plain, rounded or
// arrow-pointed), `rounded` (one radius at every corner), `mirror` (a half
// about the y axis, rounded corners, optional crown) or a free path of line
// and arc steps. Millimetres, y up; counter-clockwise as the packs write them.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "definition/toml_value.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// `table` holds the step's `tab` and `when`.
struct OutlinePathStep {
  const definition::TomlTable* table = nullptr;
  std::string kind;  // line, arc, or any other key (refused by the outline)
  const definition::TomlValue* argument = nullptr;
};

// The first failure ends it. Changes neither input (the scope's memo may fill).
Result<geometry::Polygon> outline_from_steps(definition::EvalScope& scope, const definition::TomlValue& outline);

// Fails with "a path point is missing", "expected a list of numbers, got {}",
// "expected a number, got {}" or "a path point is two numbers".
Result<geometry::Point> read_path_point(definition::EvalScope& scope, const definition::TomlValue* value);

// Nothing when `when` is false; the kind is the first key other than `tab`
// and `when`, unchecked. Fails with "a step is a mapping", "an empty step" or
// the condition's error.
Result<std::optional<OutlinePathStep>> read_path_step(definition::EvalScope& scope, const definition::TomlValue& element);

}  // namespace kolvo::product
