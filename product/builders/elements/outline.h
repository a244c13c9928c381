// The outline language of part definitions: a part's `outline` table (and a
// hole of kind `outline`) made into one closed contour. Four forms, chosen by
// the first key present: `rectangle` (plain, rounded or with an arrow point),
// `rounded` (a polygon with one radius at every corner), `mirror` (one half of
// a symmetric outline, about the y axis, with rounded corners and an optional
// crown) and a free path of straight and arc steps.
//
// Millimetres, y up; every form runs counter-clockwise when written as the
// packs write it. Values are definition values evaluated in the scope.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "definition/toml_value.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// One step of a free path as read: its own table (holding `tab` and `when`),
// its kind key and the value under it.
struct OutlinePathStep {
  const definition::TomlTable* table = nullptr;
  std::string kind;  // line, arc, or any other key (refused by the outline)
  const definition::TomlValue* argument = nullptr;
};

// The closed outline, or the first failure. Reads the table and the scope and
// changes neither (the scope's memo may fill).
Result<geometry::Polygon> outline_from_steps(definition::EvalScope& scope, const definition::TomlValue& outline);

// A point of two numbers: "a path point is missing" for none, "expected a list
// of numbers, got {}", "expected a number, got {}", "a path point is two
// numbers".
Result<geometry::Point> read_path_point(definition::EvalScope& scope, const definition::TomlValue* value);

// One element of a free path: nothing when its `when` is false, else its kind
// key (the first key other than `tab` and `when`) and value. Fails with "a step
// is a mapping", "an empty step" or the condition's error. The kind is not
// checked here.
Result<std::optional<OutlinePathStep>> read_path_step(definition::EvalScope& scope, const definition::TomlValue& element);

}  // namespace kolvo::product
