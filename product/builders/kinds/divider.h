// The egg-crate divider's long and cross boards, notched half their height
// from the top at every crossing; both cut alike, one set turned over, so each
// crossing meets a slot from above and one from below. Millimetres; a board
// spans (0, 0) to (span, internal_height).
#pragma once

#include <vector>

#include "base/result.h"
#include "product/builders/joinery/stacking_edge.h"
#include "product/builders/kinds/divider_layouts.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Error code for every refusal of a board's outline (a size not above 0, a
// notch leaving no material or overrunning), its sentence kept.
inline constexpr const char* kDividerDoesNotFit = "does_not_fit";

// "divider_long": internal_length long, notched where the x − 1 cross boards
// stand. Fails with the notch row's sentence, or the edged panel's under
// kDividerDoesNotFit.
Result<part::PartGeometry> divider_long_board(const DividerLayout& layout);
// "divider_cross": internal_width long, notched for the y − 1 long boards.
Result<part::PartGeometry> divider_cross_board(const DividerLayout& layout);

// In order; fails with "width must be > 0, got {}" (NaN included) or
// "depth must be non-zero".
Result<std::vector<StackingNotch>> divider_notches(const std::vector<double>& positions, double width, double depth);

}  // namespace kolvo::product
