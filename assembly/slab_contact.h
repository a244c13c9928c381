// Whether two placed parts' material overlaps by more than a tolerance; parts
// that merely touch do not meet. The planner asks it many times per step, so
// the boxes are compared before any slab is formed. Each slab of one part
// (assembly/oblique_slabs/slabs.h) is compared with each of the other as
// parallel, perpendicular or oblique. Millimetres.
#pragma once

#include "base/result.h"
#include "part/placed_part.h"

namespace kolvo::assembly {

// True when some slab pair overlaps beyond max(tolerance, a's press, b's
// press), a NaN among them passed over. Fails with the sentence of a polygon
// operation that could not be done.
Result<bool> slab_contact(const part::PlacedPart& a, const part::PlacedPart& b, double tolerance);

}  // namespace kolvo::assembly
