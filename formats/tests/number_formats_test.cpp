/*
 * Checks two number writers and the digit decomposition under them, first against fixed tables and
 * then against slow references over seeded random doubles. The small helpers give a writer an
 * empty string, so the tables compare whole texts. In the random test one value goes down several
 * paths: its SVG text is compared with string arithmetic on printf digits, its STEP text is read
 * back to the same bits, and its digits are compared with both the printf reference and
 * shortest_digits.
 */
#include "formats/number_formats.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "base/float_text.h"
#include "formats/decimal_digits.h"

namespace kolvo::formats {
namespace number_formats_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();

std::string svg(double v) {
  std::string out;
  write_svg_number(out, v);
  return out;
}

std::string step(double v) {
  std::string out;
  write_step_real(out, v);
  return out;
}

// The digits end at `count`, not at the end of the buffer, so the text is cut to that length.
std::string digits_of(const DecimalDigits& d) { return std::string(d.digits.data(), static_cast<std::size_t>(d.count)); }

TEST(DecimalDigits, Decomposition) {
  struct Case {
    double in;
    const char* digits;
    // Power of ten of the first digit: 12.34 is 1.234 x 10^1, so digits "1234" go with exponent 1.
    int exponent;
  };
  const Case cases[] = {
      {1.0, "1", 0},
      {0.5, "5", -1},
      {100.0, "1", 2},
      {12.34, "1234", 1},
      {0.00125, "125", -3},
      {1.0 / 3.0, "3333333333333333", -1},
      {0.30000000000000004, "30000000000000004", -1},
      {1e23, "1", 23},
      {9007199254740994.0, "9007199254740994", 15},
      {std::numeric_limits<double>::max(), "17976931348623157", 308},
      // Subnormals take the exactly rounded two-digit form.
      {kMinSubnormal, "49", -324},
      {2 * kMinSubnormal, "99", -324},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const DecimalDigits d = decimal_digits(c.in);
    EXPECT_EQ(digits_of(d), c.digits);
    EXPECT_EQ(d.exponent, c.exponent);
    // The place just past the last stored digit reads as '0', as if the number were padded with
    // zeros.
    EXPECT_EQ(d.at(d.count), '0');
  }
}

TEST(SvgNumber, Table) {
  struct Case {
    double in;
    const char* out;
  };
  // Six decimals, ties away from zero on the shortest decimal digits: 0.9999995 becomes 1. A
  // negative value that rounds to nothing keeps its sign ("-0"), while -0.0 itself is "0". Whole
  // numbers beyond the signed 64-bit range stop at its limits, as 1e19 shows. The literal
  // 9007199254740993.0 is already 9007199254740992 as a double before the writer sees it.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {3.0, "3"},
      {-12.0, "-12"},
      {0.5, "0.5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.333333"},
      {2.0 / 3.0, "0.666667"},
      {-2.0 / 3.0, "-0.666667"},
      {0.30000000000000004, "0.3"},
      {1.5e-5, "0.000015"},
      {0.0001234, "0.000123"},
      {5e-7, "0.000001"},
      {4.999e-7, "0"},
      {1e-7, "0"},
      {-1e-7, "-0"},
      {9e-8, "0"},
      {2.9999999, "3"},
      {9.9999999, "10"},
      {99.9999995, "100"},
      {-99.9999995, "-100"},
      {0.9999995, "1"},
      {123456.7890125, "123456.789013"},
      {210.25, "210.25"},
      {1e18, "1000000000000000000"},
      {9007199254740993.0, "9007199254740992"},
      {1e19, "9223372036854775807"},
      {-1e19, "-9223372036854775808"},
      {9223372036854775808.0, "9223372036854775807"},
      {-9223372036854775808.0, "-9223372036854775808"},
      {kMinSubnormal, "0"},
      {-kMinSubnormal, "-0"},
      {kNaN, "NaN"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(svg(c.in), c.out);
  }
}

TEST(StepReal, Table) {
  struct Case {
    double in;
    const char* out;
  };
  // Plain notation covers magnitudes from 0.001 up to, but not including, 1e7; outside that the
  // text has an exponent. Both forms keep a digit after the point, hence "1.0E7" and not "1E7".
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "0.0"},
      {1.0, "1.0"},
      {-5.0, "-5.0"},
      {10.0, "10.0"},
      {100.0, "100.0"},
      {1234567.0, "1234567.0"},
      {12345678.0, "1.2345678E7"},
      {1e7, "1.0E7"},
      {0.5, "0.5"},
      {0.05, "0.05"},
      {0.001, "0.001"},
      {0.0001, "1.0E-4"},
      {0.00012345, "1.2345E-4"},
      {1e-6, "1.0E-6"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.30000000000000004, "0.30000000000000004"},
      {12.34, "12.34"},
      {-2.5e-5, "-2.5E-5"},
      {2.5e10, "2.5E10"},
      {1e100, "1.0E100"},
      {kMinSubnormal, "4.9E-324"},
      {kNaN, "NaN"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(step(c.in), c.out);
  }
}

TEST(NumberFormats, AppendToExistingText) {
  // Both writers must append and leave what is already in the string alone.
  std::string out = "x=";
  write_svg_number(out, 1.5);
  out += ',';
  write_step_real(out, 1.5);
  EXPECT_EQ(out, "x=1.5,1.5");
}

// --- Slow references -------------------------------------------------------
// Built from the printf family rather than std::to_chars: the shortest digits
// are the fewest significant digits whose exactly rounded text reads back.

