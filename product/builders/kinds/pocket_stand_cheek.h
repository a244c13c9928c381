// One cheek of the pocket stand: the side board that wraps the leaning
// pocket (back, front and floor boards) and stands on the counter, with a
// row of slots for each board's tabs.
//
// Millimetres, y up, the cheek's front on x = 0 and its floor line on y = 0
// (the layout's origin places the leaning pocket so).
#pragma once

#include <string>

#include "base/result.h"
#include "geometry/point.h"
#include "product/builders/kinds/pocket_stand_layout.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The point (u, v) of the pocket's leaning frame on the cheek: u across the
// pocket from the front board's inner face, v up from the floor's top.
geometry::Point pocket_frame_point(const PocketStandLayout& layout, double u, double v);

// The cheek named `name`: along the floor line, up behind the back board,
// over its top, down the slope to the front board's top and down its front
// (corners over the boards rounded by 4); slots for the back, front and floor
// boards in that order. At no lean the front's two lower corners coincide and
// only one is kept. The first failing service's sentence; nothing partial.
Result<part::PartGeometry> pocket_stand_cheek(const PocketStandLayout& layout, const std::string& name);

}  // namespace kolvo::product
