// How many equal features a span gets, how wide each is and where their
// centres lie, from a wanted pitch, a minimum count and a width range. The
// tabs of a part and the slots of its mate are cut from one such row.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "product/builders/joinery/tab_row.h"

namespace kolvo::product {

struct PitchSpec {
  double max_width = 0.0;    // mm, the widest a feature is made unless the count was lowered
  double targetPitch = 0.0;  // mm, the wanted centre-to-centre distance, > 0
  double min_width = 0.0;    // mm, the narrowest a feature may be
  std::int32_t min_count = 0;  // the fewest features before the width rule lowers the count
};

// The centres, ascending from the span's start at 0, and the common width. The
// usable stretch runs from margin + inset to length − margin − inset (a
// negative or NaN inset counts as 0); features take half their pitch, and the
// count drops while they would be narrower than min_width. Only the pitch is
// checked: "targetPitch must be > 0, got {}".
Result<PositionRow> pitched_positions(double length, double margin, double inset, const PitchSpec& spec);

}  // namespace kolvo::product
