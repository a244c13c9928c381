// Replacements for C++ operations whose edge cases are undefined or
// surprising, and the three rounding rules the product texts and file formats
// rely on.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace kolvo {

// NaN gives 0, values beyond the range its minimum or maximum, the rest
// truncate toward zero.
template <std::integral I>
constexpr I saturating_cast(double value) noexcept {
  if (std::isnan(value)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
  // max()+1 is a power of two and exact as a double; max() itself may not be.
  constexpr double hi_exclusive = static_cast<double>(std::numeric_limits<I>::max() / 2 + 1) * 2.0;
  if (value <= lo) return std::numeric_limits<I>::min();
  if (value >= hi_exclusive) return std::numeric_limits<I>::max();
  return static_cast<I>(value);
}

// Rounds halves up (toward +inf): -2.5 -> -2, 2.5 -> 3.
inline double round_half_up(double value) noexcept {
  if (!std::isfinite(value)) return value;
  double f = std::floor(value);
  return (value - f >= 0.5) ? f + 1.0 : f;
}

// Rounds halves away from zero (std::round): -2.5 -> -3, 2.5 -> 3.
inline double round_half_away(double value) noexcept { return std::round(value); }

// Rounds halves to the even neighbour (banker's rounding): 2.5 -> 2, 3.5 -> 4.
inline double round_half_even(double value) noexcept {
  if (!std::isfinite(value)) return value;
  double r = std::round(value);
  if (std::fabs(value - std::trunc(value)) == 0.5) {
    r = 2.0 * std::round(value / 2.0);
  }
  return r;
}

// Defined for every input, unlike std::clamp: NaN gives NaN (the caller
// decides what it means); crossed bounds give lo (max(lo, min(value, hi))).
inline double clamp(double value, double lo, double hi) noexcept {
  if (std::isnan(value)) return value;
  if (value > hi) value = hi;
  if (value < lo) value = lo;
  return value;
}

template <std::integral I>
constexpr I clamp(I value, I lo, I hi) noexcept {
  if (value > hi) value = hi;
  if (value < lo) value = lo;
  return value;
}

}  // namespace kolvo
