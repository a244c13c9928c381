// A pocket stand cheek: the side board round the leaning pocket, standing on
// the counter, slotted for each board's tabs. Millimetres, y up, front on
// x = 0, floor line on y = 0 (where the layout's origin places the pocket).
#pragma once

#include <string>

#include "base/result.h"
#include "geometry/point.h"
#include "product/builders/kinds/pocket_stand_layout.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// u from the front board's inner face, v up from the floor's top.
geometry::Point pocket_frame_point(const PocketStandLayout& layout, double u, double v);

// Along the floor, up behind the back board, over it, down the slope to the
// front board and down its front (corners over boards rounded by 4); slots for
// back, front, floor in order. At no lean the front's lower corners coincide
// and one is kept. Fails with the first service's sentence; nothing partial.
Result<part::PartGeometry> pocket_stand_cheek(const PocketStandLayout& layout, const std::string& name);

}  // namespace kolvo::product
