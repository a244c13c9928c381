// Shapes of products built round a regular polygon: the N-gon itself, and one
// side panel of a ring of walls, finger-jointed at both ends to mesh with its
// neighbours at the ring's corner angle. Millimetres, y up, counter-clockwise.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/kind_records/wall_ring.h"

namespace kolvo::product {

// The N-gon `width` across flats about (cx, cy), its first vertex at
// `rotation` degrees. Fails with "a polygon needs at least 3 sides, got {}" or
// the contour's own refusal.
Result<geometry::Polygon> regular_polygon(std::uint32_t sides, double cx, double cy, double width, double rotation);

// The side less the corner's reach k at each end (ring_reach), `ring.height` high, fingers
// grown out of both ends in opposite phases so that every panel is the same
// and neighbours interlock. Fails with the blank's or the finger joint's message.
Result<geometry::Polygon> ring_side_panel(const WallRing& ring);

}  // namespace kolvo::product
