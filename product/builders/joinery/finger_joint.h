// Finger joints: equal fingers, every other grown (cut, with a negative depth)
// by grow_edge_tabs. Same count and opposite parity interlock: each grown
// finger's inner sides move in by c / 2 (c the joint allowance), so a finger
// g − c wide enters a gap g + c wide with c of play a side (c < 0 overlaps by |c|).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/result.h"
#include "geometry/polygon.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {

// `first_grown` grows fingers 0, 2, 4, ... (0 at the edge's start), else 1, 3, 5, ....
// Fails with "fingerCount must be >= 2, got {}", "no edge {} in an outline of {} vertices",
// "{} fingers leave a {}mm segment, too small for the {}mm fit clearance", or grow_edge_tabs' messages.
Result<geometry::Polygon> cut_finger_joint(const geometry::Polygon& outline, std::size_t edge, bool first_grown,
                                           const definition::CutParams& cut, std::int32_t finger_count, double depth);

// jointFit, less the kerf on a laser.
double finger_clearance(const definition::CutParams& cut);

}  // namespace kolvo::product
