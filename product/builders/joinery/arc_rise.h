// The rise of a circular arc over a chord, for crowns and stacked arcs that
// share a centre: an arc through the chord's ends at a given height, its
// radius widened by an offset, rises less over the same chord.
#pragma once

#include "base/result.h"

namespace kolvo::product {

struct ArcRise {
  double half = 0.0;  // mm, half the chord, as given
  double rise = 0.0;  // mm
  friend bool operator==(const ArcRise&, const ArcRise&) = default;
};

// R = offset + (half² + height²) / (2 height); rise = R − √(R² − half²).
// Fails with "half and height must be > 0", or with "an offset of {} leaves a
// radius of {} mm, shorter than the half chord {}" when R < half (no such arc).
Result<ArcRise> arc_from_half_and_height(double half, double height, double offset);

}  // namespace kolvo::product
