/*
 * Checks the number layer of the SVG reader with tables of texts and expected values. A strict
 * parser takes a whole text or refuses it, a length parser adds units and a fallback, and a
 * lenient scanner picks numbers out of any text. Two helpers split off a final line break and trim
 * control characters. Results are compared exactly, without a tolerance, so a change in rounding
 * or in the order of arithmetic shows up as a failure.
 */
#include "formats/svg_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kolvo::formats {
namespace svg_numbers_test {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SvgNumbers, ParseNumberAcceptsItsForms) {
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"12", 12},           {" \t12\n", 12},      {"1.5f", 1.5},        {"1e3D", 1000},
      {"+.5", 0.5},         {"5.", 5},            {"0x1.8p1", 3},       {"0X10P-4", 1},
      {"0x1p-1074", std::numeric_limits<double>::denorm_min()},       {"0x1p1024", kInf},
      {"-Infinity", -kInf}, {"Infinity", kInf},   {"1e400", kInf},      {"1e-400", 0},
      {"0x.8p1", 1},        {"0x1P+3", 8},        {"0x0p99999999", 0},  {"0x1p-99999999999", 0},
      {"0x1.fffffffffffff8p1023", kInf},  // rounds up past the largest double
      {"0x1.fffffffffffff7p1023", std::numeric_limits<double>::max()},
      {"0x1.00000000000008p0", 1.0},                   // a tie goes to even
      {"0x1.00000000000018p0", 1.0 + 2 * 0x1p-52},     // a tie goes to even (up)
      {"0x1.000000000000080000001p0", 1.0 + 0x1p-52},  // just above the tie
      {"0x0.0000000000000000000000000001p0", 0x1p-112},
      {"0x1p-1075", 0},                                 // half the smallest subnormal: ties to even (zero)
      {"0x1.8p-1075", std::numeric_limits<double>::denorm_min()},
      {"0.1", 0.1},         {"2.2250738585072014e-308", 2.2250738585072014e-308},
      {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
  };
  for (const auto& c : cases) {
    const auto got = parse_number(c.text);
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(*got, c.value) << c.text;
  }
  // -0 compares equal to 0, so the sign bit has to be asked for separately; the same holds for
  // NaN, which equals nothing.
  const auto negative_zero = parse_number("-0");
  ASSERT_TRUE(negative_zero);
  EXPECT_TRUE(*negative_zero == 0 && std::signbit(*negative_zero));
  const auto nan = parse_number("-NaN");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan) && std::signbit(*nan));
}

TEST(SvgNumbers, ParseNumberRefusesOtherTexts) {
  for (std::string_view text : {"", "  ", "nan", "inf", "Infinityf", "NaNd", "1.5ff", "0x1", "0x1p", "0xp1",
                                "0x1.2.3p0", "1e400x", ".", "e5", "1e", "1e+", "1,5", "1_000", "1 2", "++1", "0x",
                                "0x1p+", "1.5e3f4"}) {
    EXPECT_FALSE(parse_number(text)) << text;
  }
}

// The fallback 7 comes back for an empty text and for "auto". An unknown unit such as em counts as
// millimetres, and letters before the number are skipped, so "abc12cm" gives 120.
TEST(SvgNumbers, LengthsInMillimetres) {
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"", 7},         {"auto", 7},     {"96", 25.399999999999995}, {"96px", 25.399999999999995},
      {"6pc", 25.399999999999995},      {"1in", 25.4},    {"2.54 CM", 25.4}, {"72pt", 25.4},
      {"10mm", 10},    {"10em", 10},    {"10%", 10 * 25.4 / 96},    {"-5mm", -5},
      {"+5mm", 5},     {"5e2mm", 5},    {"abc12cm", 120},
  };
  for (const auto& c : cases) {
    const auto got = parse_length_mm(c.text, 7);
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(*got, c.value) << c.text;
  }
  const auto bad = parse_length_mm("1.2.3mm", 0);
  ASSERT_FALSE(bad);
  // The unit is cut off before the number is parsed, so the message quotes "1.2.3" without its mm.
  EXPECT_EQ(bad.error().text(), "invalid argument: For input string: \"1.2.3\"");
  EXPECT_EQ(parse_length_mm(" . ", 0).error().message, "For input string: \".\"");
}

// A second point starts a new number, so "1.5.5" gives 1.5 and 0.5, and an exponent without digits
// is dropped, so "1e" gives 1.
TEST(SvgNumbers, ScanNumbersIsLenient) {
  const struct {
    std::string text;
    std::vector<double> numbers;
  } cases[] = {
      {"M10,20L-5.5e1 .5", {10, 20, -55, 0.5}},
      {"", {}},
      {"1-2", {1, -2}},
      {"1.5.5", {1.5, 0.5}},
      {"1e", {1}},
      {"--5", {-5}},
      {"+5", {5}},
      {"1,2 3", {1, 2, 3}},
      {"5.", {5}},
      {"2e+1x3E-1", {20, 0.3}},
      {"abc", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(scan_numbers(c.text), c.numbers) << c.text;
}

TEST(SvgNumbers, FinalLineBreakAndTrim) {
  EXPECT_EQ(split_final_line_break("12px\r\n").body, "12px");
  EXPECT_EQ(split_final_line_break("12px\r\n").line_break, "\r\n");
  // One line break goes, not all of them; a CR LF pair counts as one.
  EXPECT_EQ(split_final_line_break("12px\n\n").body, "12px\n");
  EXPECT_EQ(split_final_line_break("12px\n\n").line_break, "\n");
  EXPECT_EQ(split_final_line_break("12px").line_break, "");
  EXPECT_EQ(split_final_line_break("a\xE2\x80\xA8").body, "a");
  EXPECT_EQ(split_final_line_break("a\xC2\x85").body, "a");

  EXPECT_EQ(trim_controls("\xC2\xA0x"), "\xC2\xA0x");  // a no-break space stays
  // The explicit length 4 is needed because the literal starts with a zero byte, where a plain C
  // string would end.
  EXPECT_EQ(trim_controls(std::string_view("\0x \x1F", 4)), "x");
}

}  // namespace
}  // namespace kolvo::formats
