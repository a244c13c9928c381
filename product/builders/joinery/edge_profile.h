// A shape grown out of one straight edge of a closed outline: the caller gives
// eight points measured along the edge (from its first vertex) and out of it
// (to the right of the edge's direction, so outward for a counter-clockwise
// outline in a y-up frame), each with a corner radius; the points are joined
// in order, rounded, and spliced into the outline in place of the edge.
// Millimetres. It knows nothing of what the shape is for.
#pragma once

#include <array>
#include <cstddef>

#include "base/result.h"
#include "geometry/polygon.h"

namespace kolvo::product {

struct ProfilePoint {
  double along = 0.0;
  double out = 0.0;
  double radius = 0.0;  // 0 leaves a sharp corner
};

using EdgeProfile = std::array<ProfilePoint, 8>;

// The outline with the profile grown on edge `edge`; the input is only read.
// Fails with "growing a profile on an arc edge is not supported", "no edge {}
// in an outline of {} vertices", "zero-length edge {} cannot carry a profile",
// "Polygon requires at least 2 vertices, got {}", or the rounding's or the
// polygon constructor's message.
Result<geometry::Polygon> grow_edge_profile(const geometry::Polygon& outline, std::size_t edge,
                                            const EdgeProfile& profile);

}  // namespace kolvo::product
