// Kind checks about room on a panel: the cabinet (openings, back inset,
// shelf-pin ladders, roller runners, the back's tab), the prism's faces (the
// author's sentence, reason filled in), the rack panel's vents and fans. The
// numbers are real goods' limits: 44.45 mm rack units, standard case fans,
// runners in 50 mm steps, shelf-pin ladders needing 74 mm of depth. Millimetres.
#pragma once

#include <cstdint>
#include <string_view>

#include "product/builders/checks/kind_checks.h"

namespace kolvo::product {

// Runs on the `side_right` part only.
CheckOutcome check_cabinet(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// Each `frustum` part: the author's sentence with its reason when the face
// cannot be made, then each holding `sign_text` mark's TEXT_H against the largest fit.
CheckOutcome check_frustum(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// Every part: each `rack_vents` and `rack_fans` mark whose `when` holds.
CheckOutcome check_rack_panel(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// Every part: the mark among the slots, the corners' web to the nearest slot
// (when CORNER_R is above 0), the screw holes against the cutter.
CheckOutcome check_skadis_panel(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// The panel (n × 44.45 − 0.79 high) must hold in each half the web and the
// fan opening's two half-height margins. False for a non-standard size;
// "a rack panel is at least 1U, got 0" for no units.
Result<bool> rack_fan_fits_units(double fan_size, double web, std::uint32_t units);

}  // namespace kolvo::product
