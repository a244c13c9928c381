/*
 * Runs small tables of JSON texts through the converters that turn a JSON value into text, an
 * integer, a number, a flag or a list of texts. The converters do not report errors: input of an
 * unfit kind or form comes back as a neutral result, such as empty text, 0, false or an empty
 * list. Each loop prints the JSON text on failure, which identifies the failing row.
 */
#include "cam_client/reducer/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kolvo::cam_client {
namespace reducer_values_test {

using nlohmann::ordered_json;
ordered_json json(const char* text) { return ordered_json::parse(text); }

TEST(ValueAsText, EachKindOfValue) {
  struct Case {
    const char* value;
    const char* text;
  };
  // Text comes out without its JSON quotes, and 6.0 keeps its fraction. 18446744073709551615 is
  // the largest unsigned 64-bit value, so it must not pass through a signed integer.
  for (const Case& c : {Case{R"("a b")", "a b"}, Case{"true", "true"}, Case{"false", "false"}, Case{"42", "42"},
                        Case{"-7", "-7"}, Case{"18446744073709551615", "18446744073709551615"},
                        Case{"6.0", "6.0"}, Case{"0.25", "0.25"}, Case{"1e16", "1e16"}, Case{"null", "null"},
                        Case{"[1]", ""}, Case{"{}", ""}}) {
    EXPECT_EQ(value_as_text(json(c.value)), c.text) << c.value;
  }
}

TEST(ValueAsInteger, WholeNumbersOnly) {
  struct Case {
    const char* value;
    std::int64_t integer;
  };
  // One past the signed maximum gives 0 rather than wrapping. 12.0 and 1e3 parse as floating
  // point, so they give 0 although their values are whole.
  for (const Case& c : {Case{"12", 12}, Case{"-12", -12}, Case{"9223372036854775807", 9223372036854775807},
                        Case{"9223372036854775808", 0}, Case{"12.0", 0}, Case{"1e3", 0}, Case{"true", 1},
                        Case{"false", 0}, Case{R"(" 12000 ")", 12000}, Case{R"("+5")", 5}, Case{R"("-5")", -5},
                        Case{R"("")", 0}, Case{R"("-")", 0}, Case{R"("+-5")", 0}, Case{R"("5x")", 0},
                        Case{R"("99999999999999999999")", 0}, Case{"null", 0}, Case{"[1]", 0}, Case{"{}", 0}}) {
    EXPECT_EQ(value_as_integer(json(c.value)), c.integer) << c.value;
  }
}

TEST(ValueAsNumber, NumbersStringsAndFlags) {
  struct Case {
    const char* value;
    double number;
  };
  // Text that is only partly a number, such as 1,5, gives 0 instead of its leading 1. Overflow
  // gives infinity, and Unicode spaces around the digits are trimmed.
  for (const Case& c : {Case{"3", 3.0}, Case{"-2.5", -2.5}, Case{R"(" 2.5 ")", 2.5}, Case{R"("-1e3")", -1000.0},
                        Case{R"("1,5")", 0.0}, Case{R"("abc")", 0.0}, Case{R"("+4")", 4.0}, Case{R"("1e")", 0.0},
                        Case{R"("1e999")", std::numeric_limits<double>::infinity()}, Case{R"("INF")",
                        std::numeric_limits<double>::infinity()}, Case{R"("-Infinity")",
                        -std::numeric_limits<double>::infinity()}, Case{"true", 1.0}, Case{"false", 0.0},
                        Case{"null", 0.0}, Case{"[]", 0.0}, Case{"{}", 0.0}, Case{"\"\\u00a01500.5\\u2003\"", 1500.5}}) {
    EXPECT_EQ(value_as_number(json(c.value)), c.number) << c.value;
  }
  // NaN is unequal to itself, so it cannot be a row of the table.
  EXPECT_TRUE(std::isnan(value_as_number(json(R"("nan")"))));
  EXPECT_EQ(value_as_number(json(R"x("nan(1)")x")), 0.0);
}

TEST(ValueAsFlag, TrueOnlyForTrueWordsAndNonZero) {
  struct Case {
    const char* value;
    bool flag;
  };
  // The string "1" is false while the number -1 is true: strings count only as the word true.
  for (const Case& c : {Case{"true", true}, Case{"false", false}, Case{R"("  TRUE ")", true}, Case{R"("tRuE")", true},
                        Case{R"("1")", false}, Case{R"("yes")", false}, Case{R"("")", false}, Case{"0", false},
                        Case{"0.5", true}, Case{"-1", true}, Case{"0.0", false}, Case{"null", false},
                        Case{"{}", false}, Case{"[true]", false}}) {
    EXPECT_EQ(value_as_flag(json(c.value)), c.flag) << c.value;
  }
}

TEST(ValueToTextList, ArraysOnly) {
  // A null element stays in the list as the text "null", so positions are kept.
  EXPECT_EQ(value_to_text_list(json(R"([1,"a",null,true])")), (std::vector<std::string>{"1", "a", "null", "true"}));
  EXPECT_TRUE(value_to_text_list(json(R"("a")")).empty());
  EXPECT_TRUE(value_to_text_list(json(R"({"a":1})")).empty());
  EXPECT_TRUE(value_to_text_list(nullptr).empty());
}

}  // namespace
}  // namespace kolvo::cam_client
