#include "base/float_text.h"
#include "base/given_number.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scoped_locale.h"

namespace kolvo {
namespace float_text_test {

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

// The two fixed-decimal forms differ exactly where the shortest digits and the
// double's exact value fall on different sides of a half.
// A given number is quoted whole up to where its digits would bury the
// sentence, and by its exponent beyond.
TEST(FloatText, GivenNumbersStayShort) {
  EXPECT_EQ(format_given(300), "300");
  EXPECT_EQ(format_given(-0.25), "-0.25");
  EXPECT_EQ(format_given(999999999999999), "999999999999999");
  EXPECT_EQ(format_given(-1e300), "-1e300");
  EXPECT_EQ(format_given(std::numeric_limits<double>::max()), "1.7976931348623157e308");
  EXPECT_EQ(format_given(5e-324), "5e-324");
  EXPECT_EQ(format_given(-1e-300), "-1e-300");
  EXPECT_EQ(format_given(0.000001), "0.000001");
  EXPECT_EQ(format_given(-0.0), "-0");
  EXPECT_EQ(format_given(std::nan("")), "NaN");
}

TEST(FloatText, FixedDecimalForms) {
  struct Case {
    double value;
    int decimals;
    const char* shortest_rounded;
    const char* correctly_rounded;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (Case c : {
           Case{2.675, 2, "2.68", "2.67"},          // the double lies just below 2.675
           Case{1.005, 2, "1.01", "1.00"},
           Case{0.125, 2, "0.13", "0.12"},          // exact half: digits round up, printf to even
           Case{2.5, 0, "3", "2"},
           Case{0.5, 0, "1", "0"},
           Case{9.96, 1, "10.0", "10.0"},           // carry through the nines adds a digit
           Case{0.96, 1, "1.0", "1.0"},
           Case{999.5, 0, "1000", "1000"},
           Case{12.0, 3, "12.000", "12.000"},
           Case{1200.0, 0, "1200", "1200"},
           Case{0.004, 2, "0.00", "0.00"},
           Case{0.005, 2, "0.01", "0.01"},
           Case{1e-300, 2, "0.00", "0.00"},
           Case{-0.001, 2, "-0.00", "-0.00"},       // the sign stays on a value that rounds to zero
           Case{-0.0, 1, "-0.0", "-0.0"},
           Case{-2.675, 2, "-2.68", "-2.67"},
           Case{1e21, 0, "1000000000000000000000", "1000000000000000000000"},
           Case{0.1, -3, "0", "0"},
       }) {
    EXPECT_EQ(format_fixed_decimals(c.value, c.decimals), c.shortest_rounded) << c.value << " " << c.decimals;
    EXPECT_EQ(format_fixed(c.value, c.decimals), c.correctly_rounded) << c.value << " " << c.decimals;
  }
  EXPECT_EQ(format_fixed_decimals(std::nan(""), 2), "NaN");
  EXPECT_EQ(format_fixed_decimals(inf, 2), "Infinity");
  EXPECT_EQ(format_fixed_decimals(-inf, 0), "-Infinity");
  EXPECT_EQ(format_fixed(std::nan(""), 2), "NaN");
  EXPECT_EQ(format_fixed(-inf, 2), "-inf");
  EXPECT_EQ(format_fixed(-std::numeric_limits<double>::max(), 1).size(), 312u);
}

// The short length form drops a trailing ".0" of the one-decimal form, and
// keeps the sign of a value that rounds to zero.
TEST(FloatText, OneDecimalForm) {
  struct Case {
    double value;
    const char* one_decimal_fixed;
    const char* one_decimal;
  };
  for (Case c : {
           Case{406.4, "406.4", "406.4"},
           Case{12.0, "12.0", "12"},
           Case{600.25, "600.3", "600.3"},
           Case{9.96, "10.0", "10"},
           Case{0.95, "1.0", "1"},
           Case{-1.25, "-1.3", "-1.3"},
           Case{-0.04, "-0.0", "-0"},
           Case{0.0, "0.0", "0"},
           Case{1e21, "1000000000000000000000.0", "1000000000000000000000"},
       }) {
    EXPECT_EQ(format_fixed_decimals(c.value, 1), c.one_decimal_fixed) << c.value;
    EXPECT_EQ(format_one_decimal(c.value), c.one_decimal) << c.value;
  }
  EXPECT_EQ(format_one_decimal(std::nan("")), "NaN");
  EXPECT_EQ(format_one_decimal(-std::numeric_limits<double>::infinity()), "-Infinity");
}

// Away from halves both forms agree: check the shortest-digit rounding against
// printf's on random values whose digits after the cut are not a half.
TEST(FloatText, FixedDecimalsAgreeAwayFromHalves) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mantissa(-1000.0, 1000.0);
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    const double value = mantissa(rng);
    const int decimals = static_cast<int>(rng() % 5);
    // The exact value's digits beyond the cut: skip when within 1e-9 of a half.
    const double scaled = std::fabs(value) * std::pow(10.0, decimals);
    const double frac = scaled - std::floor(scaled);
    if (std::fabs(frac - 0.5) < 1e-6) continue;
    ASSERT_EQ(format_fixed_decimals(value, decimals), format_fixed(value, decimals)) << value << " " << decimals;
    ++checked;
  }
  EXPECT_GT(checked, 19000);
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

// Under a locale with a decimal comma (the window's, once Qt has set the C
// library to the user's), every form is the one the C locale gives, and a
// text past the double's range still reads past its point.
TEST(FloatText, NoFormFollowsTheLocale) {
  const std::vector<double> values = {0.5, -1234567.25, 1e-7, 2.5e20, 1.5, 0.1};
  const auto forms = [&] {
    std::vector<std::string> out;
    for (double v : values)
      for (std::string text : {format_debug(v), format_display(v), format_fixed_decimals(v, 3), format_fixed(v, 2),
                               format_json(v), format_one_decimal(v), shortest_repr(v), format_given(v)})
        out.push_back(std::move(text));
    return out;
  };
  const std::vector<std::string> in_c = forms();
  test_support::ScopedLocale locale(test_support::kDecimalCommaLocale);
  ASSERT_TRUE(locale.ok()) << test_support::ScopedLocale::missing(test_support::kDecimalCommaLocale);
  EXPECT_EQ(forms(), in_c);
  const struct {
    const char* text;
    double value;
  } reads[] = {
      {"1.5e400", std::numeric_limits<double>::infinity()},
      {"-2.5e999", -std::numeric_limits<double>::infinity()},
      {"+1.5e-400", 0.0},
      {"2.5e-320", 2.5e-320},  // a subnormal, rounded
  };
  for (const auto& r : reads) EXPECT_EQ(read_out_of_range_decimal(r.text), r.value) << r.text;
  EXPECT_TRUE(std::signbit(read_out_of_range_decimal("-1.5e-400")));
}

// The JSON number form of the server's answers: plain notation for a first
// digit from 10^-5 to 10^15, scientific with a signed exponent outside.
TEST(FloatText, JsonForm) {
  const std::pair<double, const char*> cases[] = {
      {3.0, "3.0"},
      {100.0, "100.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {123.456, "123.456"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1e15, "1000000000000000.0"},
      {999999999999999.9, "999999999999999.9"},
      {1234567890123456.8, "1234567890123456.8"},
      {1e16, "1e+16"},
      {1.5e300, "1.5e+300"},
      {-1.5e16, "-1.5e+16"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {0.000001, "1e-6"},
      {-0.0000015, "-1.5e-6"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {-std::numeric_limits<double>::min(), "-2.2250738585072014e-308"},
      {1.0 / 3.0, "0.3333333333333333"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(format_json(in), want);
  }
  std::string out = "[";
  append_json_number(out, 2.0);
  EXPECT_EQ(out, "[2.0");
}

TEST(FloatText, JsonFormReadsBackExactly) {
  std::mt19937_64 rng(424242);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    // Also the neighbourhood of the notation switch, where rounding can carry.
    for (double x : {v, std::ldexp(static_cast<double>(bits >> 11), -53) * 1e16, static_cast<double>(bits >> 14)}) {
      const std::string text = format_json(x);
      ASSERT_LE(text.size(), 24u);
      double back = 0;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
      ASSERT_EQ(ec, std::errc()) << text;
      ASSERT_EQ(p, text.data() + text.size()) << text;
      ASSERT_EQ(back, x) << text;
      ASSERT_NE(text.find_first_of(".e"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace kolvo
