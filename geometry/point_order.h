// The one ascending order of 2-D points: x first, then y, each under the IEEE
// 754 total order of doubles (-0 before +0, every NaN in a fixed place).
#pragma once

#include <bit>
#include <cstdint>
#include <span>

#include "geometry/point.h"

namespace kolvo::geometry {

// The total order as a signed-integer key.
inline std::int64_t total_order_key(double v) {
  const auto bits = std::bit_cast<std::int64_t>(v);
  return bits < 0 ? bits ^ 0x7fffffffffffffffll : bits;
}

inline bool sorts_before_xy(const Point& a, const Point& b) {
  const std::int64_t ax = total_order_key(a.x);
  const std::int64_t bx = total_order_key(b.x);
  if (ax != bx) return ax < bx;
  return total_order_key(a.y) < total_order_key(b.y);
}

// Sorts in place in that order; stable.
void sort_points_xy(std::span<Point> points);

}  // namespace kolvo::geometry
