// Captured bottom tabs through the walls just above their lower edge: width
// and centres per side, spread evenly between margins (with `inset`) or fitted
// into the stretches crown indents leave free, gaps leaving the cutter room.
// Positions are mm along a side from its start, increasing; sides follow
// EvalScope::wall_sides. Counts are bounded only by the lengths: the settings'
// ranges keep them sane.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/derived_services.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Fails with the scope's or section's message, "expected true or false, got {}"
// from a crown indent's `when`, or linspace's message.
Result<definition::BottomTabs> captured_bottom_tabs(definition::EvalScope& scope, const definition::SpecTable& section);

// Margins max(`inset`, web + t + midpoint of tab width and joint allowance);
// one tab mid-length when they meet, else as many as width and spacing allow.
Result<std::vector<double>> tab_positions_along(double x, double inset, double tab_width, double joint, double t,
                                                double web, double spacing);

// The most (about one per 2d at most) fitting [start, end] with equal gaps of
// at least min_gap (less 1e-9) between and at the ends; empty when none fits.
std::vector<double> spread_tabs_in_span(double start, double end, double d, double min_gap);

}  // namespace kolvo::product
