// Small numeric helpers shared by the search files.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace kolvo::nest {

// The IEEE 754 total order as a signed-integer key: -0 before +0, every NaN in
// a fixed place.
inline std::int64_t total_order_key(double v) {
  const auto bits = std::bit_cast<std::int64_t>(v);
  return bits < 0 ? bits ^ 0x7fffffffffffffffll : bits;
}

// Halfway between a and b without overflowing near the largest doubles.
inline double midpoint(double a, double b) {
  constexpr double kHalfMax = 8.988465674311579e307;
  if (std::fabs(a) <= kHalfMax && std::fabs(b) <= kHalfMax) return (a + b) / 2;
  return a / 2 + b / 2;
}

}  // namespace kolvo::nest
