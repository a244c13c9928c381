/*
 * Checks how a duration of seconds plus nanoseconds is printed, and that its conversions stop at
 * the largest value instead of wrapping.
 */
#include "base/duration.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace kolvo {
namespace duration_test {

TEST(Duration, DebugText) {
  struct Case {
    Duration duration;
    const char* text;
  };
  // The unit is the largest one that leaves a whole part of at least 1, with trailing zeros
  // dropped: 1500 ns prints as 1.5µs. Seconds are the largest unit, so 120 s stays 120s.
  for (const Case& c : {Case{{0, 0}, "0ns"}, Case{{0, 1}, "1ns"}, Case{{0, 999}, "999ns"}, Case{{0, 1000}, "1µs"},
                        Case{{0, 750000}, "750µs"}, Case{{0, 1500}, "1.5µs"}, Case{{0, 1500000}, "1.5ms"},
                        Case{{0, 100000000}, "100ms"}, Case{{0, 123456789}, "123.456789ms"}, Case{{5, 0}, "5s"},
                        Case{{1, 500000000}, "1.5s"}, Case{{1, 1}, "1.000000001s"},
                        Case{{120, 0}, "120s"}}) {
    EXPECT_EQ(debug_text(c.duration), c.text);
  }
}

TEST(Duration, ConversionsSaturate) {
  EXPECT_EQ(Duration::from_millis(1500), (Duration{1, 500000000}));
  EXPECT_EQ((Duration{1, 1}).as_nanoseconds(), std::chrono::nanoseconds(1000000001));
  EXPECT_EQ((Duration{std::numeric_limits<std::uint64_t>::max(), 0}).as_nanoseconds(),
            std::chrono::nanoseconds::max());
  // Rounds up, so a single nanosecond already counts as a full millisecond.
  EXPECT_EQ((Duration{0, 1}).ceil_millis(), 1u);
  EXPECT_EQ((Duration{2, 0}).ceil_millis(), 2000u);
  EXPECT_EQ((Duration{std::numeric_limits<std::uint64_t>::max(), 5}).ceil_millis(),
            std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace kolvo
