/*
 * Converts a Duration to nanoseconds, milliseconds or text in integer arithmetic; both numeric
 * conversions stop at their type's maximum instead of wrapping.
 */
#include "base/duration.h"

#include <limits>

namespace kolvo {

std::chrono::nanoseconds Duration::as_nanoseconds() const {
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // Tested by division, before the product can overflow: 9223372036 s with 854775807 ns just fits,
  // one nanosecond more saturates.
  if (seconds > (kMax - nanos) / 1000000000u) return std::chrono::nanoseconds::max();
  return std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1000000000u + nanos));
}

std::uint64_t Duration::ceil_millis() const {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // 1 ns gives 1000000 / 1000000 = 1; below 1e9 nanos the sum fits 32 bits.
  const std::uint64_t part = (nanos + 999999u) / 1000000u;
  if (seconds > (kMax - part) / 1000u) return kMax;
  return seconds * 1000u + part;
}

namespace {

// "{whole}[.{fraction}]{unit}", the fraction of `rest` over `scale` written
// digit by digit with no trailing zeros.
std::string decimal(std::uint64_t whole, std::uint64_t rest, std::uint64_t scale, const char* unit) {
  std::string text = std::to_string(whole);
  if (rest != 0) {
    text += '.';
    // Needs rest below scale, so each quotient is one digit: 500000 over 1000000 writes 5, leaves
    // 0 and stops.
    for (std::uint64_t digit = scale / 10; rest != 0 && digit != 0; digit /= 10) {
      text += static_cast<char>('0' + rest / digit);
      rest %= digit;
    }
  }
  return text + unit;
}

}  // namespace

std::string debug_text(const Duration& d) {
  if (d.seconds > 0) return decimal(d.seconds, d.nanos, 1000000000u, "s");
  if (d.nanos >= 1000000u) return decimal(d.nanos / 1000000u, d.nanos % 1000000u, 1000000u, "ms");
  if (d.nanos >= 1000u) return decimal(d.nanos / 1000u, d.nanos % 1000u, 1000u, "µs");
  return std::to_string(d.nanos) + "ns";
}

}  // namespace kolvo
