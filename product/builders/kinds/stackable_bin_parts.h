// The stackable bin's sides (on the stacking edge, taking every other panel's
// tabs) and the loose cross bar hooked over their tops to keep them parallel
// while the glue sets. Millimetres, y up; a side runs from the front plane
// (x = 0, its slanted front reaching past it) to x = d, feet on y = 0.
#pragma once

#include "base/result.h"
#include "product/builders/kinds/stackable_bin_layout.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// "left_side" or "right_side": the stacking edge below and (raised by h)
// above, ramps reverse curves of radius 2T; the front slanted along the
// retainer; slots for the bottom's, back's and retainer's tabs. Right is left
// mirrored about d/2. Fails with the first service's sentence; nothing partial.
Result<part::PartGeometry> stackable_bin_side(const StackableBinLayout& layout, bool right);

// "cross_bar": w + 12 by 3T + 8, a notch T + gap wide and 3T deep over each
// wall (6 mm of bar beyond); notch corners at the cutter's radius, upper corners 2.
Result<part::PartGeometry> stackable_bin_cross_bar(const StackableBinLayout& layout);

}  // namespace kolvo::product
