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

}  // namespace kolvo::nest
