// Integer to integer, saturating instead of wrapping (a 32-bit unsigned
// revision in a signed 32-bit field stops at 2147483647, never turns
// negative). The float-to-integer twin is numeric.h's saturating_cast.
#pragma once

#include <concepts>
#include <limits>
#include <utility>

namespace kolvo {

template <std::integral To, std::integral From>
constexpr To saturating_narrow(From value) noexcept {
  if (std::cmp_less(value, std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
  if (std::cmp_greater(value, std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
  return static_cast<To>(value);
}

}  // namespace kolvo
