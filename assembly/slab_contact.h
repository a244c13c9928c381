// Whether two parts placed in 3-D run into each other: whether their material
// overlaps by more than a tolerance. Parts that merely touch (face on face,
// edge on face) do not meet. The planner's clear-way sweep, its motion search
// and the parts moved clear along their motions (assembly/move_parts.h) ask it
// many times per step, so the boxes are compared before any slab is formed.
//
// Every part is one or more slabs (assembly/oblique_slabs/slabs.h); each slab
// of one part is compared with each slab of the other as parallel,
// perpendicular or oblique slabs. Millimetres.
#pragma once

#include "base/result.h"
#include "part/placed_part.h"

namespace kolvo::assembly {

// True when some slab of a and some slab of b overlap by more than
// t = max(tolerance, a's press, b's press) (a NaN among them passed over);
// false when the 3-D boxes are apart or no slab pair does. Fails with the
// sentence of a polygon operation that could not be done.
Result<bool> slab_contact(const part::PlacedPart& a, const part::PlacedPart& b, double tolerance);

}  // namespace kolvo::assembly
