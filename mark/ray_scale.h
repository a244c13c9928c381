// A ray scale: a degree scale along a straight edge that marks where the rays
// from a centre point, one per whole degree, cross the edge (a set square's
// hypotenuse read from its right-angle corner).
//
// Conventions: millimetres, y up; degrees counter-clockwise from +x about the
// centre. Ticks are stroke paths with the token -1 and stand on the side of the
// segment that faces the centre; labels are single-stroke numbers every ten
// degrees, each with a small circle as its degree sign.
#pragma once

#include "base/result.h"
#include "geometry/point.h"
#include "mark_base/art_record.h"

namespace kolvo::mark {

// The ticks of every whole degree 0 ... 360 whose ray crosses the segment
// from -> to (0 and 360 both, where that ray crosses), 4 mm at tens, 2.5 mm at
// fives, 1.5 mm otherwise, then the labels. A label height of 0 or less fails
// with the circle's message once a label is due; nothing else fails.
Result<mark_base::ArtRecord> draw_ray_scale(double label_height, geometry::Point centre, geometry::Point from,
                                 geometry::Point to);

}  // namespace kolvo::mark
