// The egg-crate divider's boards: long boards spanning the host box's inside
// length and cross boards spanning its inside width, each notched half its
// height from the top edge at every crossing. Both sets are cut alike; one
// goes in turned over, so at each crossing one board is slotted from above
// and the other from below. Millimetres; a board lies from (0, 0) to (span,
// internal_height).
#pragma once

#include <vector>

#include "base/result.h"
#include "product/builders/joinery/stacking_edge.h"
#include "product/builders/kinds/divider_layouts.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The error code of a board that does not fit the box's inside: every
// refusal of the board's outline (a size not above 0, a notch that leaves no
// material or overruns the board), its sentence kept as it is.
inline constexpr const char* kDividerDoesNotFit = "does_not_fit";

// "divider_long": internal_length long, notched where the x − 1 cross boards
// stand. Fails with the notch row's sentence, or the edged panel's under
// kDividerDoesNotFit.
Result<part::PartGeometry> divider_long_board(const DividerLayout& layout);
// "divider_cross": internal_width long, notched where the y − 1 long boards stand.
Result<part::PartGeometry> divider_cross_board(const DividerLayout& layout);

// One notch per position, in order: "width must be > 0, got {}" (NaN
// included), "depth must be non-zero".
Result<std::vector<StackingNotch>> divider_notches(const std::vector<double>& positions, double width, double depth);

}  // namespace kolvo::product
