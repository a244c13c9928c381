// A side panel of a ring of walls round a regular polygon (regular_polygon,
// elements/ring_walk.h), both ends finger-jointed to mesh at the corner angle.
// Millimetres, y up, counter-clockwise.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/builders/elements/ring_walk.h"
#include "definition/kind_records/wall_ring.h"

namespace kolvo::product {

// The side less the corner's reach k (ring_reach) at each end, `ring.height`
// high, both ends fingered in opposite phases so all panels match and
// neighbours interlock. Fails with the blank's or finger joint's message.
Result<geometry::Polygon> ring_side_panel(const definition::WallRing& ring);

}  // namespace kolvo::product
