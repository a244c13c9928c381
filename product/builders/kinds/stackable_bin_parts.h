// The stackable bin's two special pieces: the sides, which stand on the
// stacking edge and take every other panel's tabs, and the loose cross bar
// that hooks over both sides' tops to hold them parallel while the glue sets.
//
// Millimetres, y up. A side is drawn from the bin's front plane (x = 0) back
// to x = d with its feet on y = 0; its slanted front reaches in front of
// x = 0. Both are built from the bin's resolved layout alone.
#pragma once

#include "base/result.h"
#include "product/builders/kinds/stackable_bin_layout.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// "left_side" or "right_side" (`right`): the stacking edge below and, raised
// by h, above, its ramps reverse curves of radius 2T; the slanted front along
// the retainer; the slots for the bottom's tabs (over the feet), the back's
// and the retainer's. The right side is the left mirrored about d/2. The first
// failing service's sentence; nothing partial.
Result<part::PartGeometry> stackable_bin_side(const StackableBinLayout& layout, bool right);

// "cross_bar": w + 12 long and 3T + 8 high, with a notch T + gap wide and 3T
// deep over each side's wall (6 mm of bar beyond each); the notches' inner
// corners take the cutter's radius, the bar's upper corners a radius of 2.
Result<part::PartGeometry> stackable_bin_cross_bar(const StackableBinLayout& layout);

}  // namespace kolvo::product
