/*
 * Checks how a presets text, kept as its own file in a pack, is read when a `Presets` value refers
 * to it by file name, and how its faults are worded. `resolve` wraps a text in a one-file pack,
 * and `message_of` cuts the closing message out of the report so the fault table can compare
 * messages alone. The report's full layout, the accepted forms and the name lookup have tests of
 * their own.
 */
#include "definition/presets_text.h"

#include <gtest/gtest.h>

namespace kolvo::definition {
namespace presets_text_test {

// The name asked for and the name packed are the same, so the lookup succeeds and a failure comes
// from the text itself. The pack holds a pointer to the local `sizes`, which lives until the call
// returns.
Result<std::vector<Preset>> resolve(const std::string& sizes_text) {
  const PackText sizes{"sizes.toml", sizes_text};
  return resolve_presets(Presets{Presets::File{"sizes.toml"}}, {&sizes});
}

// The message line of a presets text's positioned report (its last line).
std::string message_of(const std::string& sizes_text) {
  auto read = resolve(sizes_text);
  if (read) return "<read without error>";
  const std::string& report = read.error().message;
  EXPECT_EQ(report.rfind("sizes.toml: TOML parse error at line ", 0), 0u) << report;
  // The report ends in a newline, so the search starts one character before it and finds the break
  // ahead of the last line. A report ending in `\nabc\n` gives `abc`: the length leaves out the
  // final newline.
  const std::size_t last = report.rfind('\n', report.size() - 2);
  return report.substr(last + 1, report.size() - last - 2);
}

TEST(PresetsText, FaultsAndTheirMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Array entries fill `id`, `label`, `when`, `set` by place. In `["a", "A"]` the absent `when` is
  // passed over and `set` is missing at place 3, hence `invalid length 3` for two elements.
  const Case cases[] = {
      {"", "missing field `preset`"},
      {"[preset]\nid = \"a\"", "invalid type: map, expected a sequence"},
      {"id = \"tray\"\ntitle = \"Tray\"", "unknown field `id`, expected `preset`"},
      {"preset = []\ntitle = \"x\"", "unknown field `title`, expected `preset`"},
      {"preset = [1]\ntitle = \"x\"", "invalid type: integer `1`, expected struct Preset"},
      {"[[preset]]\nid = \"a\"\nlabel = \"A\"\nset = {}\nnote = \"n\"",
       "unknown field `note`, expected one of `id`, `label`, `when`, `set`"},
      {"[[preset]]\nlabel = \"A\"", "missing field `id`"},
      {"[[preset]]\nid = \"a\"\nset = {}", "missing field `label`"},
      {"[[preset]]\nid = \"a\"\nlabel = \"A\"\nwhen = true\nset = {}", "invalid type: boolean `true`, expected a string"},
      {"[[preset]]\nid = 5", "invalid type: integer `5`, expected a string"},
      {"[[preset]]\nid = \"a\"\nlabel = \"A\"\nset = { L = [1] }", "data did not match any variant of untagged enum Scalar"},
      {"[[preset]]\nid = \"a\"\nlabel = \"A\"\nset = { L = 1979-05-27 }",
       "data did not match any variant of untagged enum Scalar"},
      {"[[preset]]\nid = 1979-05-27", "invalid type: datetime `1979-05-27`, expected a string"},
      {"[[preset]]\nid = \"a\"\nlabel = \"A\"\nset = \"L\"", "invalid type: string \"L\", expected a map"},
      {"preset = [[]]", "invalid length 0, expected struct Preset with 4 elements"},
      {"preset = [[\"a\"]]", "invalid length 1, expected struct Preset with 4 elements"},
      {"preset = [[\"a\", \"A\"]]", "invalid length 3, expected struct Preset with 4 elements"},
      {"preset = [[\"a\", \"A\", {}]]", "invalid type: map, expected a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(message_of(c.text), c.message) << c.text;
}

TEST(PresetsText, ReportPointsIntoThePresetsText) {
  auto read = resolve("[[preset]]\nid = 55\n");
  ASSERT_FALSE(read.has_value());
  // Column 6 is the first digit of 55 in `id = 55`, and one caret stands under each digit.
  EXPECT_EQ(read.error().message,
            "sizes.toml: TOML parse error at line 2, column 6\n"
            "  |\n"
            "2 | id = 55\n"
            "  |      ^^\n"
            "invalid type: integer `55`, expected a string\n");
  auto syntax = resolve("[[preset]\n");
  ASSERT_FALSE(syntax.has_value());
  EXPECT_EQ(syntax.error().message.rfind("sizes.toml: TOML parse error at line 1, column ", 0), 0u);
}

TEST(PresetsText, ListsReadInTheirForms) {
  auto table = resolve("[[preset]]\nid = \"s\"\nlabel = \"S\"\nwhen = \"SIDES == 4\"\nset = { W = 1, H = 2 }\n");
  ASSERT_TRUE(table.has_value()) << table.error().message;
  const Preset expected{"s", "S", "SIDES == 4", NamedValues{{"W", Scalar::number(1)}, {"H", Scalar::number(2)}}};
  EXPECT_EQ(table.value(), std::vector<Preset>{expected});
  // The fifth element is passed over here, while a product text refuses an inline presets entry of
  // five elements.
  auto array = resolve("preset = [[\"s\", \"S\", \"SIDES == 4\", { W = 1, H = 2 }, \"ignored\"]]\n");
  ASSERT_TRUE(array.has_value()) << array.error().message;
  EXPECT_EQ(array.value(), std::vector<Preset>{expected});
  auto empty = resolve("preset = []\n");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty.value().empty());
}

TEST(PresetsText, ListFormIsCopiedAndNamesMatchExactly) {
  const Presets list{Presets::List{{Preset{"a", "A", std::nullopt, {}}}}};
  // A list held in place needs no pack, hence the empty one.
  auto copied = resolve_presets(list, {});
  ASSERT_TRUE(copied.has_value());
  EXPECT_EQ(copied.value().at(0).id, "a");
  const PackText sizes{"sizes.toml", "preset = []"};
  for (const char* name : {"Sizes.toml", "packs/sizes.toml", "sizes", "pack.toml"}) {
    auto read = resolve_presets(Presets{Presets::File{name}}, {&sizes});
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message, std::string(name) + ": not in the pack");
  }
}

}  // namespace
}  // namespace kolvo::definition
