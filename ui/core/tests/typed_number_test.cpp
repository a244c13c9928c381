#include "ui/core/typed_number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scoped_locale.h"

namespace kolvo::ui {
namespace typed_number_test {

using Fault = TypedNumberFault;

const NumberSigns kPoint{};  // C, English: point, comma groups
const NumberSigns kComma{U",", U".", U"-", U'0'};  // German
const NumberSigns kFrench{U",", U"\u202F", U"-", U'0'};
const NumberSigns kSwedish{U",", U"\u00A0", U"\u2212", U'0'};
const NumberSigns kArabic{U"\u066B", U"\u066C", U"\u061C-", U'\u0660'};

// Fields as the window has them: any number, a count, and three of the
// stock form's (the cutter from 0.5 to 12.7 mm, the board from 10 to 3000
// mm, the laser kerf from 0 to 1 mm).
const NumberRule kAny{};
const NumberRule kWhole{0, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), ""};
const NumberRule kCutter{6, 0.5, 12.7, "mm"};
const NumberRule kBoard{6, 10, 3000, "mm"};
const NumberRule kKerf{6, 0, 1, "mm"};
const NumberRule kQuantity{0, 1, 9999, ""};
const NumberRule kPower{0, 0, 100, "%"};

struct Case {
  const char* text;
  const NumberSigns* signs;
  const NumberRule* rule;
  std::optional<double> value;  // none: refused with `fault`
  Fault fault = Fault::not_a_number;
  std::optional<double> offered = std::nullopt;  // the number without its separators, offered by the refusal
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Result<double, TypedNumberRefusal> read = read_typed_number(c.text, *c.signs, *c.rule);
    if (c.value) {
      ASSERT_TRUE(read) << c.text << " refused, fault " << static_cast<int>(read.error().fault);
      EXPECT_EQ(*read, *c.value) << c.text;
      if (*c.value == 0) {
        EXPECT_FALSE(std::signbit(*read)) << c.text << " reads as minus zero";
      }
      // The same number with a minus in front reads as its negative, where
      // the field takes negatives.
      const char first = c.text[0];
      if (*c.value != 0 && c.rule->minimum < 0 && ((first >= '0' && first <= '9') || first == '.' || first == ',')) {
        EXPECT_EQ(*read_typed_number(std::string("-") + c.text, *c.signs, *c.rule), -*c.value) << c.text;
      }
    } else {
      ASSERT_FALSE(read) << c.text << " read as " << *read;
      EXPECT_EQ(read.error().fault, c.fault) << c.text;
      EXPECT_EQ(read.error().has_thousands, c.offered.has_value()) << c.text;
      if (c.offered) {
        EXPECT_EQ(read.error().thousands, *c.offered) << c.text;
      }
    }
  }
}

