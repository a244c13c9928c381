// A degree scale along a straight edge marking where the rays from a centre,
// one per whole degree, cross it (a set square's hypotenuse read from its
// right-angle corner). Millimetres, y up; degrees counter-clockwise from +x.
// Ticks (token -1) stand on the side facing the centre; labels every ten
// degrees, each with a small circle as its degree sign.
#pragma once

#include "base/result.h"
#include "geometry/point.h"
#include "mark_base/art_record.h"

namespace kolvo::mark {

// Degrees 0 ... 360 (0 and 360 both) whose ray crosses from -> to: ticks 4 mm
// at tens, 2.5 mm at fives, 1.5 mm otherwise, then the labels. Only a label
// height of 0 or less fails, with the circle's message, once a label is due.
Result<mark_base::ArtRecord> draw_ray_scale(double label_height, geometry::Point centre, geometry::Point from,
                                 geometry::Point to);

}  // namespace kolvo::mark
