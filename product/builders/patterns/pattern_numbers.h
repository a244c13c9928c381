// Numeric conventions shared by every pattern generator (overflow-free
// midpoint, NaN-ignoring min/max, saturating counts), in one copy so tilings,
// lattices, vents and fretwork styles all round alike.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/numeric.h"
#include "geometry/point.h"

namespace kolvo::product {

// Halfway between a and b; finite whenever both are.
using geometry::midpoint;

// The smaller (larger) of two numbers; a NaN operand gives the other one.
inline double min_ignoring_nan(double a, double b) noexcept {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b < a ? b : a;
}
inline double max_ignoring_nan(double a, double b) noexcept {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b > a ? b : a;
}

// An already rounded count as int32: saturates at both ends, NaN gives 0.
inline std::int32_t sat_i32(double rounded) noexcept { return saturating_cast<std::int32_t>(rounded); }

}  // namespace kolvo::product
