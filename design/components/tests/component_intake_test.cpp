/*
 * Exercises take_in_component on TOML texts parsed in memory, and read_toml_document on real files
 * in a temporary folder. The intake tests share one small catalog and pass a base folder such as
 * /lib, against which relative file names are expected to be joined. They check which values are
 * rewritten, which stay, and that the keys keep their order. The reading tests check the error
 * text as well as the failure, so a change of wording in the reader has to be matched here.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sys/stat.h>

#include "design/components/component_intake.h"
#include "design/components/file_references.h"
#include "design/components/tests/component_library_text.h"
#include "design/tests/support/store_catalog.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::design {
namespace component_intake_test {

using store::testing::catalog_of;
using store::testing::SchemaProduct;
using store::testing::text_entry;
using testing::keys_of;
using testing::parsed_toml;

// The schema of "sign" mixes two file settings with a text one, so a test can tell resolving by
// setting kind from resolving by the look of the value. "formless" is in the catalog but has no
// schema: looking it up works, while asking it for its form fails.
Catalog sign_catalog() {
  return catalog_of({std::make_shared<const SchemaProduct>(
                         "sign", std::vector<document::SettingEntry>{text_entry("ART", "file"), text_entry("LABEL", "text"),
                                                           text_entry("BACK", "file")}),
                     std::make_shared<const SchemaProduct>("formless", std::nullopt)});
}

std::string text_at(const TomlValue& table, std::string_view key) { return value_text(table.find(key), "<none>"); }

TEST(ComponentIntakeTest, ResolvesFileParamsAndDecalsKeepingKeyOrder) {
  const Catalog catalog = sign_catalog();
  // The keys are deliberately out of alphabetical order and params sits before tail, so sorting
  // the table or moving rewritten entries to the end would show. W is not in the schema of "sign"
  // and must still come through.
  const TomlValue document = parsed_toml(R"(
    note = "kept"
    product = "sign"
    quantity = 2
    decals = [
      { kind = "svg", payload = "art/logo.svg", part = "face" },
      { kind = "filledtext", payload = "Hi", font = "fonts/a.ttf" },
      { kind = "svg", payload = " <svg/>" },
      "not a table",
    ]
    params = { BACK = "", LABEL = "art/x.svg", ART = "../shared/a.svg", W = 3 }
    tail = true
  )");
  Result<TomlValue> taken = take_in_component(document, "/lib/parts", catalog);
  ASSERT_TRUE(taken) << taken.error().message;
  EXPECT_EQ(keys_of(*taken), (std::vector<std::string>{"note", "product", "quantity", "decals", "params", "tail"}));
  const TomlValue& params = *taken->find("params");
  EXPECT_EQ(keys_of(params), (std::vector<std::string>{"BACK", "LABEL", "ART", "W"}));
  // ART is a file setting, so /lib/parts joined with ../shared/a.svg loses "parts" and becomes
  // /lib/shared/a.svg.
  EXPECT_EQ(text_at(params, "ART"), "/lib/shared/a.svg");
  EXPECT_EQ(text_at(params, "LABEL"), "art/x.svg");  // not a file parameter
  // An empty file parameter means no file; joined to the base it would turn into the folder
  // itself.
  EXPECT_EQ(text_at(params, "BACK"), "");
  const TomlValue::Array& decals = taken->find("decals")->as_array();
  // The size is asserted before indexing. The entry that is not a table keeps its slot as an empty
  // table, so later decals do not change position.
  ASSERT_EQ(decals.size(), 4u);
  EXPECT_EQ(text_at(decals[0], "payload"), "/lib/parts/art/logo.svg");
  EXPECT_EQ(keys_of(decals[0]), (std::vector<std::string>{"kind", "payload", "part"}));
  EXPECT_EQ(text_at(decals[1], "font"), "/lib/parts/fonts/a.ttf");
  EXPECT_EQ(text_at(decals[1], "payload"), "Hi");
  // SVG markup is recognised even behind leading blanks, and the blanks are kept.
  EXPECT_EQ(text_at(decals[2], "payload"), " <svg/>");
  EXPECT_EQ(decals[3], TomlValue::table({}));
  // The given document is not changed.
  EXPECT_EQ(text_at(*document.find("params"), "ART"), "../shared/a.svg");
}

TEST(ComponentIntakeTest, ParamsAddedLastOnlyForItemsWithAProduct) {
  const Catalog catalog = sign_catalog();
  struct Case {
    std::string text;
    std::vector<std::string> keys;
  };
  // The first case gains an empty params at the end. The second already has the key, so its 7 is
  // replaced by an empty table in place, even though the product is unknown. The third names no
  // product and gains nothing.
  const std::vector<Case> cases = {
      {R"(product = "sign"
          quantity = 1)", {"product", "quantity", "params"}},
      {R"(product = "nowhere"
          params = 7)", {"product", "params"}},
      {R"(quantity = 1)", {"quantity"}},
  };
  for (const Case& c : cases) {
    Result<TomlValue> taken = take_in_component(parsed_toml(c.text), "/lib", catalog);
    ASSERT_TRUE(taken) << c.text;
    EXPECT_EQ(keys_of(*taken), c.keys) << c.text;
    // The case without a product has no params, so the value is compared only where the key is
    // present.
    if (const TomlValue* params = taken->find("params")) {
      EXPECT_EQ(*params, TomlValue::table({})) << c.text;
    }
  }
  // A component that is not a table is an empty item.
  Result<TomlValue> plain = take_in_component(TomlValue::string("just text"), "/lib", catalog);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, TomlValue::table({}));
}

// Unlike decals, where an asset reference is an error, a file parameter may hold one and passes
// through unchanged.
TEST(ComponentIntakeTest, LeavesWhatIsNotAFileName) {
  const Catalog catalog = sign_catalog();
  // An unknown product resolves nothing; an asset reference in a parameter stays.
  Result<TomlValue> unknown = take_in_component(
      parsed_toml(R"(product = "nowhere"
                     params = { ART = "a.svg" })"),
      "/lib", catalog);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(text_at(*unknown->find("params"), "ART"), "a.svg");
  Result<TomlValue> asset = take_in_component(
      parsed_toml(R"(product = "sign"
                     params = { ART = "asset:sha256-1", BACK = 5 })"),
      "/lib", catalog);
  ASSERT_TRUE(asset);
  EXPECT_EQ(text_at(*asset->find("params"), "ART"), "asset:sha256-1");
  // A file parameter holding a number is not taken for a file name: value_text writes the integer
  // as 5, with no folder in front.
  EXPECT_EQ(text_at(*asset->find("params"), "BACK"), "5");
  // A decals value that is not an array is left as it is.
  Result<TomlValue> odd = take_in_component(parsed_toml(R"(decals = "art.svg")"), "/lib", catalog);
  ASSERT_TRUE(odd);
  EXPECT_EQ(text_at(*odd, "decals"), "art.svg");
}

// Under items, a member with a product is taken in like a single component, while a member with
// "use" stays exactly as written, its relative names and decals included. It gains no keys either,
// which is why the whole table is compared.
TEST(ComponentIntakeTest, BundlesNormaliseMembersAndLeaveReferences) {
  const Catalog catalog = sign_catalog();
  Result<TomlValue> taken = take_in_component(parsed_toml(R"(
    title = "set"
    items = [
      { product = "sign", params = { ART = "a.svg" } },
      { use = "other", params = { ART = "b.svg" }, decals = [{ kind = "svg", payload = "c.svg" }] },
      42,
    ]
    after = 1
  )"), "/lib", catalog);
  ASSERT_TRUE(taken) << taken.error().message;
  EXPECT_EQ(keys_of(*taken), (std::vector<std::string>{"title", "items", "after"}));
  const TomlValue::Array& items = taken->find("items")->as_array();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(text_at(*items[0].find("params"), "ART"), "/lib/a.svg");
  EXPECT_EQ(items[1], parsed_toml(R"(use = "other"
    params = { ART = "b.svg" }
    decals = [{ kind = "svg", payload = "c.svg" }])"));
  // As with decals, a member that is not a table becomes an empty table and keeps its index; an
  // items value that is not an array becomes an empty array.
  EXPECT_EQ(items[2], TomlValue::table({}));
  Result<TomlValue> numbered = take_in_component(parsed_toml("items = 3"), "/lib", catalog);
  ASSERT_TRUE(numbered);
  EXPECT_EQ(*numbered->find("items"), TomlValue::array({}));
}

TEST(ComponentIntakeTest, FailuresEndTheIntake) {
  const Catalog catalog = sign_catalog();
  struct Case {
    std::string text, message;
  };
  // The second case has nothing after the prefix, so its message ends in a blank. In the third the
  // first member is fine, yet the second one's error fails the whole bundle. The last passes on
  // the product's own schema error unchanged.
  const std::vector<Case> cases = {
      {R"(decals = [{ kind = "raster", payload = "asset:pic" }])", "unknown asset: pic"},
      {R"(decals = [{ kind = "filledtext", payload = "x", font = "asset:" }])", "unknown asset: "},
      {R"(items = [{ product = "sign" }, { decals = [{ kind = "svg", payload = "asset:z" }] }])",
       "unknown asset: z"},
      {R"(product = "formless")", "a stub builds nothing"},
  };
  for (const Case& c : cases) {
    Result<TomlValue> taken = take_in_component(parsed_toml(c.text), "/lib", catalog);
    ASSERT_FALSE(taken) << c.text;
    EXPECT_EQ(taken.error().message, c.message) << c.text;
  }
}

// GoogleTest builds a new fixture object for each test, so every test writes into its own
// TempFolder. temp_ must stay declared before folder_, because members are initialised in
// declaration order and folder_ is built from temp_.path().
class LibraryFileTest : public ::testing::Test {
 protected:
  // Returns the full path because the error messages under test quote it.
  std::string write(const std::string& name, const std::string& text) {
    std::string path = (folder_ / name).string();
    test_support::write_whole_file(path, text);
    return path;
  }
  test_support::TempFolder temp_;
  const std::filesystem::path folder_{temp_.path()};
};

// zeta comes before alpha in the file, so a reader that sorted its keys would fail here.
TEST_F(LibraryFileTest, ReadsTheTopTableInFileOrder) {
  const std::string path = write("lib.toml", "[zeta]\nproduct = \"a\"\n[alpha]\nitems = []\n");
  Result<TomlValue> read = read_toml_document(path);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(keys_of(*read), (std::vector<std::string>{"zeta", "alpha"}));
}

TEST_F(LibraryFileTest, ReadingFailuresNameThePath) {
  const std::string missing = (folder_ / "missing.toml").string();
  Result<TomlValue> absent = read_toml_document(missing);
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().message, missing + ": No such file or directory");

  const std::string broken = write("broken.toml", "a = [1,\n");
  Result<TomlValue> invalid = read_toml_document(broken);
  ASSERT_FALSE(invalid);
  // Only the start is compared, since the parser's own description of the unclosed array follows
  // the path.
  EXPECT_TRUE(invalid.error().message.starts_with("invalid TOML library: " + broken + ": "))
      << invalid.error().message;

  const std::string fifo = (folder_ / "pipe.toml").string();
  // Opening a FIFO for reading normally waits until some process opens it for writing, so a reader
  // that opened first and checked the file type later could hang the test run.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Result<TomlValue> pipe = read_toml_document(fifo);  // must not block waiting for a writer
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error().message, fifo + ": not a regular file");

  Result<TomlValue> folder = read_toml_document(folder_.string());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message, folder_.string() + ": not a regular file");
}

}  // namespace
}  // namespace kolvo::design
