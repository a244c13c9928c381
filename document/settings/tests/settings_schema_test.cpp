// The schema builders' checks and messages, default maps and conditions.
#include "document/settings/settings_schema.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace kolvo::document {
namespace settings_schema_test {

// NaN compares unequal even to itself, so the tables below check the resulting message text and
// not the number.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The key K is what the expected messages start with, as in "K: min (10) > max (5)".
SettingDef def_k() { return setting_def("K", "G", "Label", "Help"); }

// Reduces a result to one string, so that accepted and refused rows can share a table: "ok" for a
// value, otherwise the error's message.
std::string message_of(const Result<SettingEntry>& entry) { return entry ? "ok" : entry.error().message; }

TEST(NumberSetting, ChecksBoundsThenDefault) {
  const struct {
    double value, min, max;
    const char* message;
  } cases[] = {
      {3, 3, 3, "ok"},
      {0, 0, 1, "ok"},
      {10, 10, 5, "K: min (10) > max (5)"},  // the bounds first, though the default is outside too
      {1, 2, 60, "K: default 1 outside [2, 60]"},
      {61, 2, 60, "K: default 61 outside [2, 60]"},
      {0.05, 0.1, 30, "K: default 0.05 outside [0.1, 30]"},
      // A NaN passes every < and > test: refuse it, or it would reach the forms
      // as an unwritable default and make range checks vacuous.
      {kNaN, 0, 1, "K: default NaN outside [0, 1]"},
      {0.5, kNaN, 1, "K: min (NaN) > max (1)"},
      {0.5, 0, kNaN, "K: min (0) > max (NaN)"},
      {5, -kInf, kInf, "ok"},
      {kInf, 0, kInf, "ok"},
  };
  // Both ends of a range are allowed, so 3 in [3, 3] passes, and infinite bounds are accepted.
  // With 10 in [10, 5] the bounds are reported, because they are checked before the default. The
  // arguments run default, min, max.
  for (const auto& c : cases) {
    EXPECT_EQ(message_of(number_setting(def_k(), c.value, c.min, c.max)), c.message) << c.message;
  }
  auto entry = number_setting(def_k(), 2, 1, 4);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->kind(), SettingKind::Number);
  // The three numbers differ, so swapping the default with a bound would show here. The optional
  // for zero starts empty and the integer flag starts false; count_setting is what turns the flag
  // on.
  EXPECT_EQ(*entry->number(), (NumberSetting{std::nullopt, 2, 1, 4, false}));
  EXPECT_EQ(entry->def, (SettingDef{"K", "G", "Label", "Help", std::nullopt}));
}

// The order of checking is default, min, max. In the last row 2.5, 0.5 and 6.5 are all fractional,
// and the message names only the default.
TEST(CountSetting, NamesTheFirstValueThatIsNotWhole) {
  const struct {
    double value, min, max;
    const char* message;
  } cases[] = {
      {2, 1, 6, "ok"},
      {2.5, 0, 6, "K: a count's default 2.5 is not whole"},
      {3, 0.5, 6, "K: a count's min 0.5 is not whole"},
      {3, 0, 6.5, "K: a count's max 6.5 is not whole"},
      {2.5, 0.5, 6.5, "K: a count's default 2.5 is not whole"},
  };
  for (const auto& c : cases) {
    auto number = number_setting(def_k(), c.value, c.min, c.max);
    // The plain number has to be valid first, so a refusal in the next step can only come from the
    // whole-number check.
    ASSERT_TRUE(number);
    auto count = count_setting(*number);
    EXPECT_EQ(message_of(count), c.message);
    if (count) {
      EXPECT_TRUE(count->number()->integer);
    }
  }
}

// With {5, 0, 9} in [1, 8], 5 passes and 0 stops the check, so 9 is not reported. The bounds are
// tested even when the default list is empty, as 8 and 1 show, and an empty list in a valid range
// is accepted.
TEST(IntListSetting, FirstElementOutOfBoundsFails) {
  EXPECT_EQ(message_of(int_list_setting(def_k(), {5, 0, 9}, 1, 8)), "K: default element 0 outside [1, 8]");
  EXPECT_EQ(message_of(int_list_setting(def_k(), {}, 8, 1)), "K: min (8) > max (1)");
  EXPECT_EQ(message_of(int_list_setting(def_k(), {-3}, -5, -1)), "ok");
  EXPECT_EQ(message_of(int_list_setting(def_k(), {}, 1, 1)), "ok");
}

// Options are matched by exact case, so 'Loose' is not 'loose'. With no options and no labels the
// sizes agree, yet the default still fails because an empty string is not in an empty list.
TEST(ChoiceSetting, SizesThenDefault) {
  EXPECT_EQ(message_of(choice_setting_def(def_k(), {"loose", "none", "tight"}, {"L", "N", "T"}, "Loose")),
            "K: default 'Loose' is not one of [loose, none, tight]");
  EXPECT_EQ(message_of(choice_setting_def(def_k(), {"yes", "no"}, {"Y", "N", "M"}, "yes")),
            "K: options and labels differ in size");
  EXPECT_EQ(message_of(choice_setting_def(def_k(), {}, {}, "")), "K: default '' is not one of []");
  auto entry = choice_setting_def(def_k(), {"yes", "no"}, {"Yes", "No"}, "no");
  ASSERT_TRUE(entry);
  EXPECT_EQ(*entry->choice(), (ChoiceSetting{{"yes", "no"}, {"Yes", "No"}, "no"}));
}

