#include "base/float_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>

namespace kolvo {
namespace {

TEST(FloatText, DebugAndDisplayForms) {
  struct Case {
    double in;
    const char* debug;
    const char* display;
  };
  const Case cases[] = {
      {5.0, "5.0", "5"},
      {0.0, "0.0", "0"},
      {-0.0, "-0.0", "-0"},
      {0.1, "0.1", "0.1"},
      {-2.5, "-2.5", "-2.5"},
      {1.0 / 3.0, "0.3333333333333333", "0.3333333333333333"},
      {0.0001, "0.0001", "0.0001"},
      {0.00001, "1e-5", "0.00001"},
      {1.5e-7, "1.5e-7", "0.00000015"},
      {1e15, "1000000000000000.0", "1000000000000000"},
      {1e16, "1e16", "10000000000000000"},
      {1.5e16, "1.5e16", "15000000000000000"},
      {123456.789, "123456.789", "123456.789"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN"},
      {std::numeric_limits<double>::infinity(), "inf", "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf", "-inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug);
    EXPECT_EQ(format_debug(c.in), c.debug);
    EXPECT_EQ(format_display(c.in), c.display);
  }
}

TEST(FloatText, ShortestDigitsDecomposition) {
  ShortestDigits d = shortest_digits(-1234.5);
  EXPECT_TRUE(d.negative);
  EXPECT_EQ(d.digits, "12345");
  EXPECT_EQ(d.point, 4);
  d = shortest_digits(0.00123);
  EXPECT_EQ(d.digits, "123");
  EXPECT_EQ(d.point, -2);
  d = shortest_digits(100.0);
  EXPECT_EQ(d.digits, "1");
  EXPECT_EQ(d.point, 3);
}

TEST(FloatText, EveryFormReadsBackExactly) {
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    for (const std::string& text : {format_debug(v), format_display(v), shortest_repr(v)}) {
      double back = 0;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
      ASSERT_EQ(ec, std::errc()) << text;
      ASSERT_EQ(back, v) << text;
    }
  }
}

}  // namespace
}  // namespace kolvo
