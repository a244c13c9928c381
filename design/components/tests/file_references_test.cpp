/*
 * Checks the helpers that decide whether a text is a file name and, if so, join it to a base
 * folder, along with value_text and the list of a product's file settings. Most tests are tables
 * of input and expected result, with the input streamed so that a failing row can be found. The
 * decal helpers return a Result because an asset reference is an error for them, while
 * resolve_file_reference gives a plain string and has no failure to report.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/components/file_references.h"
#include "design/tests/support/store_catalog.h"

namespace kolvo::design {
namespace file_references_test {

using store::testing::SchemaProduct;
using store::testing::text_entry;

// The folders need not exist, as the path is worked out from its text. In "../../../a" against
// /lib, the first ".." takes away lib and the other two stay, giving /../../a.
TEST(FileReferencesTest, ResolvesRelativeNamesByNameAlone) {
  struct Case {
    std::string reference, base, want;
  };
  // An empty reference stays empty instead of naming the base folder, and an empty base adds no
  // leading slash. In the last row the byte 0xff is not valid UTF-8 and comes out as the three
  // bytes of U+FFFD, the replacement character.
  const std::vector<Case> cases = {
      {"art/a.svg", "/lib/parts", "/lib/parts/art/a.svg"},
      {"../a.svg", "/lib/parts", "/lib/a.svg"},
      {"./a/./b.svg", "/lib/parts", "/lib/parts/a/b.svg"},
      {"/x/y.svg", "/lib/parts", "/x/y.svg"},
      {"../a", "/", "/../a"},  // nothing above the root to take away: the ".." stays
      {"../../../a", "/lib", "/../../a"},
      {"a.svg", "/lib/parts/", "/lib/parts/a.svg"},
      {"a//b.svg", "/lib", "/lib/a/b.svg"},
      {"../../a.svg", "lib", "../a.svg"},  // a relative base keeps what it cannot climb
      {"a.svg", "", "a.svg"},
      {"", "/lib", ""},
      {"b\xff.svg", "/lib", "/lib/b\xEF\xBF\xBD.svg"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_file_reference(c.reference, c.base), c.want) << c.reference;
}

TEST(FileReferencesTest, DecalPayloadsResolveOnlyFileNames) {
  struct Case {
    std::string kind, payload, want;
  };
  // The kind decides what counts as inline: markup is inline for svg but a file name for raster,
  // and a data: URL the other way round. A raster payload with a {{...}} placeholder is left
  // whole, since the name is not known until it is filled in. The text of text and filledtext
  // decals is never a path, however much it looks like one.
  const std::vector<Case> cases = {
      {"svg", "art/a.svg", "/lib/art/a.svg"},
      {"svg", "asset", "/lib/asset"},  // five letters of the prefix are a file name
      {"svg", "  <svg/>", "  <svg/>"},
      {"svg", "data:image/png;base64,AAAA", "/lib/data:image/png;base64,AAAA"},
      {"raster", "data:image/png;base64,AAAA", "data:image/png;base64,AAAA"},
      {"raster", "<svg/>", "/lib/<svg/>"},
      {"raster", "shots/{{serial}}.png", "shots/{{serial}}.png"},
      {"svg", "art/{single}.svg", "/lib/art/{single}.svg"},  // one pair of braces is no placeholder
      {"text", "art/a.svg", "art/a.svg"},
      {"filledtext", "../a.svg", "../a.svg"},
  };
  for (const Case& c : cases) {
    Result<std::string> got = resolve_decal_payload(c.kind, c.payload, "/lib");
    ASSERT_TRUE(got) << c.payload << ": " << got.error().message;
    EXPECT_EQ(*got, c.want) << c.kind << " " << c.payload;
  }
}

// The name after the prefix is quoted in the message, even when it is empty.
TEST(FileReferencesTest, AssetReferencesFailOnDecals) {
  Result<std::string> bare = resolve_decal_payload("svg", "asset:", "/lib");
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().message, "unknown asset: ");
  Result<std::string> named = resolve_decal_payload("raster", "asset:sha256-ab", "/lib");
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error().message, "unknown asset: sha256-ab");
  Result<std::string> font = resolve_decal_font("filledtext", "asset:f", "/lib");
  ASSERT_FALSE(font);
  EXPECT_EQ(font.error().message, "unknown asset: f");
  // Only the decal kinds that carry files look at the prefix.
  EXPECT_EQ(*resolve_decal_payload("qr", "asset:x", "/lib"), "asset:x");
  EXPECT_EQ(*resolve_decal_font("text", "asset:x", "/lib"), "asset:x");
}

// Only filledtext resolves its font; for a text decal the same value passes through untouched.
TEST(FileReferencesTest, FontsResolveUnlessInline) {
  EXPECT_EQ(*resolve_decal_font("filledtext", "fonts/a.ttf", "/lib"), "/lib/fonts/a.ttf");
  EXPECT_EQ(*resolve_decal_font("filledtext", "", "/lib"), "");
  // A font read from a design file is held inline: joining it to a folder would destroy it.
  EXPECT_EQ(*resolve_decal_font("filledtext", "data:font/ttf;base64,AAEAAA==", "/lib"),
            "data:font/ttf;base64,AAEAAA==");
  EXPECT_EQ(*resolve_decal_font("text", "fonts/a.ttf", "/lib"), "fonts/a.ttf");
}

// A string at the top is given bare, but inside an array or table it is quoted and escaped, so the
// nested value reads as TOML. Keys are quoted only when they need it: k stays bare, "two words"
// does not.
TEST(FileReferencesTest, ValueTextOfEachKind) {
  const TomlValue nested = TomlValue::array(
      {TomlValue::integer(1), TomlValue::string("a\"b"),
       TomlValue::table({{"k", TomlValue::floating(2.0), {}}, {"two words", TomlValue::boolean(false), {}}})});
  struct Case {
    TomlValue value;
    std::string want;
  };
  // A whole float keeps its ".0", so 3.0 remains distinct from the integer 3.
  const std::vector<Case> cases = {
      {TomlValue::string("x y"), "x y"},
      {TomlValue::floating(2.5), "2.5"},
      {TomlValue::floating(3), "3.0"},
      {TomlValue::integer(12), "12"},
      {TomlValue::integer(-7), "-7"},
      {TomlValue::boolean(true), "true"},
      {TomlValue::datetime("1979-05-27"), "1979-05-27"},
      {nested, R"([1, "a\"b", { k = 2.0, "two words" = false }])"},
      {TomlValue::table({}), "{}"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_text(&c.value, "dflt"), c.want) << c.want;
  // A null pointer stands for an absent key and gives the caller's default.
  EXPECT_EQ(value_text(nullptr, "dflt"), "dflt");
}

TEST(FileReferencesTest, FileParamsInSchemaOrder) {
  Result<document::SettingEntry> width = document::number_setting(document::setting_def("W", "Size", "Width", "The width."), 10, 1, 100);
  ASSERT_TRUE(width);
  SchemaProduct product("box", std::vector<document::SettingEntry>{text_entry("LOGO", "file"), *width, text_entry("NAME", "text"),
                                                          text_entry("ART", "file")});
  // The number W and the text NAME drop out, and LOGO stays before ART because the schema lists it
  // first, not by alphabet.
  EXPECT_EQ(*product_file_params(product), (std::vector<std::string>{"LOGO", "ART"}));
  SchemaProduct plain("plain", std::vector<document::SettingEntry>{*width});
  EXPECT_TRUE(product_file_params(plain)->empty());
  // A product that cannot give its schema is an error, not an empty list, so callers can tell it
  // from a product without file settings.
  SchemaProduct broken("broken", std::nullopt);
  Result<std::vector<std::string>> failed = product_file_params(broken);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "a stub builds nothing");
}

}  // namespace
}  // namespace kolvo::design
