/*
 * Checks how outside values enter the expression language: settings and parameters may turn from
 * text into numbers, while a value already inside it is never converted by expect_number. The
 * parameter lookup applies the same conversion as a single setting, and lists apply it to their
 * elements.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "definition/expr/item_values.h"

namespace kolvo::definition {
namespace item_values_test {

// The text "12" is refused although a setting with the same text would become a number: the
// conversion belongs to the settings, not to this check. The message quotes the value as to_text
// writes it.
TEST(ExpectNumber, OnlyANumIsANumber) {
  auto three = expect_number(ExprValue::num(3.5));
  ASSERT_TRUE(three);
  EXPECT_EQ(*three, 3.5);
  struct Case {
    ExprValue value;
    const char* message;
  };
  const Case cases[] = {
      {ExprValue::text("12"), "expected a number, got 12"},
      {ExprValue::boolean(true), "expected a number, got true"},
      {ExprValue::list({ExprValue::num(1), ExprValue::num(2)}), "expected a number, got [1, 2]"},
  };
  for (const Case& c : cases) {
    auto refused = expect_number(c.value);
    ASSERT_FALSE(refused) << c.message;
    EXPECT_EQ(refused.error().message, c.message);
  }
}

// The whole text has to read as a number. Exponents, a leading plus, Infinity and NaN count, while
// a space at either end, a unit, a hex prefix or an unfinished exponent leaves the text as it was.
TEST(SettingAsExprValue, TextsThatReadWholeAsNumbersBecomeNums) {
  struct Case {
    const char* text;
    double number;  // NaN for "reads as NaN"
  };
  const Case numbers[] = {{"2.5", 2.5}, {"1e3", 1000}, {"-0.25", -0.25}, {"+4", 4}, {"Infinity", INFINITY},
                          {"NaN", NAN}};
  for (const Case& c : numbers) {
    const ExprValue v = expr_value_from_setting(mark_base::SettingValue(c.text));
    ASSERT_TRUE(v.is_num()) << c.text;
    // NaN equals nothing, itself included, so it needs its own check.
    if (std::isnan(c.number)) {
      EXPECT_TRUE(std::isnan(v.as_num())) << c.text;
    } else {
      EXPECT_EQ(v.as_num(), c.number) << c.text;
    }
  }
  for (const char* text : {" 2", "2 ", "2 mm", "", "0x10", "1e", "walnut"}) {
    const ExprValue v = expr_value_from_setting(mark_base::SettingValue(text));
    ASSERT_TRUE(v.is_text()) << '"' << text << '"';
    EXPECT_EQ(v.as_text(), text);
  }
  EXPECT_EQ(expr_value_from_setting(mark_base::SettingValue(7.0)).as_num(), 7.0);
}

// The conversion goes down into nested lists: "3" and the inner "2" become numbers, 1.5 already is
// one, and "x" stays a text.
TEST(SettingAsExprValue, ListsConvertElementByElement) {
  const mark_base::SettingValue stored(mark_base::SettingValue::List{"3", "x", mark_base::SettingValue::List{1.5, "2"}});
  const ExprValue v = expr_value_from_setting(stored);
  ASSERT_TRUE(v.is_list());
  ASSERT_EQ(v.as_list().size(), 3u);
  EXPECT_TRUE(v.as_list()[0].eq(ExprValue::num(3)));
  EXPECT_TRUE(v.as_list()[1].eq(ExprValue::text("x")));
  EXPECT_TRUE(v.as_list()[2].eq(ExprValue::list({ExprValue::num(1.5), ExprValue::num(2)})));
}

// Keys match by exact case, and a missing key gives an empty result rather than an error. A value
// found is converted as a setting, so "120" arrives as the number 120.
TEST(ParamValueLookup, ExactKeysOnly) {
  const mark_base::Settings::Map params{{"width", "120"}, {"label", "Box A"}};
  auto width = param_value_lookup(params, "width");
  ASSERT_TRUE(width.has_value());
  EXPECT_TRUE(width->eq(ExprValue::num(120)));
  auto label = param_value_lookup(params, "label");
  ASSERT_TRUE(label.has_value());
  EXPECT_TRUE(label->eq(ExprValue::text("Box A")));
  EXPECT_FALSE(param_value_lookup(params, "Width").has_value());
  EXPECT_FALSE(param_value_lookup(params, "depth").has_value());
}

}  // namespace
}  // namespace kolvo::definition
