// Count, width and centres of equal features along a span, from a pitch, a
// least count and a width range; a part's tabs and its mate's slots share a row.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "product/builders/joinery/tab_row.h"

namespace kolvo::product {

struct PitchSpec {
  double max_width = 0.0;    // mm, unless the count was lowered
  double targetPitch = 0.0;  // mm, centre to centre, > 0
  double min_width = 0.0;    // mm
  std::int32_t min_count = 0;  // before the width rule lowers the count
};

// Centres ascending from the span's start at 0, within margin + inset to
// length − margin − inset (negative or NaN inset: 0); features take half their
// pitch, the count dropping while narrower than min_width. Only the pitch is
// checked: "targetPitch must be > 0, got {}".
Result<PositionRow> pitched_positions(double length, double margin, double inset, const PitchSpec& spec);

}  // namespace kolvo::product