// N appears twice, first with 2.5 and last with 4. The resulting map holds the key once, with 4,
// so the later entry replaces the earlier one.
TEST(DefaultSettings, EveryKindAndTheLaterOfTwoKeys) {
  std::vector<SettingEntry> entries;
  entries.push_back(*number_setting(setting_def("N", "", "", ""), 2.5, 0, 5));
  entries.push_back(*choice_setting_def(setting_def("C", "", "", ""), {"a", "b"}, {"A", "B"}, "b"));
  entries.push_back(text_setting(setting_def("T", "", "", ""), "hello", "text"));
  entries.push_back(*int_list_setting(setting_def("I", "", "", ""), {1, -2}, -5, 5));
  entries.push_back(SettingEntry{setting_def("CL", "", "", ""), ChoiceListSetting{{"x", "y"}, {"X", "Y"}, {"y"}}});
  entries.push_back(SettingEntry{setting_def("TL", "", "", ""), TextListSetting{{"p", "q"}}});
  entries.push_back(*number_setting(setting_def("N", "", "", ""), 4, 0, 5));
  mark_base::Settings settings = default_settings(entries);
  // Integer list elements are expected as doubles, 1.0 and -2.0, while the two string list kinds
  // keep their texts.
  EXPECT_EQ(settings.values(), (mark_base::Settings::Map{
                                   {"C", "b"},
                                   {"CL", mark_base::SettingValue::List{"y"}},
                                   {"I", mark_base::SettingValue::List{1.0, -2.0}},
                                   {"N", 4.0},
                                   {"T", "hello"},
                                   {"TL", mark_base::SettingValue::List{"p", "q"}},
                               }));
  // Settings made from defaults carry no record of the keys read from them, so the pointer is null
  // and not an empty set.
  EXPECT_EQ(settings.read_keys(), nullptr);
  EXPECT_TRUE(default_settings({}).values().empty());
}

TEST(WhenHolds, TruthValuesAndFailures) {
  // The transparent comparator lets find take a string_view without building a string. The lookup
  // below holds this map by reference, so the map must outlive it.
  const std::map<std::string, ExprValue, std::less<>> known{
      {"A", ExprValue::text("x")}, {"B", ExprValue::text("y")}, {"N", ExprValue::num(2)}};
  // An empty optional means that the name is unknown. when_holds reports that as an error, "no
  // value for C", and does not treat the condition as false.
  const NameLookup lookup = [&](std::string_view name) -> std::optional<ExprValue> {
    auto found = known.find(name);
    if (found == known.end()) return std::nullopt;
    return found->second;
  };
  const struct {
    const char* condition;
    const char* result;
  } cases[] = {
      {"A == 'x'", "true"},
      {"A != 'x'", "false"},
      {"A == 'x' and B == 'z'", "false"},
      {"A == 'z' or (B == 'y' and A == 'x')", "true"},
      {"C == 'x'", "no value for C"},
      {"'abc'", "expected true or false, got abc"},
      {"N", "expected true or false, got 2"},
  };
  // Three outcomes are folded into one string: true, false or an error message. A condition must
  // yield a truth value: neither the text 'abc' nor the number 2 counts as true. In the fourth row
  // the left side is false, so the result rests on the group in parentheses.
  for (const auto& c : cases) {
    Result<bool> holds = when_holds(c.condition, lookup);
    std::string shown = holds ? (*holds ? "true" : "false") : holds.error().message;
    EXPECT_EQ(shown, c.result) << c.condition;
  }
  // A text the parser refuses comes back with the parser's own message.
  Result<bool> broken = when_holds("A ==", lookup);
  // The error may be read only once the result is known to have failed. The test asks for some
  // message and leaves its wording to the parser.
  ASSERT_FALSE(broken);
  EXPECT_FALSE(broken.error().message.empty());
}

TEST(SettingsGroups, FixedTable) {
  // The order is part of what is checked, since names and ids are compared by position. An id need
  // not be the lower-case name: "Joint fit" has the id "joint".
  const std::pair<const char*, const char*> expected[] = {
      {"Board", "board"},   {"Machining", "machining"},   {"Joint fit", "joint"},       {"Nesting", "nesting"},
      {"Marking", "marking"}, {"Production", "production"}, {"Branding", "branding"}};
  auto groups = settings_groups();
  // Stops the test on a different size, so the loop cannot run past the end of the expected table.
  ASSERT_EQ(groups.size(), std::size(expected));
  for (std::size_t i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(groups[i].name, expected[i].first);
    EXPECT_EQ(groups[i].id, expected[i].second);
  }
}

}  // namespace
}  // namespace kolvo::document
