// An arc's rise over a chord, for crowns and concentric stacked arcs: widening
// the radius by an offset lowers the rise over the same chord.
#pragma once

#include "base/result.h"

namespace kolvo::product {

struct ArcRise {
  double half = 0.0;  // mm, half the chord, as given
  double rise = 0.0;  // mm
  friend bool operator==(const ArcRise&, const ArcRise&) = default;
};

// R = offset + (half² + height²) / (2 height); rise = R − √(R² − half²).
// Fails with "half and height must be > 0", or when R < half (no such arc) with
// "an offset of {} leaves a radius of {} mm, shorter than the half chord {}".
Result<ArcRise> arc_from_half_and_height(double half, double height, double offset);

}  // namespace kolvo::product
