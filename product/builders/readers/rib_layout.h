// Ribs: board-thick cross panels at equal gaps between the end walls; and a
// section plate's thickness (it may be another stock). Positions are rib
// centres, mm from the first end wall's outer face.
#pragma once

#include <vector>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// `ribs` (absent: none; whole, 0 to 1000) over walls.inside_length: t, a gap,
// the first rib, .... t and the length are read even for none. Fails with
// "expected a number, got {}", "{} is not a whole number from 0 to 1000" or the scope's message.
Result<std::vector<double>> rib_positions(definition::EvalScope& scope, const definition::SpecTable& section);

// (inside length − n × t) / (n + 1).
Result<double> rib_gap(definition::EvalScope& scope, double n);

// Of the `plate` part's stock; t when `plate` is missing or not a text.
Result<double> plate_thickness(definition::EvalScope& scope, const definition::SpecTable& section);

}  // namespace kolvo::product