// The point is a decimal sign under every locale, and so is the locale's
// own; a value never changes by a power of ten. What a group separator may
// have meant is never guessed: where points group, the field's range picks
// the reading it leaves, and with both left the text is refused.
const std::vector<Case> kCases = {
    {"0.2", &kPoint, &kAny, 0.2},
    {"0.2", &kComma, &kAny, 0.2},
    {"0,2", &kComma, &kAny, 0.2},
    {"0,2", &kPoint, &kAny, std::nullopt, Fault::group_separator},  // not thousands: nothing offered
    {"2.5", &kComma, &kAny, 2.5},
    {"2,5", &kComma, &kAny, 2.5},
    {"  2.5 ", &kComma, &kAny, 2.5},
    {"+2.5", &kPoint, &kAny, 2.5},
    {"5.", &kPoint, &kAny, 5},
    {",5", &kComma, &kAny, 0.5},
    {"30", &kComma, &kWhole, 30},
    {"1234567.125", &kPoint, &kAny, 1234567.125},
    {"0.200", &kComma, &kAny, 0.2},  // a group never starts with a zero
    {"2.4401", &kComma, &kAny, 2.4401},
    {"12.5", &kComma, &kAny, 12.5},
    {"2440", &kComma, &kAny, 2440},
    // 2440 or 2.44? Under a locale grouping with points, either, unless the
    // range rules one out; the point is never taken as a group separator.
    {"2.440", &kComma, &kAny, std::nullopt, Fault::two_readings, 2440},
    {"1.000", &kComma, &kAny, std::nullopt, Fault::two_readings, 1000},
    {"1.000", &kComma, &kQuantity, std::nullopt, Fault::two_readings, 1000},
    {"3.175", &kComma, &kCutter, 3.175},  // no cutter is 3175 mm: the default typed with a point
    {"3.175", &kComma, &kBoard, std::nullopt, Fault::out_of_range},
    {"2.440", &kComma, &kBoard, std::nullopt, Fault::group_separator, 2440},  // 2.44 is no board
    {"2.440", &kComma, &kKerf, std::nullopt, Fault::out_of_range},           // neither is a kerf
    {"1.000", &kComma, &kKerf, 1},
    {"2.440", &kPoint, &kAny, 2.44},
    {"1.000,5", &kComma, &kAny, std::nullopt, Fault::group_separator, 1000.5},
    {"1.000,5", &kComma, &kKerf, std::nullopt, Fault::out_of_range},
    {"1,000.5", &kPoint, &kAny, std::nullopt, Fault::group_separator, 1000.5},
    {"1,000", &kPoint, &kAny, std::nullopt, Fault::group_separator, 1000},
    {"1,000", &kPoint, &kQuantity, std::nullopt, Fault::group_separator, 1000},
    {"1.2.3", &kPoint, &kAny, std::nullopt},
    {"1.2.3", &kComma, &kAny, std::nullopt},
    {"1.000.000", &kComma, &kAny, std::nullopt, Fault::group_separator, 1000000},
    {"12.345.678,25", &kComma, &kAny, std::nullopt, Fault::group_separator, 12345678.25},
    {"1.0000", &kComma, &kAny, 1},
    {"1234.567", &kComma, &kAny, 1234.567},  // no group has four digits
    {"1,2,3", &kComma, &kAny, std::nullopt},
    {"1e3", &kPoint, &kAny, std::nullopt},
    {"1E3", &kComma, &kAny, std::nullopt},
    {"", &kPoint, &kAny, std::nullopt},
    {"   ", &kComma, &kAny, std::nullopt},
    {"-", &kComma, &kAny, std::nullopt},
    {".", &kPoint, &kAny, std::nullopt},
    {",", &kComma, &kAny, std::nullopt},
    {"--1", &kPoint, &kAny, std::nullopt},
    {"+-1", &kPoint, &kAny, std::nullopt},
    {"1-", &kPoint, &kAny, std::nullopt},
    {"nan", &kPoint, &kAny, std::nullopt},
    {"inf", &kPoint, &kAny, std::nullopt},
    {"0x10", &kPoint, &kAny, std::nullopt},
    {"-0", &kPoint, &kAny, 0.0},
    {"-0,0", &kComma, &kAny, 0.0},
    // A space is never a group separator, not even where the locale groups
    // with one: refused, offering the number without it when it is grouped.
    {"1 000", &kPoint, &kAny, std::nullopt, Fault::space, 1000},
    {"1 000", &kFrench, &kBoard, std::nullopt, Fault::space, 1000},
    {"1\u00A0000", &kFrench, &kBoard, std::nullopt, Fault::space, 1000},
    {"1\u202F000", &kFrench, &kBoard, std::nullopt, Fault::space, 1000},
    {"1\u00A0000", &kSwedish, &kAny, std::nullopt, Fault::space, 1000},
    {"1 000,5", &kFrench, &kBoard, std::nullopt, Fault::space, 1000.5},
    {"1 5", &kFrench, &kBoard, std::nullopt, Fault::space},  // 15 or 1,5? nothing offered
    {"9 000", &kFrench, &kBoard, std::nullopt, Fault::space},  // past the board: nothing offered
    {"1 0 0", &kPoint, &kAny, std::nullopt, Fault::space},
    {"1 a", &kPoint, &kAny, std::nullopt, Fault::unit},
    // The unit the field shows is taken after the number; another is refused by name.
    {"1000 mm", &kFrench, &kBoard, 1000},
    {"1000mm", &kPoint, &kBoard, 1000},
    {"0.2 mm", &kComma, &kKerf, 0.2},
    {"0,2 MM", &kComma, &kKerf, 0.2},
    {"0.2 mm", &kPoint, &kAny, std::nullopt, Fault::unit},  // this field shows no unit
    {"12mm", &kPoint, &kAny, std::nullopt, Fault::unit},
    {"100 cm", &kPoint, &kBoard, std::nullopt, Fault::unit},
    {"mm", &kPoint, &kBoard, std::nullopt},
    {"1 000 mm", &kFrench, &kBoard, std::nullopt, Fault::space, 1000},
    // The range: a number the field cannot take is refused as such.
    {"5000", &kPoint, &kBoard, std::nullopt, Fault::out_of_range},
    {"-1", &kPoint, &kKerf, std::nullopt, Fault::out_of_range},
    {"150", &kPoint, &kQuantity, 150},
    {"0", &kPoint, &kQuantity, std::nullopt, Fault::out_of_range},
    // Decimals past the field's are refused; zeros past them are no decimals.
    {"2.5", &kComma, &kWhole, std::nullopt, Fault::too_many_decimals},
    {"3.5", &kComma, &kQuantity, std::nullopt, Fault::too_many_decimals},
    {"60,5", &kComma, &kQuantity, std::nullopt, Fault::too_many_decimals},
    {"2.000000", &kComma, &kWhole, 2},
    {"2.0", &kComma, &kWhole, 2},
    {"0.1234567", &kPoint, &kAny, std::nullopt, Fault::too_many_decimals},
    {"0.1234560", &kPoint, &kAny, 0.123456},
    // The locale's own minus, group separator and digits.
    {"\u22121,5", &kSwedish, &kAny, -1.5},
    {"\u0661\u066B\u0665", &kArabic, &kAny, 1.5},
    {"\u0663\u066B\u0661\u0667\u0665", &kArabic, &kCutter, 3.175},
    {"\u061C-\u0662", &kArabic, &kAny, -2},
    {"1\u066C000", &kArabic, &kAny, std::nullopt, Fault::group_separator, 1000},
    // In a whole-number field a point before groups of three zeros may be a
    // thousands separator under any locale: refused with both readings.
    {"1.000", &kFrench, &kPower, std::nullopt, Fault::two_readings, 1000},
    {"1.000", &kPoint, &kPower, std::nullopt, Fault::two_readings, 1000},
    {"1.000", &kComma, &kPower, std::nullopt, Fault::two_readings, 1000},
    {"12.000", &kPoint, &kQuantity, std::nullopt, Fault::two_readings, 12000},
    {"1.000", &kPoint, &kWhole, std::nullopt, Fault::two_readings, 1000},
    {"1.00", &kFrench, &kPower, 1},   // no group of three
    {"1.0000", &kPoint, &kWhole, 1},  // nor of four
    {"1.000", &kPoint, &kKerf, 1},    // a field with decimals reads the point as one
    {"1.500", &kPoint, &kPower, std::nullopt, Fault::too_many_decimals},
    // Digits of other scripts, and the full-width forms an input method
    // types, read as the digits they are.
    {"\uff10\uff0e\uff12", &kPoint, &kKerf, 0.2},
    {"\uff10\uff0e\uff12\u3000\uff4d\uff4d", &kPoint, &kKerf, 0.2},
    {"\uff0d\uff13", &kPoint, &kAny, -3},
    {"\u06f7\u06f5\u06f0", &kPoint, &kBoard, 750},
    {"\u06f2\u066b\u06f5", &kPoint, &kAny, 2.5},
    {"\u0967\u0966\u0966\u0966", &kFrench, &kBoard, 1000},
    {"\u06f5\u06f0\u06f0\u06f0", &kPoint, &kBoard, std::nullopt, Fault::out_of_range},
};

