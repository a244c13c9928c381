/*
 * Covers the numeric helpers where plain C++ is undefined or easy to get wrong: casts from double
 * to integers, three ways of rounding halves, and clamping with NaN or crossed bounds.
 */
#include "base/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kolvo {
namespace numeric_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Numeric, SaturatingCast) {
  struct Case {
    double in;
    std::int64_t i64;
    std::int32_t i32;
    std::uint8_t u8;
  };
  // Fractions are cut towards zero, NaN becomes 0, and values out of range stop at the nearest
  // limit: -2.9 gives -2 as a signed integer but 0 as uint8_t.
  const Case cases[] = {
      {0.0, 0, 0, 0},
      {2.9, 2, 2, 2},
      {-2.9, -2, -2, 0},
      {kNaN, 0, 0, 0},
      {kInf, INT64_MAX, INT32_MAX, 255},
      {-kInf, INT64_MIN, INT32_MIN, 0},
      {1e300, INT64_MAX, INT32_MAX, 255},
      {9.2233720368547758e18, INT64_MAX, INT32_MAX, 255},  // exactly 2^63
      {-9.2233720368547758e18, INT64_MIN, INT32_MIN, 0},
      {2147483647.5, 2147483647, INT32_MAX, 255},
      {2147483648.0, 2147483648, INT32_MAX, 255},
      {255.99, 255, 255, 255},
      {256.0, 256, 256, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(saturating_cast<std::int64_t>(c.in), c.i64);
    EXPECT_EQ(saturating_cast<std::int32_t>(c.in), c.i32);
    EXPECT_EQ(saturating_cast<std::uint8_t>(c.in), c.u8);
  }
}

TEST(Numeric, RoundingRules) {
  struct Case {
    double in, half_up, half_away, half_even;
  };
  // Two rows catch rounding done as floor(x + 0.5): 0.49999999999999994 + 0.5 already rounds to
  // 1.0, and 4503599627370497 + 0.5 rounds to the next even integer, ending in 498.
  const Case cases[] = {
      {2.5, 3, 3, 2},    {3.5, 4, 4, 4},      {-2.5, -2, -3, -2}, {-3.5, -3, -4, -4},
      {0.5, 1, 1, 0},    {-0.5, 0, -1, 0},    {1.4999, 1, 1, 1},  {1.5001, 2, 2, 2},
      {0.49999999999999994, 0, 0, 0},         {4503599627370497.0, 4503599627370497.0, 4503599627370497.0, 4503599627370497.0},
      {-7.0, -7, -7, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of a zero result goes unchecked.
    EXPECT_EQ(round_half_up(c.in), c.half_up);
    EXPECT_EQ(round_half_away(c.in), c.half_away);
    EXPECT_EQ(round_half_even(c.in), c.half_even);
  }
  // NaN never equals itself, so it has to be tested with isnan.
  EXPECT_TRUE(std::isnan(round_half_up(kNaN)));
  EXPECT_TRUE(std::isnan(round_half_even(kNaN)));
  EXPECT_EQ(round_half_up(kInf), kInf);
  EXPECT_EQ(round_half_even(-kInf), -kInf);
}

TEST(Numeric, ClampIsDefinedEverywhere) {
  EXPECT_EQ(clamp(5.0, 0.0, 10.0), 5.0);
  EXPECT_EQ(clamp(-1.0, 0.0, 10.0), 0.0);
  EXPECT_EQ(clamp(11.0, 0.0, 10.0), 10.0);
  EXPECT_TRUE(std::isnan(clamp(kNaN, 0.0, 10.0)));
  // Crossed bounds: the lower bound wins.
  EXPECT_EQ(clamp(5.0, 10.0, 0.0), 10.0);
  EXPECT_EQ(clamp(-5.0, 10.0, 0.0), 10.0);
  EXPECT_EQ(clamp(kInf, 0.0, 10.0), 10.0);
  // The integer form keeps the same rule: 3 between 5 and 1 gives 5.
  EXPECT_EQ(clamp(3, 5, 1), 5);
  EXPECT_EQ(clamp(3, 1, 5), 3);
}

}  // namespace
}  // namespace kolvo
