// Ribs: cross panels of board thickness standing at equal gaps between the
// two end walls of a product, and the thickness of a section's plate, which
// may be cut from another stock than the product's own. Positions are rib
// centres, mm along the length from the outer face of the first end wall.
#pragma once

#include <vector>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// The section's `ribs` (absent: none; a whole number from 0 to 1000) spread
// over walls.inside_length: t, a gap, the first rib, and so on. t and the
// inside length are read even for no ribs. Fails with "expected a number, got
// {}", "{} is not a whole number from 0 to 1000" or the scope's message.
Result<std::vector<double>> rib_positions(definition::EvalScope& scope, const definition::SpecTable& section);

// (inside length − n × t) / (n + 1).
Result<double> rib_gap(definition::EvalScope& scope, double n);

// The thickness of the stock the section's `plate` part is cut from, or t
// when `plate` is missing or not a text.
Result<double> plate_thickness(definition::EvalScope& scope, const definition::SpecTable& section);

}  // namespace kolvo::product
