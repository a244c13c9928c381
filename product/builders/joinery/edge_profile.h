// A shape grown from a straight edge: eight points along the edge (from its
// first vertex) and out of it (right of its direction: outward on a
// counter-clockwise y-up outline), each with a radius, joined, rounded and
// spliced in place of the edge. Millimetres; purpose-blind.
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

// Fails with "growing a profile on an arc edge is not supported",
// "no edge {} in an outline of {} vertices", "zero-length edge {} cannot carry a profile",
// "Polygon requires at least 2 vertices, got {}", or the rounding's or polygon constructor's message.
Result<geometry::Polygon> grow_edge_profile(const geometry::Polygon& outline, std::size_t edge,
                                            const EdgeProfile& profile);

}  // namespace kolvo::product