struct RefDigits {
  std::string digits;  // no trailing zeros
  int exponent = 0;
};

RefDigits reference_digits(double magnitude) {
  char buf[64];
  // Precision counts the digits after the point, so the last round gives 17 significant digits,
  // enough for a double to read back exactly. 12.34 fails as 1e+01, 1.2e+01 and 1.23e+01 and stops
  // at 1.234e+01.
  for (int precision = 0; precision < 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision, magnitude);
    if (std::strtod(buf, nullptr) == magnitude) break;
  }
  RefDigits out;
  const char* p = buf;
  for (; *p != 'e'; ++p) {
    if (*p != '.') out.digits += *p;
  }
  out.exponent = std::atoi(p + 1);
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  return out;
}

// Decimal string arithmetic: round the shortest digits half up at 10^-6.
std::string reference_svg(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0.0) return "0";
  const bool negative = value < 0;
  RefDigits d = reference_digits(std::fabs(value));
  // Units of 10^-7 as a digit string: digits shifted so the last is 10^-7.
  std::string units = d.digits;
  // For 12.34 (digits "1234", exponent 1) the shift is 1 + 7 - 4 + 1 = 5, giving "123400000"
  // units. For 1/3 (16 digits, exponent -1) it is -9, which leaves "3333333".
  const int shift = d.exponent + 7 - static_cast<int>(d.digits.size()) + 1;
  if (shift >= 0) {
    units.append(static_cast<std::size_t>(shift), '0');
  } else if (-shift >= static_cast<int>(units.size())) {
    // The first digit lies below 10^-7, as in 1e-8 with shift -1 and one digit, so nothing can
    // round up.
    units = "0";
  } else {
    // Cutting the lower digits is exact enough, because half up looks at the 10^-7 digit alone.
    units.resize(units.size() - static_cast<std::size_t>(-shift));
  }
  // Round away the 10^-7 digit, half up.
  const int last = units.back() - '0';
  units.pop_back();
  if (units.empty()) units = "0";
  if (last >= 5) {
    // Carry through trailing nines. 9.9999999 gives "9999999" with 9 dropped; the nines turn to
    // zeros and a leading 1 makes "10000000", which is written as 10.
    int i = static_cast<int>(units.size()) - 1;
    while (i >= 0 && units[static_cast<std::size_t>(i)] == '9') units[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      units.insert(units.begin(), '1');
    } else {
      ++units[static_cast<std::size_t>(i)];
    }
  }
  while (units.size() < 7) units.insert(units.begin(), '0');
  std::string whole = units.substr(0, units.size() - 6);
  std::string fraction = units.substr(units.size() - 6);
  while (whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  // The sign comes from the input and not from the rounded digits, so -1e-7 gives "-0" as in the
  // table.
  std::string out = negative ? "-" : "";
  out += whole;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

double random_double(std::mt19937_64& rng) {
  // Mix raw bit patterns (every exponent) with values of drawing size.
  switch (rng() % 3) {
    case 0:
      // Raw bits also produce NaN, infinities and subnormals, which the caller has to sort out.
      return std::bit_cast<double>(rng());
    case 1:
      // The shift by 11 leaves 53 bits, which a double holds exactly, and scaling by a power of
      // two adds no rounding.
      return std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 60)) *
             ((rng() & 1) ? -1.0 : 1.0);
    default:
      // Multiples of 10^-7 often have a 5 as their seventh decimal, which exercises the tie rule.
      return std::round(std::uniform_real_distribution<double>(-2000.0, 2000.0)(rng) * 1e7) / 1e7;
  }
}

TEST(NumberFormats, SeededAgainstSlowReference) {
  std::mt19937_64 rng(20261216);
  for (int i = 0; i < 6000; ++i) {
    const double v = random_double(rng);
    // NaN and infinities are written as words, so the checks below for a point and equal bits
    // don't apply.
    if (!std::isfinite(v)) continue;
    SCOPED_TRACE(testing::Message() << std::hexfloat << v);
    // Whole numbers are left out because the reference doesn't stop at the 64-bit limits: for 1e19
    // it would write 10000000000000000000.
    if (std::trunc(v) != v) {
      EXPECT_EQ(svg(v), reference_svg(v));
    }

    // The STEP real reads back to the very same double.
    const std::string text = step(v);
    double back = 0.0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(read.ec, std::errc{}) << text;
    EXPECT_EQ(read.ptr, text.data() + text.size()) << text;
    // Comparing bits also tells the zeros apart. -0.0 is written "0.0", so positive zero is
    // expected back.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v == 0.0 ? 0.0 : v)) << text;
    EXPECT_NE(text.find('.'), std::string::npos) << text;

    // Subnormals differ by design: the smallest is "49" from decimal_digits, but the reference
    // stops at the single digit 5.
    if (v != 0.0 && std::fpclassify(v) != FP_SUBNORMAL) {
      const RefDigits ref = reference_digits(std::fabs(v));
      const DecimalDigits d = decimal_digits(std::fabs(v));
      EXPECT_EQ(digits_of(d), ref.digits);
      EXPECT_EQ(d.exponent, ref.exponent);
      // The same decomposition as the rest of the system's float texts.
      const ShortestDigits shared = shortest_digits(v);
      EXPECT_EQ(digits_of(d), shared.digits);
      // `point` counts from in front of the first digit, one more than the exponent: 2 against 1
      // for 12.34.
      EXPECT_EQ(d.exponent, shared.point - 1);
    }
  }
}

}  // namespace
}  // namespace kolvo::formats
