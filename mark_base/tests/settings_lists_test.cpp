// The list readers: a number, a list value or a typed comma-separated text,
// and the default for everything else; never a partial list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "mark_base/settings.h"

namespace kolvo::mark_base {
namespace settings_lists_test {

using Ints = std::vector<std::int32_t>;
using Texts = std::vector<std::string>;

// No row outside the fallback cases expects {7, 7}, so getting it back shows that the default was
// used.
const Ints kIntDefault{7, 7};
const Texts kTextDefault{"dflt"};

TEST(SettingsIntList, EveryShapeOfValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A number is cut toward zero and held within the int32 range: -3.7 gives -3, 1e12 gives
  // 2147483647, and NaN gives 0. Text is stricter, as one piece that is out of range, fractional
  // or empty in the middle turns the whole list into the default. Empty pieces at the end are
  // dropped first, so "1,2,," still reads as two numbers.
  const struct {
    const char* what;
    SettingValue value;
    Ints expected;
  } cases[] = {
      {"3.7", 3.7, {3}},
      {"-3.7", -3.7, {-3}},
      {"1e12", 1e12, {2147483647}},
      {"-1e12", -1e12, {-2147483648}},
      {"NaN", nan, {0}},
      {"list [1, 2.9]", SettingValue::List{1.0, 2.9}, {1, 2}},
      {"empty list", SettingValue::List{}, {}},
      {"list with a text", SettingValue::List{1.0, "2"}, kIntDefault},
      {"'1, 2,3'", "1, 2,3", {1, 2, 3}},
      {"'1,2,'", "1,2,", {1, 2}},
      {"'1,2,,'", "1,2,,", {1, 2}},
      {"'1,,2'", "1,,2", kIntDefault},
      {"'1,2, '", "1,2, ", kIntDefault},  // the blank last piece is not empty, so it must read
      {"lone comma", ",", {}},
      {"three blanks", "   ", kIntDefault},
      {"empty text", "", kIntDefault},
      {"'+5'", "+5", {5}},
      {"lone minus", "-", kIntDefault},
      {"'-2147483648'", "-2147483648", {-2147483648}},
      {"'2147483647'", "2147483647", {2147483647}},
      {"'2147483648'", "2147483648", kIntDefault},
      {"'-2147483649'", "-2147483649", kIntDefault},
      {"'99999999999999999999'", "99999999999999999999", kIntDefault},
      {"'1.5'", "1.5", kIntDefault},
      {"'+-1'", "+-1", kIntDefault},
      {"'1 2'", "1 2", kIntDefault},
      {"no-break spaces round a piece", "\u00a03\u00a0,4", {3, 4}},
  };
  for (const auto& c : cases) {
    Settings s({{"K", c.value}});
    EXPECT_EQ(s.int_list("K", kIntDefault), c.expected) << c.what;
  }
}

TEST(SettingsTextList, EveryShapeOfValue) {
  // Text pieces are trimmed, but empty ones at the end are dropped before that: "a,b," gives two
  // pieces, and "a,b, " gives three, the last trimmed to nothing. A lone comma therefore gives an
  // empty list, while blank text gives the default.
  const struct {
    const char* what;
    SettingValue value;
    Texts expected;
  } cases[] = {
      {"' a , b,c'", " a , b,c", {"a", "b", "c"}},
      {"'a,,b'", "a,,b", {"a", "", "b"}},
      {"'a,b,'", "a,b,", {"a", "b"}},
      {"'a,b, '", "a,b, ", {"a", "b", ""}},
      {"lone comma", ",", {}},
      {"blank text", " \t", kTextDefault},
      {"list keeps blanks", SettingValue::List{" x "}, {" x "}},
      {"empty list", SettingValue::List{}, {}},
      {"list with a number", SettingValue::List{"a", 1.0}, kTextDefault},
      {"number", 2.0, kTextDefault},
  };
  for (const auto& c : cases) {
    Settings s({{"K", c.value}});
    EXPECT_EQ(s.text_list("K", kTextDefault), c.expected) << c.what;
  }
}

TEST(SettingsLists, NoteTheKeyPresentOrNot) {
  auto record = std::make_shared<ReadKeyRecord>();
  Settings s({{"PRESENT", "1"}}, record);
  EXPECT_EQ(s.int_list("ABSENT_INTS", kIntDefault), kIntDefault);
  EXPECT_EQ(s.text_list("ABSENT_TEXTS", kTextDefault), kTextDefault);
  EXPECT_EQ(s.int_list("PRESENT", kIntDefault), Ints{1});
  // Both absent keys are recorded too, although their reads returned the default.
  EXPECT_EQ(record->keys(), (std::set<std::string>{"ABSENT_INTS", "ABSENT_TEXTS", "PRESENT"}));
}

// A text with n separators gives n + 1 pieces, neither trimmed nor dropped: ",a,,b," has four
// commas and gives five. Dropping empty pieces at the end is thus left to the list readers.
TEST(SplitOnChar, KeepsEveryEmptyPiece) {
  using Pieces = std::vector<std::string_view>;
  EXPECT_EQ(split_on_char("", ','), Pieces{""});
  EXPECT_EQ(split_on_char(",", ','), (Pieces{"", ""}));
  EXPECT_EQ(split_on_char("a,b", ','), (Pieces{"a", "b"}));
  EXPECT_EQ(split_on_char(",a,,b,", ','), (Pieces{"", "a", "", "b", ""}));
  EXPECT_EQ(split_on_char("a b", ','), Pieces{"a b"});
}

}  // namespace
}  // namespace kolvo::mark_base
