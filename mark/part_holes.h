// The holes a part definition lists under `holes`: round holes, rounded boxes,
// rounded polygons, holes of any outline, and grips, whose handle slots are
// cut into a field of the part. Millimetres, y up; a field's floor is y = 0.
//
// A yes/no key of an entry (`fastener`, `window`) is read with
// spec_table_flag (mark_readers.h).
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

// The hole entries of the named part (each a SpecTable named "hole") whose
// `when` holds, in definition order; none for an unknown part. The first
// failing entry (its `id`, its `when`) ends the call.
Result<std::vector<definition::SpecTable>> part_hole_specs(definition::EvalScope& scope, std::string_view part_name);

// The closed outline of one entry by its first shape key of `rounded`,
// `outline`, `box`, `circle`; "a hole is a circle or a rounded polygon" when it
// has none.
Result<geometry::Polygon> build_hole(definition::EvalScope& scope, const definition::SpecTable& entry);

// The value of `rounded`: `points` written out as a list of (x, y) lists and one
// radius `round` for every corner.
Result<geometry::Polygon> rounded_hole(definition::EvalScope& scope, const definition::TomlValue& rounded);

// A number of a grip's table (`at`, `rim`, `width`): "a grip has a {key}" when
// absent, the evaluation's error, or "expected a number, got {}".
Result<double> grip_number(const definition::TomlValue& grip, definition::EvalScope& scope, std::string_view key);

// Handle slots cut into the field of width `width` centred on x, `rim` high:
// stadiums of length 0.44 × width held to 100..140 and height 0.3 × that, at
// most 40, their tops 10 mm under the rim (centred in the field when that
// leaves under 10 mm below them), one per 700 mm of width. Each slot joins the
// holes under the block "handle" and the windows. Fails when the field is not
// taller than a slot and its 10 mm rim gap.
Result<part::PartGeometry> cut_handle(part::PartGeometry part, double x, double rim, double width);

}  // namespace kolvo::mark
