// Plates cut to the plan of the walls, grown or shrunk by an offset (a bottom
// inside the walls has the offset minus t), and the captured_bottom joints that
// hold one in the walls: in a slot along each wall (with tabs through the
// walls) or on a rabbet with optional ribs under it. Lengths in mm.
#pragma once

#include <string_view>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::definition {

// width, length, corner_radius (rect walls) or flats, side, corner_radius
// (regular walls) of a plate section or opening table. Fails with
// "no offset", "expected a number, got {v}" or "plate gives no {x}".
Result<ExprValue> plate_section_value(EvalScope& scope, const TomlTable& table, std::string_view x);

// Whether the captured_bottom joint sits on a rabbet: its style key, when
// present, evaluates to a value whose text is rabbet.
Result<bool> is_rabbet_style(EvalScope& scope, const SpecTable& joint);

// slot_thickness, floor_z, band, band_top, cavity_height, tab_width, tabs_{i}.
Result<ExprValue> slotted_bottom_value(EvalScope& scope, const SpecTable& joint, std::string_view x);

// rabbet_depth, rabbet_height, cavity_height, rib_height, rib_length,
// section_width; the slot names are 0 and tabs_{anything} the empty list.
Result<ExprValue> rabbet_bottom_value(EvalScope& scope, const SpecTable& joint, std::string_view x);

}  // namespace kolvo::definition
