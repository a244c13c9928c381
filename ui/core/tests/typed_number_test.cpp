#include "ui/core/typed_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scoped_locale.h"

namespace kolvo::ui {
namespace typed_number_test {

using Fault = TypedNumberFault;

const NumberSigns kPoint{};  // C, English: point, comma groups
const NumberSigns kComma{U",", U".", U"-", U'0'};  // German
const NumberSigns kSwedish{U",", U"\u00A0", U"\u2212", U'0'};
const NumberSigns kArabic{U"\u066B", U"\u066C", U"\u061C-", U'\u0660'};

struct Case {
  const char* text;
  const NumberSigns* signs;
  int decimals;
  std::optional<double> value;  // none: refused with `fault`
  Fault fault = Fault::not_a_number;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Result<double, Fault> read = read_typed_number(c.text, *c.signs, c.decimals);
    if (c.value) {
      ASSERT_TRUE(read) << c.text;
      EXPECT_EQ(*read, *c.value) << c.text;
      if (*c.value == 0) {
        EXPECT_FALSE(std::signbit(*read)) << c.text << " reads as minus zero";
      }
      // The same number with a minus in front reads as its negative.
      const char first = c.text[0];
      if (*c.value != 0 && ((first >= '0' && first <= '9') || first == '.' || first == ',')) {
        EXPECT_EQ(*read_typed_number(std::string("-") + c.text, *c.signs, c.decimals), -*c.value) << c.text;
      }
    } else {
      ASSERT_FALSE(read) << c.text << " read as " << *read;
      EXPECT_EQ(read.error(), c.fault) << c.text;
    }
  }
}

// The point is a decimal sign under every locale, and so is the locale's
// own; a value never changes by a power of ten. What a group separator may
// have meant is never guessed.
const std::vector<Case> kCases = {
    {"0.2", &kPoint, 6, 0.2},
    {"0.2", &kComma, 6, 0.2},
    {"0,2", &kComma, 6, 0.2},
    {"0,2", &kPoint, 6, std::nullopt, Fault::group_separator},
    {"2.5", &kComma, 6, 2.5},
    {"2,5", &kComma, 6, 2.5},
    {"  2.5 ", &kComma, 6, 2.5},
    {"+2.5", &kPoint, 6, 2.5},
    {"5.", &kPoint, 6, 5},
    {",5", &kComma, 6, 0.5},
    {"30", &kComma, 0, 30},
    {"1234567.125", &kPoint, 6, 1234567.125},
    {"0.200", &kComma, 6, 0.2},  // a group never starts with a zero
    {"2.4401", &kComma, 6, 2.4401},
    {"12.5", &kComma, 6, 12.5},
    {"2440", &kComma, 6, 2440},
    // 2440 or 2.44? Under a locale grouping with points, neither.
    {"2.440", &kComma, 6, std::nullopt, Fault::group_separator},
    {"1.000", &kComma, 6, std::nullopt, Fault::group_separator},
    {"2.440", &kPoint, 6, 2.44},
    {"1.000,5", &kComma, 6, std::nullopt, Fault::group_separator},
    {"1,000.5", &kPoint, 6, std::nullopt, Fault::group_separator},
    {"1,000", &kPoint, 6, std::nullopt, Fault::group_separator},
    {"1.2.3", &kPoint, 6, std::nullopt},
    {"1.2.3", &kComma, 6, std::nullopt},
    {"1.000.000", &kComma, 6, std::nullopt, Fault::group_separator},
    {"12.345.678,25", &kComma, 6, std::nullopt, Fault::group_separator},
    {"1.0000", &kComma, 6, 1},
    {"1234.567", &kComma, 6, 1234.567},  // no group has four digits
    {"1,2,3", &kComma, 6, std::nullopt},
    {"1e3", &kPoint, 6, std::nullopt},
    {"1E3", &kComma, 6, std::nullopt},
    {"", &kPoint, 6, std::nullopt},
    {"   ", &kComma, 6, std::nullopt},
    {"-", &kComma, 6, std::nullopt},
    {".", &kPoint, 6, std::nullopt},
    {",", &kComma, 6, std::nullopt},
    {"--1", &kPoint, 6, std::nullopt},
    {"+-1", &kPoint, 6, std::nullopt},
    {"1 000", &kPoint, 6, std::nullopt},
    {"1-", &kPoint, 6, std::nullopt},
    {"nan", &kPoint, 6, std::nullopt},
    {"inf", &kPoint, 6, std::nullopt},
    {"0x10", &kPoint, 6, std::nullopt},
    {"12mm", &kPoint, 6, std::nullopt},
    {"-0", &kPoint, 6, 0.0},
    {"-0,0", &kComma, 6, 0.0},
    // Decimals past the field's are refused; zeros past them are no decimals.
    {"2.5", &kComma, 0, std::nullopt, Fault::too_many_decimals},
    {"2.000000", &kComma, 0, 2},
    {"2.0", &kComma, 0, 2},
    {"0.1234567", &kPoint, 6, std::nullopt, Fault::too_many_decimals},
    {"0.1234560", &kPoint, 6, 0.123456},
    // The locale's own minus, group separator and digits.
    {"\u22121,5", &kSwedish, 6, -1.5},
    {"1\u00A0000", &kSwedish, 6, std::nullopt, Fault::group_separator},
    {"\u0661\u066B\u0665", &kArabic, 6, 1.5},
    {"\u061C-\u0662", &kArabic, 6, -2},
    {"1\u066C000", &kArabic, 6, std::nullopt, Fault::group_separator},
};

TEST(TypedNumber, ThePointAndTheLocalesDecimalSignAreDecimalSigns) { check(kCases); }

// The rule reads no process locale: under the C library's German, as the
// window runs once Qt has set it, every case reads the same.
TEST(TypedNumber, TheProcessLocaleChangesNothing) {
  test_support::ScopedLocale locale(test_support::kDecimalCommaLocale);
  ASSERT_TRUE(locale.ok()) << test_support::ScopedLocale::missing(test_support::kDecimalCommaLocale);
  check(kCases);
  // Far past any field's range, still a number for the range to refuse.
  const Result<double, Fault> huge = read_typed_number(std::string(400, '9') + ",5", kComma, 6);
  ASSERT_TRUE(huge);
  EXPECT_TRUE(std::isinf(*huge));
}

}  // namespace typed_number_test
}  // namespace kolvo::ui
