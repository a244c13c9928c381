/*
 * Checks how a pack of TOML texts, each a file name with its contents, becomes an ordered map of
 * product entries, or fails as a whole with one error message. Fixture files supply a base
 * product, one derived from it and one derived from that, while short inline texts cover the rules
 * for ids, presets, bases, parts and parameters. The tests pass their texts to read_definitions
 * and compare ids, fields, error text or logged warnings. They share only the small helpers at the
 * top and keep no state between them.
 */
#include "definition/read_definitions.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "tests/support/captured_log.h"
#include "tests/support/source_dir.h"
#include "tests/support/whole_file.h"

namespace kolvo::definition {
namespace read_definitions_test {

// The path is anchored at KOLVO_SOURCE_DIR, so the result does not depend on the directory the
// tests run from.
std::string fixture(const std::string& path) {
  return test_support::file_text(std::string(KOLVO_SOURCE_DIR) + "/definition/tests/fixtures/" + path);
}

// The text gets the bare file name, without "pack/", because presets refer to a file by that name
// and error messages start with it.
PackText pack_file(const std::string& name) { return PackText{name, fixture("pack/" + name)}; }

std::vector<PackText> fixture_pack() {
  // Handed over in no particular order: the reader sorts by file name.
  return {pack_file("tray_lid_small.toml"), pack_file("standard_box_sizes.toml"), pack_file("tray_lid.toml"),
          pack_file("tray.toml")};
}

// Ids come out in the map's own iteration order, so comparing this list checks the order of the
// entries as well as which ones exist.
std::vector<std::string> ids(const OrderedMap<ProductEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& [id, unused] : entries) out.push_back(id);
  return out;
}

// A read that succeeds yields a marker text instead of an empty string, so a test expecting an
// error fails with a readable difference.
std::string error_of(const std::vector<PackText>& texts) {
  auto read = read_definitions(texts);
  return read ? "<read without error>" : read.error().message;
}

TEST(ReadDefinitions, FixturePackBaseDerivedAndDerivedOfDerived) {
  auto read = read_definitions(fixture_pack());
  ASSERT_TRUE(read.has_value()) << read.error().message;
  const auto& entries = read.value();
  // Four texts give three entries: the box sizes file adds no product of its own.
  EXPECT_EQ(ids(entries), (std::vector<std::string>{"tray", "tray_lid", "tray_lid_small"}));

  const ProductEntry& tray = *entries.find("tray");
  // This must be fatal, since the lines below index into the list.
  ASSERT_EQ(tray.resolved_presets.size(), 4u);
  EXPECT_EQ(tray.resolved_presets[2].id, "9L");
  EXPECT_EQ(tray.resolved_presets[2].label, "9L (1/4 Bushel)");
  EXPECT_FALSE(tray.resolved_presets[2].when.has_value());
  EXPECT_EQ(tray.resolved_presets[0].set[0].first, "L");
  EXPECT_EQ(tray.resolved_presets[0].set[2].first, "H");
  EXPECT_TRUE(tray.fixed_values.empty() && tray.hidden_params.empty());
  EXPECT_FALSE(tray.kept_parts.has_value());

  const ProductEntry& lid = *entries.find("tray_lid");
  const Definition& d = lid.definition;
  EXPECT_FALSE(d.from.has_value());
  EXPECT_EQ(d.title, "Tray lid");
  EXPECT_EQ(d.category, "boxes");   // kept from the base
  EXPECT_FALSE(d.description.has_value());  // not inherited
  EXPECT_TRUE(d.related.empty());
  EXPECT_EQ(d.publishable, false);
  EXPECT_FALSE(d.stacking.has_value());
  EXPECT_TRUE(d.readouts.empty());
  EXPECT_EQ(d.checks.size(), 1u);   // the base's
  EXPECT_EQ(d.stock, (std::vector<std::string>{"T", "KERF"}));
  EXPECT_EQ(d.params.find("L")->label, "Lid length (mm)");
  EXPECT_EQ(d.params.find("L")->group, "Size");
  EXPECT_EQ(d.params.find("L")->help, "outside length");
  EXPECT_FALSE(d.params.find("L")->default_value.has_value());  // only display keys apply
  EXPECT_EQ(d.params.find("W")->group, "Lid");
  EXPECT_EQ(lid.hidden_params, (std::vector<std::string>{"SIZE", "H"}));
  EXPECT_EQ(lid.kept_parts, (std::vector<std::string>{"bottom"}));
  // The selector SIZE is neither shown nor set: it is fixed at "custom".
  ASSERT_EQ(lid.fixed_values.size(), 2u);
  // H comes first and SIZE second here, while hidden_params lists SIZE before H. The two lists are
  // ordered independently, so don't pair them by index.
  EXPECT_EQ(lid.fixed_values[0].first, "H");
  EXPECT_EQ(lid.fixed_values[1], (std::pair<std::string, Scalar>{"SIZE", Scalar::text("custom")}));
  // With the selector hidden and fixed there is nothing left to pick from, so the base's four
  // presets are dropped.
  EXPECT_TRUE(lid.resolved_presets.empty());

  const ProductEntry& small = *entries.find("tray_lid_small");
  EXPECT_EQ(small.definition.category, "lids");
  EXPECT_FALSE(small.definition.title.has_value());
  EXPECT_EQ(small.definition.params.find("L")->label, "Lid length (mm)");  // from its base, tray_lid
  EXPECT_EQ(small.definition.params.find("W")->help, "the lid's width");
  EXPECT_EQ(small.fixed_values.size(), 1u);  // SIZE set as written
  // The H fixed by tray_lid is not repeated in this entry, although tray_lid is its base.
  EXPECT_EQ(*small.fixed_values.find("SIZE"), Scalar::text("5L"));
  // A missing list and an empty list mean different things: tray, a base product, has no
  // kept_parts at all, while this derived product has a list that keeps none.
  ASSERT_TRUE(small.kept_parts.has_value());
  EXPECT_TRUE(small.kept_parts->empty());
}

TEST(ReadDefinitions, PresetsSelectorShownKeepsTheBasePresets) {
  std::vector<PackText> texts = fixture_pack();
  // The empty [from.params.SIZE] table is enough to show the selector. It overrides nothing, yet
  // naming the parameter there keeps it out of the fixed values.
  texts.push_back({"tray_sized.toml", "id = \"tray_sized\"\n[from]\nproduct = \"tray\"\nparts = []\n"
                                      "[from.params.SIZE]\n"});
  auto read = read_definitions(texts);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  const ProductEntry& sized = *read.value().find("tray_sized");
  EXPECT_EQ(sized.resolved_presets, read.value().find("tray")->resolved_presets);
  EXPECT_TRUE(sized.fixed_values.empty());
}

TEST(ReadDefinitions, BrokenTextFailsThePackWithItsReport) {
  std::vector<PackText> texts = fixture_pack();
  texts.push_back(PackText{"box.toml", fixture("broken/box.toml")});
  // The other four texts are good, but one bad text fails the whole pack. The message is the file
  // name, the reason, then the path of the field on its own line.
  EXPECT_EQ(error_of(texts), "box.toml: missing field `max`\nin `params.W.number`\n");
}

TEST(ReadDefinitions, PackLevelCases) {
  struct Case {
    std::vector<PackText> texts;
    std::string outcome;  // ids joined by "," or the error text
  };
  // Rows worth knowing: a text with presets gives no product even if it has an id, and neither
  // does an empty id. A type error in z.toml wins over the missing presets file of a.toml, so
  // texts are read before references are resolved. The chain c from b from a works, but a from b
  // from c stops at a, because b is itself derived and not there yet. An unknown parameter is
  // reported before an unknown part. Presets file names match by exact case.
  const Case cases[] = {
      {{}, ""},
      {{{"sizes.toml", "[[preset]]\nid = \"a\"\nlabel = \"A\"\nset = {}\n"}}, ""},
      {{{"tray.toml", "id = \"tray\""}, {"bookmark.toml", "id = \"bookmark\""}}, "bookmark,tray"},
      {{{"b.toml", "id = \"x\"\ntitle = \"b\""}, {"a.toml", "id = \"x\"\ntitle = \"a\""}, {"c.toml", "id = \"y\""}},
       "x,y"},
      {{{"mixed.toml", "id = \"mixed\"\n[[preset]]\nid = \"a\""}}, ""},
      {{{"a.toml", "title = \"A\"\n[from]\nproduct = \"b\"\nparts = []"}}, "a.toml: a product has an id"},
      {{{"a.toml", "id = \"\""}}, ""},
      {{{"a.toml", "id = \"a\"\npresets = { file = \"sizes.toml\" }"}, {"z.toml", "id = 5"}},
       "z.toml: invalid type: integer `5`, expected a string\nin `id`\n"},
      {{{"a.toml", "id = \"a\"\npresets = { file = \"sizes.toml\" }"}}, "sizes.toml: not in the pack"},
      {{{"a.toml", "id = \"a\"\npresets = { file = \"Sizes.toml\" }"}, {"sizes.toml", "[[preset]]"}},
       "Sizes.toml: not in the pack"},
      {{{"lid.toml", "id = \"lid\"\n[from]\nproduct = \"project_box\"\nparts = []"}}, "lid: no product project_box"},
      {{{"a.toml", "id = \"a\"\n[from]\nproduct = \"b\"\nparts = []"},
        {"b.toml", "id = \"b\"\n[from]\nproduct = \"c\"\nparts = []"},
        {"c.toml", "id = \"c\""}},
       "a: no product b"},
      {{{"c.toml", "id = \"c\"\n[from]\nproduct = \"b\"\nparts = []"},
        {"b.toml", "id = \"b\"\n[from]\nproduct = \"a\"\nparts = []"},
        {"a.toml", "id = \"a\""}},
       "a,b,c"},
      {{{"a.toml", "id = \"a\"\n[parts.x]"},
        {"b.toml", "id = \"b\"\n[from]\nproduct = \"a\"\nparts = [\"y\"]\n[from.params.Q]"}},
       "b: a has no parameter Q"},
      {{{"a.toml", "id = \"a\"\n[parts.x]"}, {"b.toml", "id = \"b\"\n[from]\nproduct = \"a\"\nparts = [\"x\", \"y\"]"}},
       "b: a has no part y"},
      // A derived product may take its base's id and so replace it in place.
      {{{"a.toml", "id = \"a\""}, {"b.toml", "id = \"b\""}, {"c.toml", "id = \"a\"\n[from]\nproduct = \"a\"\nparts = []"},
        {"d.toml", "id = \"d\"\n[from]\nproduct = \"a\"\nparts = []"}},
       "a,b,d"},
      // A derived text's own presets file is never looked up.
      {{{"a.toml", "id = \"a\""},
        {"b.toml", "id = \"b\"\npresets = { file = \"none.toml\" }\n[from]\nproduct = \"a\"\nparts = []"}},
       "a,b"},
  };
  for (const Case& c : cases) {
    auto read = read_definitions(c.texts);
    std::string outcome;
    // Success and failure share one string, so an empty outcome means a good read with no
    // products.
    if (read) {
      for (const std::string& id : ids(read.value())) outcome += (outcome.empty() ? "" : ",") + id;
    } else {
      outcome = read.error().message;
    }
    // The first text identifies the failing row. The row with no texts has none to print, hence
    // the guard before indexing.
    EXPECT_EQ(outcome, c.outcome) << (c.texts.empty() ? "" : c.texts[0].text);
  }
}

// The warnings logged while `texts` are read.
std::string warnings_of(const std::vector<PackText>& texts, Result<OrderedMap<ProductEntry>>& read) {
  // The capture has to exist before the read starts, or warnings from the read would be missed.
  test_support::CapturedLog log(log::LevelFilter::warn);
  read = read_definitions(texts);
  return log.text();
}

TEST(ReadDefinitions, SameIdInTwoFilesKeepsTheLaterFileAndWarns) {
  // Starting from a failure means the assertion below can pass only if the helper really stored a
  // read.
  Result<OrderedMap<ProductEntry>> read = fail("not read");
  std::string logged =
      warnings_of({{"b.toml", "id = \"x\"\ntitle = \"b\""}, {"a.toml", "id = \"x\"\ntitle = \"a\""}}, read);
  ASSERT_TRUE(read.has_value());
  // b.toml is handed over first and still wins, so "later" means later by file name, not by
  // position in the list.
  EXPECT_EQ(read.value().find("x")->definition.title, "b");
  EXPECT_NE(logged.find("a.toml and b.toml share the id x"), std::string::npos) << logged;

  // A derived product taking its base's id is the intended way to replace it.
  logged = warnings_of(
      {{"a.toml", "id = \"a\""}, {"b.toml", "id = \"a\"\ntitle = \"B\"\n[from]\nproduct = \"a\"\nparts = []"}}, read);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read.value().find("a")->definition.title, "B");
  // The same id twice is silent here, because the second text derives from the entry it replaces.
  EXPECT_EQ(logged, "");
}

TEST(ReadDefinitions, SyntaxErrorIsReportedWithItsPosition) {
  const std::string message = error_of({{"bad.toml", "id = \"a\"\nstock = [\"T\"\n"}});
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // leaves the line and column open.
  EXPECT_EQ(message.rfind("bad.toml: TOML parse error at line ", 0), 0u) << message;
  // The bare gutter line shows that the message also carries an excerpt of the source.
  EXPECT_NE(message.find("\n  |\n"), std::string::npos) << message;
}

}  // namespace
}  // namespace kolvo::definition
