// Captured bottom tabs: a bottom panel held in slots of the surrounding walls,
// its tabs passing through the walls just above their lower edge. This lays
// out the tab width and the tab centres along every wall side, either spread
// evenly between margins (the section has `inset`) or fitted into the
// stretches of each side left free by crown indents reaching the wall's
// bottom edge, with gaps that leave the cutter room.
//
// Positions are mm along a side from its start, increasing; sides follow
// EvalScope::wall_sides. Counts derived from lengths are bounded only by the
// lengths themselves: the settings' ranges keep them sane.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/derived_services.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// The tab width and per-side positions of the section (the hub's BottomTabs).
// Fails with the scope's or the section's message, "expected true or false,
// got {}" from a crown indent's `when`, or linspace's message.
Result<definition::BottomTabs> captured_bottom_tabs(definition::EvalScope& scope, const definition::SpecTable& section);

// The even layout along a length x: margins of the larger of `inset` and
// web + t + the midpoint of the tab width and the joint allowance, one tab at
// the middle when the margins meet, else as many as both the tab width and
// the spacing allow, spread from margin to margin.
Result<std::vector<double>> tab_positions_along(double x, double inset, double tab_width, double joint, double t,
                                                double web, double spacing);

// The most tabs of width d (at most about one per 2d of span) that fit the
// span [start, end] with equal gaps of at least min_gap (less 1e-9) between
// them and at both ends; empty when not even one fits.
std::vector<double> spread_tabs_in_span(double start, double end, double d, double min_gap);

}  // namespace kolvo::product
