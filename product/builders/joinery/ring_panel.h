// One side panel of a ring of walls built round a regular polygon (the N-gon
// itself is regular_polygon, elements/ring_walk.h), finger-jointed at both ends to mesh with its
// neighbours at the ring's corner angle. Millimetres, y up, counter-clockwise.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/builders/elements/ring_walk.h"
#include "definition/kind_records/wall_ring.h"

namespace kolvo::product {

// The side less the corner's reach k at each end (ring_reach), `ring.height` high, fingers
// grown out of both ends in opposite phases so that every panel is the same
// and neighbours interlock. Fails with the blank's or the finger joint's message.
Result<geometry::Polygon> ring_side_panel(const definition::WallRing& ring);

}  // namespace kolvo::product
