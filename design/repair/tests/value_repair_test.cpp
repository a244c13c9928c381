/*
 * Pins down how saved setting values are compared, shown as text and repaired against the setting
 * they belong to. The repair tests build a setting entry and hand expect_rows a table of inputs;
 * it runs repair_value on each and checks both the repaired value and the note. Three outcomes
 * recur: a value without a note when the input fits or is only spelled differently, a value with a
 * note when it had to be changed, and a note without a value when the default takes over. Notes
 * are compared whole, so rewording a message means updating these rows.
 */
#include "design/repair/value_repair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "design/repair/tests/repair_fixture.h"
#include "design/repair/value_text.h"

namespace kolvo::design::repair {
namespace value_repair_test {

using testing::choice_entry;
using testing::number_entry;
using List = document::ParamValue::List;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// value_tree_ne answers true when two values differ. Kind counts: the number 3 and the text "3"
// differ although both are shown as 3, so equal display text is no proof of equal values.
TEST(ValueText, EqualityAndDisplay) {
  EXPECT_TRUE(value_tree_ne(document::ParamValue(3), document::ParamValue("3")));
  EXPECT_EQ(param_value_text(document::ParamValue(3)), "3");
  EXPECT_EQ(param_value_text(document::ParamValue("3")), "3");
  // No tolerance is applied: 0.1 + 0.2 is 0.30000000000000004 as a double, which is not 0.3.
  EXPECT_TRUE(value_tree_ne(document::ParamValue(0.1 + 0.2), document::ParamValue(0.3)));
  EXPECT_FALSE(value_tree_ne(document::ParamValue(0.0), document::ParamValue(-0.0)));
  // NaN differs even from itself, so a Row could not use NaN as its expected repaired value.
  EXPECT_TRUE(value_tree_ne(document::ParamValue(kNaN), document::ParamValue(kNaN)));
  EXPECT_TRUE(value_tree_ne(document::ParamValue("oak"), document::ParamValue("Oak")));
  EXPECT_TRUE(value_tree_ne(document::ParamValue("oak"), document::ParamValue(" oak")));
  const document::ParamValue nested(List{1, List{2, 3}});
  EXPECT_FALSE(value_tree_ne(nested, document::ParamValue(List{1, List{2, 3}})));
  // The comparison goes into nested lists: these two differ only in the length of the inner list.
  EXPECT_TRUE(value_tree_ne(nested, document::ParamValue(List{1, List{2}})));
  EXPECT_FALSE(value_tree_ne(document::ParamValue(List{}), document::ParamValue(List{})));

  struct Case {
    document::ParamValue value;
    std::string text;
  };
  // Whole numbers are shown without a decimal point up to 999999999999999; at 1e15 the display
  // changes to scientific form. Text inside a list is shown without quotes.
  const Case shown[] = {
      {1e15, "1.0E15"},
      {999999999999999.0, "999999999999999"},
      {-12, "-12"},
      {250, "250"},
      {0.5, "0.5"},
      {2.5, "2.5"},
      {kNaN, "NaN"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
      {List{3, "oak", 2.5}, "[3, oak, 2.5]"},
      {List{}, "[]"},
      {List{1, List{2, 3}}, "[1, [2, 3]]"},
  };
  for (const Case& each : shown) EXPECT_EQ(param_value_text(each.value), each.text);
}

// One input with its expected outcome: no `repaired` means the setting falls back to its default,
// no `note` means there is nothing to tell the user.
struct Row {
  document::ParamValue value;
  std::optional<document::ParamValue> repaired;
  std::optional<std::string> note;
};

void expect_rows(const document::SettingEntry& entry, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    ValueRepair got = repair_value(entry, row.value);
    const std::string shown = param_value_text(row.value);
    EXPECT_EQ(got.note, row.note) << entry.key() << " " << shown;
    // ASSERT guards the dereference of got.value below. A failure leaves this helper only: the
    // table's remaining rows are skipped, but the calling test goes on to its next table.
    ASSERT_EQ(got.value.has_value(), row.repaired.has_value()) << entry.key() << " " << shown;
    if (row.repaired) {
      // value_tree_ne is strict about kind, so a repair that gave the number 2 where the text "2"
      // is expected fails here.
      EXPECT_FALSE(value_tree_ne(*got.value, *row.repaired))
          << entry.key() << " " << shown << " gave " << param_value_text(*got.value);
    }
  }
}

// The whole trimmed text must be a number, so "12mm" is refused rather than read as 12. A finite
// number out of range is clamped, while infinity is refused instead of being clamped to 30. Notes
// quote the value as it was saved: "-.5" is read as -0.5 and raised to 0.1, yet the note still
// says -.5, and the empty text leaves its note starting with a blank.
TEST(RepairValue, Number) {
  expect_rows(number_entry("KERF", 0.2, 0.1, 30),
              {
                  {" 12.5 ", 12.5, std::nullopt},
                  {"\u00a012.5\u2003", 12.5, std::nullopt},  // Unicode white space is trimmed
                  {"1e1", 10.0, std::nullopt},
                  {"-.5", 0.1, "-.5 is below 0.1; clamped"},
                  {"5.", 5.0, std::nullopt},
                  {12.5, 12.5, std::nullopt},
                  {"abc", std::nullopt, "abc is not a number; reset to the default"},
                  {"12mm", std::nullopt, "12mm is not a number; reset to the default"},
                  {"", std::nullopt, " is not a number; reset to the default"},
                  {0.05, 0.1, "0.05 is below 0.1; clamped"},
                  {45, 30.0, "45 is above 30; clamped"},
                  {List{1, 2}, std::nullopt, "[1, 2] is not a number; reset to the default"},
                  {kInf, std::nullopt, "Infinity is not a number; reset to the default"},
                  {"inf", std::nullopt, "inf is not a number; reset to the default"},
                  {"NaN", std::nullopt, "NaN is not a number; reset to the default"},
                  {kNaN, std::nullopt, "NaN is not a number; reset to the default"},
              });
}

TEST(RepairValue, Choice) {
  // Surrounding blanks and letter case are forgiven, and the result takes the option's own
  // spelling. A list is not unwrapped, even when its single entry is a valid option.
  expect_rows(choice_entry("MACHINING", {"router_laser", "router", "laser"}, "router"),
              {
                  {"laser", "laser", std::nullopt},
                  {" LASER ", "laser", std::nullopt},
                  {"plasma", std::nullopt, "'plasma' is not one of [router_laser, router, laser]; reset to the default"},
                  {List{"laser"}, std::nullopt,
                   "'[laser]' is not one of [router_laser, router, laser]; reset to the default"},
              });
  // A number is matched through its display text: 2 is shown as "2" and becomes that option as
  // text, while 2.5 matches nothing.
  expect_rows(choice_entry("SIDES", {"1", "2", "3"}, "1"),
              {
                  {2, "2", std::nullopt},
                  {2.5, std::nullopt, "'2.5' is not one of [1, 2, 3]; reset to the default"},
              });
  // An exact spelling wins over a case-insensitive one; full lower-casing.
  expect_rows(choice_entry("CASE", {"A", "a"}, "A"), {{"a", "a", std::nullopt}, {"A", "A", std::nullopt}});
  // Both sides are lower-cased, not case-folded: the accented input and its option meet in the
  // same lower-case word, but STRASSE becomes "strasse", which is not equal to the option spelled
  // with a sharp s.
  expect_rows(choice_entry("WORD", {"stra\u00dfe", "\u00c9t\u00e9"}, "stra\u00dfe"),
              {{"\u00e9T\u00c9", "\u00c9t\u00e9", std::nullopt}, {"STRASSE", std::nullopt,
                                                                   "'STRASSE' is not one of [stra\u00dfe, \u00c9t\u00e9]; "
                                                                   "reset to the default"}});
}

TEST(RepairValue, Text) {
  // Text is kept exactly, outer blanks included, unlike in the number and choice repairs. A number
  // turns into its display text; a list is refused.
  const document::SettingEntry entry = document::text_setting(document::setting_def("LABEL", "Text", "Label", "A label."), "", "text");
  expect_rows(entry, {
                         {5, "5", std::nullopt},
                         {0.25, "0.25", std::nullopt},
                         {" as is ", " as is ", std::nullopt},
                         {List{"a", "b"}, std::nullopt, "[a, b] is not text; reset to the default"},
                     });
}

TEST(RepairValue, WholeNumberList) {
  const document::SettingEntry entry = document::int_list_setting(document::setting_def("PINS", "Pins", "Pins", "Pins."), {}, 2, 60).value();
  // Entries are rounded first and clamped afterwards: 2.4 gives 2, 2.5 gives 3, and -2.5 ends at
  // the lower bound 2. A single entry that is no finite number refuses the whole list, whereas
  // text without any entries is a valid empty list.
  expect_rows(entry, {
                         {"10, 20", List{10, 20}, std::nullopt},
                         {List{2.4}, List{2}, std::nullopt},
                         {List{2.5}, List{3}, std::nullopt},
                         {List{-2.5}, List{2}, "[-2.5] has entries outside [2, 60]; clamped"},
                         {List{1, 80}, List{2, 60}, "[1, 80] has entries outside [2, 60]; clamped"},
                         {List{1, "x"}, std::nullopt, "[1, x] is not a list of whole numbers; reset to the default"},
                         {List{List{3}}, std::nullopt, "[[3]] is not a list of whole numbers; reset to the default"},
                         {List{kInf}, std::nullopt,
                          "[Infinity] is not a list of whole numbers; reset to the default"},
                         {"", List{}, std::nullopt},
                         {" , ,", List{}, std::nullopt},
                         {7, List{7}, std::nullopt},
                         {List{1e12}, List{60}, "[1000000000000] has entries outside [2, 60]; clamped"},
                     });
  // Rounding alone is no clamping: 59.6 rounds to 60 at the bound.
  const document::SettingEntry wide = document::int_list_setting(document::setting_def("ROWS", "Pins", "Rows", "Rows."), {}, -5, 60).value();
  // Halves go up, not away from zero: -2.5 becomes -2 here, where std::round would give -3.
  expect_rows(wide, {{List{59.6, -2.5}, List{60, -2}, std::nullopt}});
}

TEST(RepairValue, ChoiceList) {
  document::ChoiceListSetting data{{"SKU", "Batch", "Date"}, {"SKU", "Batch", "Date"}, {}};
  const document::SettingEntry entry{document::setting_def("FIELDS", "Marks", "Fields", "Fields."), data};
  // Unknown entries are dropped and the known ones kept, so the default returns only when unknown
  // entries leave nothing behind. Empty text names nothing unknown and therefore gives an empty
  // list without a note.
  expect_rows(entry, {
                         {List{"sku", "Date"}, List{"SKU", "Date"}, std::nullopt},
                         {"sku, batch", List{"SKU", "Batch"}, std::nullopt},
                         {List{"SKU", "Serial"}, List{"SKU"},
                          "[Serial] are not among [SKU, Batch, Date]; left them out of the list in use"},
                         {"Serial", std::nullopt, "[Serial] are not among [SKU, Batch, Date]; reset to the default"},
                         {List{List{"SKU"}, 3}, std::nullopt,
                          "[[SKU], 3] are not among [SKU, Batch, Date]; reset to the default"},
                         {"", List{}, std::nullopt},
                     });
}

TEST(RepairValue, TextList) {
  document::TextListSetting data{{}};
  const document::SettingEntry entry{document::setting_def("LINES", "Text", "Lines", "Lines."), data};
  // Entries of other kinds become their display text, so the nested list ends up as the text
  // "[1]". Blank pieces between commas disappear.
  expect_rows(entry, {
                         {"a, b", List{"a", "b"}, std::nullopt},
                         {"1, 2,,3 ", List{"1", "2", "3"}, std::nullopt},
                         {3, List{"3"}, std::nullopt},
                         {List{"x", 2, List{1}}, List{"x", "2", "[1]"}, std::nullopt},
                     });
}

TEST(ValueAsElements, SplitsTextAtCommas) {
  // Splitting yields four pieces, the third of them blank; it is dropped and the others are
  // trimmed, which leaves three.
  const std::vector<document::ParamValue> pieces = value_as_elements(document::ParamValue("1, 2,,3 "));
  // ASSERT, because pieces[2] below would read past the end of a shorter vector.
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[2], document::ParamValue("3"));
  EXPECT_TRUE(value_as_elements(document::ParamValue(", ,")).empty());
  EXPECT_TRUE(value_as_elements(document::ParamValue("")).empty());
}

}  // namespace
}  // namespace kolvo::design::repair
