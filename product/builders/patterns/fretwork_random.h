// The fretwork styles' seeded generator: java.util.Random's 48-bit LCG, its
// draws (next, nextDouble, nextInt(n)) reproduced exactly so a stored design
// always gives the same shapes. Caller-owned state advanced in place; nothing shared.
#pragma once

#include <cstdint>

namespace kolvo::product {

class FretworkRandom {
 public:
  static constexpr std::uint64_t kMultiplier = 0x5DEECE66Dull;
  static constexpr std::uint64_t kMask = (std::uint64_t{1} << 48) - 1;

  // The raw 48-bit state (java.util.Random's seed already scrambled).
  explicit constexpr FretworkRandom(std::uint64_t state) : state_(state & kMask) {}

  constexpr std::uint64_t state() const { return state_; }

  // One step, then the top `bits` (1 to 32) of the new state.
  constexpr std::uint32_t next(int bits) {
    state_ = (state_ * kMultiplier + 11) & kMask;
    return static_cast<std::uint32_t>(state_ >> (48 - bits));
  }

  // A number in [0, 1) from 53 bits of two steps.
  constexpr double unit() {
    const std::uint64_t high = next(26);
    const std::uint64_t low = next(27);
    return static_cast<double>((high << 27) + low) * 0x1p-53;
  }

  // A uniform integer in [0, n) for n >= 1 (0 for smaller n), rejecting the
  // draws that would bias it.
  constexpr std::int32_t below(std::int32_t n) {
    if (n < 1) return 0;
    if ((n & (n - 1)) == 0) {
      return static_cast<std::int32_t>((static_cast<std::int64_t>(n) * next(31)) >> 31);
    }
    for (;;) {
      const std::int64_t r = next(31);
      const std::int64_t v = r % n;
      if (r - v + (n - 1) <= INT32_MAX) return static_cast<std::int32_t>(v);
    }
  }

  // +1 or −1 from the top bit of one step.
  constexpr int direction() {
    state_ = (state_ * kMultiplier + 11) & kMask;
    return (state_ >> 47) & 1 ? 1 : -1;
  }

 private:
  std::uint64_t state_;
};

// The fixed starting states of the seeded styles (java.util.Random seeds 306,
// 384, 338 and 154).
inline constexpr std::uint64_t kStarfieldState = 0x5DEECE75Full;
inline constexpr std::uint64_t kPebblesState = 0x5DEECE7EDull;
inline constexpr std::uint64_t kNetworkState = 0x5DEECE73Full;
inline constexpr std::uint64_t kCircuitState = 0x5DEECE6F7ull;

}  // namespace kolvo::product
