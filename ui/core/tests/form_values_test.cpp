/*
 * Checks how form fields and loose JSON are read into settings sections, condition values, number
 * texts, integer lists and a stock summary. Reading JSON is lenient: unsuitable entries are
 * skipped or replaced by defaults. Parsing typed integer lists is strict, and one bad piece
 * rejects the whole text. Conditions on fields are settled by resolve_when_value, which looks at
 * the form's values, then the fields' defaults, then the surrounding values.
 */
#include "ui/core/form_values.h"

#include <gtest/gtest.h>

#include <limits>

namespace kolvo::ui {
namespace form_values_test {

using Json = nlohmann::ordered_json;

// The optional condition comes last here although the struct holds it before the kind, so most
// calls can leave it out.
client::FormFieldSpec field(std::string key, std::string group, client::FieldKind kind = client::NumberKind{},
                            std::optional<std::string> when = std::nullopt) {
  return {std::move(key), std::move(group), "", "", std::move(when), std::move(kind)};
}

TEST(SettingsSections, LabelsExactlyAndTheItemsOwnGroup) {
  EXPECT_EQ(settings_section_key("Joint fit"), "joint");
  EXPECT_EQ(settings_section_key("Branding"), "branding");
  EXPECT_FALSE(settings_section_key("joint fit"));
  EXPECT_FALSE(settings_section_key("Parameters"));
  EXPECT_FALSE(settings_section_key(""));

  // There is one result per field, in field order and with repeats. "Parameters" maps to "item"
  // here although settings_section_key does not know it, and an unknown group such as "Lid" gets
  // an empty key.
  const std::vector<client::FormFieldSpec> fields = {field("a", "Parameters"), field("b", "Board"),
                                                     field("c", "Lid"), field("d", "Parameters")};
  EXPECT_EQ(field_section_keys(fields),
            (std::vector<FieldSectionKey>{{"Parameters", "item"}, {"Board", "board"}, {"Lid", ""},
                                          {"Parameters", "item"}}));
  const std::vector<client::FormFieldSpec> sections = {field("a", "Board"), field("b", "Nesting")};
  EXPECT_EQ(field_section_keys(sections), (std::vector<FieldSectionKey>{{"Board", "board"}, {"Nesting", "nesting"}}));
}

TEST(ResolveWhenValue, FormValueThenFieldDefaultThenTheSurroundingValues) {
  // W appears twice to show that the first field with a key supplies the default, so 99 is not
  // used.
  const std::vector<client::FormFieldSpec> fields = {
      field("W", "P", client::NumberKind{std::nullopt, 40, 0, 100, false}),
      field("LID", "P", client::ChoiceKind{{{"flat", "Flat"}, {"none", "None"}}, "flat"}),
      field("BAD", "P", client::NumberKind{std::nullopt, std::numeric_limits<double>::infinity(), 0, 0, false}),
      field("HOLES", "P", client::IntListKind{{1, 2}, 0, 9}),
      field("W", "P", client::NumberKind{std::nullopt, 99, 0, 100, false}),
  };
  const Json values = {{"LID", "none"}};
  const Json around = {{"W", 5}, {"SHEET_SIDES", "two"}};
  EXPECT_EQ(resolve_when_value(values, fields, around, "LID"), Json("none"));
  // The field's default of 40 wins over the 5 in the surrounding values.
  EXPECT_EQ(resolve_when_value(values, fields, around, "W"), Json(40.0));
  // A default that is not finite resolves to JSON null, which still counts as found. An unknown
  // key gives no value at all.
  EXPECT_EQ(resolve_when_value(values, fields, around, "BAD"), Json(nullptr));
  EXPECT_EQ(resolve_when_value(values, fields, around, "HOLES"), Json::array({1, 2}));
  EXPECT_EQ(resolve_when_value(values, fields, around, "SHEET_SIDES"), Json("two"));
  EXPECT_EQ(resolve_when_value(values, fields, around, "NONE"), std::nullopt);
  // Values and surroundings that are not objects count as having no keys and cause no error.
  EXPECT_EQ(resolve_when_value(Json(3), fields, Json::array(), "NONE"), std::nullopt);

  const client::FormFieldSpec lidded = field("DEPTH", "P", client::NumberKind{}, "LID == 'flat' and SHEET_SIDES == 'two'");
  // The form's "none" makes the first half false. With an empty form the default "flat" takes
  // over, and "two" comes from the surrounding values, so both halves hold.
  EXPECT_FALSE(field_condition_holds(lidded, values, fields, around));
  EXPECT_TRUE(field_condition_holds(lidded, Json::object(), fields, around));
  EXPECT_TRUE(field_condition_holds(field("X", "P"), values, fields, around));
}

TEST(FormatNumberText, ZeroLabelAndShortestPlainText) {
  struct Case {
    std::optional<std::string> zero;
    double value;
    const char* text;
  };
  // With a zero label, a value closer to zero than the double epsilon, about 2.2e-16, is shown as
  // zero. The epsilon itself already prints as a number. Digits are written out without an
  // exponent at both ends of the scale.
  const Case cases[] = {
      {"auto", 0.0, "0 (auto)"},
      {"auto", 1e-20, "0 (auto)"},
      {"auto", -1e-17, "0 (auto)"},
      {"auto", 2.220446049250313e-16, "0.0000000000000002220446049250313"},
      {std::nullopt, 0.0, "0"},
      {std::nullopt, 1.0, "1"},
      {std::nullopt, 0.25, "0.25"},
      {std::nullopt, -2.5, "-2.5"},
      {std::nullopt, 1e21, "1000000000000000000000"},
      {"auto", 3.0, "3"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_number_text(c.zero, c.value), c.text) << c.value;
}

TEST(IntegerLists, JoinAndJsonValues) {
  const std::vector<std::int64_t> values = {3, -1, 12};
  EXPECT_EQ(join_integer_list(values), "3, -1, 12");
  EXPECT_EQ(join_integer_list({}), "");
  // Fractions are cut towards zero, so -2.9 gives -2. Texts, booleans, null, nested arrays and
  // numbers beyond 64 bits are left out without spoiling the rest.
  EXPECT_EQ(json_integer_values(Json::array({3, 2.9, -2.9, "4", 1e300, true, nullptr, Json::array({1})})),
            (std::vector<std::int64_t>{3, 2, -2}));
  // The lowest value is written as a subtraction because its digits alone do not fit a signed
  // literal. The double -9223372036854775808.0 is exactly that value and is kept, while one more
  // than the maximum is dropped.
  EXPECT_EQ(json_integer_values(Json::array({9223372036854775807ULL, 9223372036854775808ULL, -9223372036854775807LL - 1,
                                             9.3e18, -9223372036854775808.0})),
            (std::vector<std::int64_t>{9223372036854775807LL, -9223372036854775807LL - 1,
                                       -9223372036854775807LL - 1}));
  EXPECT_TRUE(json_integer_values(Json(3)).empty());
}

TEST(ParseIntegerList, PiecesSignsAndBounds) {
  using List = std::optional<std::vector<std::int64_t>>;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* text;
    std::int64_t min, max;
    List result;
  };
  // Both bounds are inclusive, and runs of separators make no empty pieces. No numbers at all
  // gives an empty list, which differs from the nullopt of a failure. The lowest 64-bit value has
  // to parse although its digits without the sign would overflow.
  const Case cases[] = {
      {"1, 2 3", 1, 3, std::vector<std::int64_t>{1, 2, 3}},
      {", 1,,2 ", 0, 9, std::vector<std::int64_t>{1, 2}},
      {"", 1, 3, std::vector<std::int64_t>{}},
      {" \t, ", 1, 3, std::vector<std::int64_t>{}},
      {"0", 1, 3, std::nullopt},
      {"4", 1, 3, std::nullopt},
      {"-5", -10, 10, std::vector<std::int64_t>{-5}},
      {"+7", 0, 9, std::vector<std::int64_t>{7}},
      {"+-7", -9, 9, std::nullopt},
      {"1.0", 0, 9, std::nullopt},
      {"-", -9, 9, std::nullopt},
      {"+", -9, 9, std::nullopt},
      {"2a", 0, 9, std::nullopt},
      {"3;4", 0, 9, std::nullopt},
      {"1234567890", 0, kMax, std::vector<std::int64_t>{1234567890}},
      {"0001", 0, 9, std::vector<std::int64_t>{1}},
      {"9223372036854775807", kMin, kMax, std::vector<std::int64_t>{kMax}},
      {"-9223372036854775808", kMin, kMax, std::vector<std::int64_t>{kMin}},
      {"9223372036854775808", kMin, kMax, std::nullopt},
      {"12345678901234567890", kMin, kMax, std::nullopt},
      // No-break space and ideographic space separate as white space does.
      {"1\u00a02\u30003", 0, 9, std::vector<std::int64_t>{1, 2, 3}},
      {"\u0661", 0, 9, std::nullopt},  // a digit, but not an ASCII one
  };
  for (const Case& c : cases) EXPECT_EQ(parse_integer_list(c.text, c.min, c.max), c.result) << c.text;
}

TEST(StockSheetSummary, NumbersOfAnyFormAndTextsOnlyAsText) {
  const StockSheetSummary summary =
      stock_sheet_summary(Json{{"SHEET_W", 600}, {"SHEET_L", 400.5}, {"MATERIAL", "MDF"}, {"SCORE_EDGES", true}});
  // Integers and fractions both become doubles, and an absent number is 0.0. SCORE_EDGES is true
  // in the input but not a text, so it stays unset.
  EXPECT_EQ(summary.SHEET_W, 600.0);
  EXPECT_EQ(summary.SHEET_L, 400.5);
  EXPECT_EQ(summary.T, 0.0);
  EXPECT_EQ(summary.MATERIAL, "MDF");
  EXPECT_FALSE(summary.SCORE_EDGES);
  EXPECT_FALSE(summary.MACHINING);

  const StockSheetSummary other =
      stock_sheet_summary(Json{{"SHEET_W", "600"}, {"T", -3}, {"SHEET_L", nullptr}, {"MACHINING", "laser"}});
  // The text "600" is not converted to a number, and the negative thickness value -3 is passed on
  // without clamping.
  EXPECT_EQ(other.SHEET_W, 0.0);
  EXPECT_EQ(other.T, -3.0);
  EXPECT_EQ(other.SHEET_L, 0.0);
  EXPECT_EQ(other.MACHINING, "laser");
  EXPECT_EQ(stock_sheet_summary(Json::array({1, 2})), StockSheetSummary{});
  EXPECT_EQ(stock_sheet_summary(Json::object()), StockSheetSummary{});
}

}  // namespace form_values_test
}  // namespace kolvo::ui
