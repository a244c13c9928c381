// A span of time as settings carry time-outs (an absent optional duration is
// not zero), with its debugging text: "0ns", "750µs", "1.5ms", "5s",
// "1.000000001s".
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kolvo {

struct Duration {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;  // below 1e9
  bool is_zero() const { return seconds == 0 && nanos == 0; }
  friend bool operator==(const Duration&, const Duration&) = default;

  static Duration from_millis(std::uint64_t millis) {
    return Duration{millis / 1000, static_cast<std::uint32_t>(millis % 1000) * 1000000u};
  }
  // Saturating.
  std::chrono::nanoseconds as_nanoseconds() const;
  // Rounded up, so a short span never becomes 0.
  std::uint64_t ceil_millis() const;
};

// Seconds when there are any, else the largest of ms, µs and ns the span
// reaches, with as many fraction digits as needed.
std::string debug_text(const Duration& duration);

}  // namespace kolvo
