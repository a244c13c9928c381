// The holes a part definition lists under `holes`, and grips, whose handle
// slots are cut into a field of the part. Millimetres, y up; a field's floor
// is y = 0. Yes/no keys (`fastener`, `window`) are read with spec_table_flag.
#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "definition/spec_table.h"
#include "definition/toml_value.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::mark {

// The entries (SpecTables named "hole") whose `when` holds, in definition
// order; none for an unknown part. The first failing `id` or `when` ends it.
Result<std::vector<definition::SpecTable>> part_hole_specs(definition::EvalScope& scope, std::string_view part_name);

// By the first shape key of `rounded`, `outline`, `box`, `circle`;
// "a hole is a circle or a rounded polygon" when it has none.
Result<geometry::Polygon> build_hole(definition::EvalScope& scope, const definition::SpecTable& entry);

// `rounded` holds `points` as (x, y) lists and one radius `round` for them all.
Result<geometry::Polygon> rounded_hole(definition::EvalScope& scope, const definition::TomlValue& rounded);

// `at`, `rim` or `width`: "a grip has a {key}" when absent, the evaluation's
// error, or "expected a number, got {}".
Result<double> grip_number(const definition::TomlValue& grip, definition::EvalScope& scope, std::string_view key);

// Handle slots in the field `width` wide centred on x, `rim` high: stadiums
// 0.44 × width long held to 100..140, 0.3 × that high at most 40, tops 10 mm
// under the rim (centred when that leaves under 10 mm below), one per 700 mm of
// width, added to the holes under the block "handle" and to the windows. Fails
// when the field is not taller than a slot and its 10 mm rim gap.
Result<part::PartGeometry> cut_handle(part::PartGeometry part, double x, double rim, double width);

}  // namespace kolvo::mark
