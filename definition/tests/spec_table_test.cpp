// Building SpecTables from a section's entries: id and when lifted out and
// checked as they are met, every other key kept in the order written.

#include "definition/spec_table.h"

#include <gtest/gtest.h>

namespace kolvo::definition {
namespace spec_table_test {

// The empty third member is the key's region. These entries come from no text, so they have no
// position to give.
TomlEntry entry(std::string key, TomlValue value) { return TomlEntry{std::move(key), std::move(value), {}}; }

std::vector<std::string> keys(const SpecTable& table) {
  std::vector<std::string> out;
  for (const TomlEntry& e : table.table) out.push_back(e.key);
  return out;
}

// An empty list is no error: it gives an empty table with id and when both unset.
TEST(SpecTableFromPairs, IdAndWhenApartOrderKept) {
  auto empty = SpecTable::from_pairs("hole", {});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->table.empty());
  EXPECT_FALSE(empty->id);
  EXPECT_FALSE(empty->when);

  auto made = SpecTable::from_pairs(
      "window", {entry("a", TomlValue::integer(1)), entry("id", TomlValue::string("vents")),
                 entry("b", TomlValue::integer(2)), entry("a", TomlValue::integer(3)), entry("ID", TomlValue::integer(4))});
  ASSERT_TRUE(made) << made.error().message;
  // The five entries become a = 3, b = 2, ID = 4. The second a overwrites the first one's value in
  // place, and ID stays an ordinary key because the match on id is case-sensitive.
  EXPECT_EQ(keys(*made), (std::vector<std::string>{"a", "b", "ID"}));
  EXPECT_EQ(made->arg("a")->as_integer(), 3);  // a repeated key keeps its place, takes the new value
  EXPECT_EQ(made->id, "vents");

  // Integers and floats both count as numbers, and a text is kept as text, here an expression.
  // Exactly one of the three flags holds in each row.
  const struct {
    TomlValue when;
    bool is_bool, is_num, is_text;
  } whens[] = {{TomlValue::integer(1), false, true, false},
               {TomlValue::floating(0.5), false, true, false},
               {TomlValue::boolean(true), true, false, false},
               {TomlValue::string("VENTS == 'yes'"), false, false, true}};
  for (const auto& w : whens) {
    auto t = SpecTable::from_pairs("hole", {entry("when", w.when)});
    ASSERT_TRUE(t) << t.error().message;
    ASSERT_TRUE(t->when);
    EXPECT_EQ(t->when->is_bool(), w.is_bool);
    EXPECT_EQ(t->when->is_num(), w.is_num);
    EXPECT_EQ(t->when->is_text(), w.is_text);
  }
}

TEST(SpecTableFromPairs, RefusalsNameTheValue) {
  // The message quotes the refused value in the same shape toml_debug_form gives, kind first and
  // then content.
  EXPECT_EQ(SpecTable::from_pairs("hole", {entry("id", TomlValue::integer(5))}).error().message,
            "expected text, got Integer(5)");
  // An array is refused even when its one element would pass on its own as a when.
  EXPECT_EQ(SpecTable::from_pairs("hole", {entry("when", TomlValue::array({TomlValue::boolean(true)}))})
                .error()
                .message,
            "expected a scalar, got Array([Boolean(true)])");
  // The first bad entry ends the build, whatever follows it.
  EXPECT_EQ(SpecTable::from_pairs("hole", {entry("a", TomlValue::integer(1)), entry("when", TomlValue::table({})),
                                           entry("id", TomlValue::integer(5))})
                .error()
                .message,
            "expected a scalar, got Table({})");
}

TEST(SpecTableFromPairs, CopiesAreIndependent) {
  auto source = std::make_unique<SpecTable>(
      SpecTable::from_pairs("vent", {entry("x", TomlValue::array({TomlValue::integer(1), TomlValue::integer(2)})),
                                     entry("y", TomlValue::string("W"))})
          .value());
  // The copy is taken before the source is edited and destroyed. If the two shared storage, x
  // would read as 9 or the lookup would touch freed memory.
  const SpecTable copy = *source;
  source->table.front().value = TomlValue::integer(9);
  source.reset();
  EXPECT_EQ(keys(copy), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(copy.arg("x")->as_array().size(), 2u);
}

}  // namespace
}  // namespace kolvo::definition
