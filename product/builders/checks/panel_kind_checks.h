// The kind checks of the panel kinds, whose failures are about room on a
// panel: the cabinet carcass (openings, back inset, shelf-pin ladders, roller
// runners, the back's tab), the prism's faces (the author's own sentence with
// the reason filled in), and the rack panel's vents and fans. The numbers are
// the mechanical limits of the real goods: rack units of 44.45 mm, standard
// case fans, roller runners made in 50 mm steps, shelf-pin ladders that need
// 74 mm of depth. Millimetres.
#pragma once

#include <cstdint>
#include <string_view>

#include "product/builders/checks/kind_checks.h"

namespace kolvo::product {

// Runs on the `side_right` part only.
CheckOutcome check_cabinet(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// Every part with a `frustum` section: the author's sentence with its reason
// when the face cannot be made, then each holding `sign_text` mark's TEXT_H
// against the largest text height that fits the face.
CheckOutcome check_frustum(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// Every part: each `rack_vents` and `rack_fans` mark whose `when` holds.
CheckOutcome check_rack_panel(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// Every part: the maker's mark among the slots, the rounded corners' web to
// the nearest slot (only when CORNER_R is above 0), the screw holes against
// the cutter.
CheckOutcome check_skadis_panel(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// Whether a standard fan of size s fits a panel of n units with this cut web:
// the panel is n × 44.45 − 0.79 high, and each half of it must hold the web
// and the fan opening's two half-height margins. False for a size that is no
// standard fan; "a rack panel is at least 1U, got 0" for no units.
Result<bool> rack_fan_fits_units(double fan_size, double web, std::uint32_t units);

}  // namespace kolvo::product