TEST(TypedNumber, ThePointAndTheLocalesDecimalSignAreDecimalSigns) { check(kCases); }

// The rule reads no process locale: under the C library's German, as the
// window runs once Qt has set it, every case reads the same.
TEST(TypedNumber, TheProcessLocaleChangesNothing) {
  test_support::ScopedLocale locale(test_support::kDecimalCommaLocale);
  ASSERT_TRUE(locale.ok()) << test_support::ScopedLocale::missing(test_support::kDecimalCommaLocale);
  check(kCases);
  // Far past any field's range, still a number for the range to refuse.
  const Result<double, TypedNumberRefusal> huge = read_typed_number(std::string(400, '9') + ",5", kComma, kAny);
  ASSERT_TRUE(huge);
  EXPECT_TRUE(std::isinf(*huge));
}

// What the sentence beside the field says of each refusal: what is wrong
// with the text, and how to write the value when the text offers one.
TEST(TypedNumber, TheSentenceSaysWhatIsWrongAndHowToWriteTheValue) {
  // As a German field shows a value: shortest digits, a decimal comma.
  const auto german = [](double value) {
    std::array<char, 64> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    std::string text(digits.data(), end);
    std::ranges::replace(text, '.', ',');
    return text;
  };
  const auto english = [](double value) {
    std::array<char, 64> digits{};
    return std::string(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr);
  };
  const NumberRule& power = kPower;
  const struct {
    const char* text;
    const NumberSigns* signs;
    const NumberRule* rule;
    const char* caption;
    const char* sentence;
  } cases[] = {
      {"1.000", &kComma, &kQuantity, "Qty", "Qty: write 1 or 1000 (the point may mean either)"},
      {"3.5", &kComma, &kQuantity, "Qty", "Qty: a whole number from 1 to 9999"},
      {"2.440", &kComma, &kBoard, "Board length", "Board length: write 2440 without thousands separators"},
      {"2.440", &kComma, &kKerf, "Laser kerf", "Laser kerf: a number from 0 to 1 mm"},
      {"1 000", &kFrench, &kBoard, "Board length", "Board length: write 1000 without the space"},
      {"1 5", &kFrench, &kBoard, "Board length", "Board length: a number from 10 to 3000 mm, without spaces"},
      {"100 cm", &kFrench, &kBoard, "Board length", "Board length: a number from 10 to 3000 mm, without \u201Ccm\u201D"},
      {"0,2", &kPoint, &kKerf, "Laser kerf", "Laser kerf: a number from 0 to 1 mm, its decimals after \u201C.\u201D"},
      {"1,000", &kPoint, &kQuantity, "Qty", "Qty: write 1000 without thousands separators"},
      {"150", &kPoint, &power, "Power", "Power: a whole number from 0 to 100%"},
      {"60,5", &kComma, &power, "", "A whole number from 0 to 100%"},
      {"1\u066C5", &kArabic, &kAny, "", "A number, its decimals after \u201C.\u201D or \u201C\u066B\u201D"},
      {"1.000", &kFrench, &kPower, "Power", "Power: write 1 or 1000 (the point may mean either)"},
      {"\u06f5\u06f0\u06f0\u06f0", &kPoint, &kBoard, "Board length", "Board length: a number from 10 to 3000 mm"},
  };
  for (const auto& c : cases) {
    const Result<double, TypedNumberRefusal> read = read_typed_number(c.text, *c.signs, *c.rule);
    ASSERT_FALSE(read) << c.text;
    const auto& shown = c.signs == &kPoint ? std::function<std::string(double)>(english)
                                           : std::function<std::string(double)>(german);
    EXPECT_EQ(typed_number_sentence(read.error(), *c.rule, *c.signs, c.caption, shown), c.sentence) << c.text;
  }
}

}  // namespace typed_number_test
}  // namespace kolvo::ui
