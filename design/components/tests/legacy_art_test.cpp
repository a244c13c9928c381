/*
 * Checks how the old logo and watermark parameters of a project_box become decals, together with
 * the lenient setting readers this relies on. legacy_art_decals takes sizes from the given
 * parameters first, then from the product's schema, and the wall thickness from T or else its
 * third argument. The expected numbers are worked out by hand from k = T + H / 10. The last test
 * repeats the sum against the real boxes pack, so changing that product's default sizes changes
 * the expected values here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "design/components/legacy_art.h"
#include "design/components/setting_readers.h"
#include "design/tests/support/store_catalog.h"
#include "product/defined_pack.h"

namespace kolvo::design {
namespace legacy_art_test {

using mark_base::SettingValue;
using mark_base::Settings;
using store::testing::SchemaProduct;

document::SettingEntry number_entry(const std::string& key, double default_value) {
  Result<document::SettingEntry> entry = document::number_setting(document::setting_def(key, "Size", key, "A size."), default_value, 0, 1e9);
  EXPECT_TRUE(entry);
  return *entry;
}

// These defaults stand in the expected values below wherever a case leaves out L, W or H.
SchemaProduct project_box() {
  return SchemaProduct("project_box", std::vector<document::SettingEntry>{number_entry("L", 120), number_entry("W", 80),
                                                                number_entry("H", 40)});
}

Settings settings_of(Settings::Map values) { return Settings(std::move(values)); }

TEST(SettingReadersTest, NumbersAndTextsReadLeniently) {
  const Settings settings = settings_of({{"N", 2.5},
                                         {"PADDED", " 12.5 "},
                                         {"UNIT", "12mm"},
                                         {"PLUS", "+2"},
                                         {"EXP", "1e3"},
                                         {"BLANK", ""},
                                         {"LIST", SettingValue::List{1.0}}});
  struct Case {
    std::string key;
    double want;
  };
  // Blanks around a number and a leading plus are accepted, but the whole text must be a number:
  // "12mm" gives the fallback, not 12. An empty text, a list and a missing key give the fallback
  // too.
  const std::vector<Case> cases = {{"N", 2.5},    {"PADDED", 12.5}, {"UNIT", -1}, {"PLUS", 2},
                                   {"EXP", 1000}, {"BLANK", -1},    {"LIST", -1}, {"MISSING", -1}};
  for (const Case& c : cases) EXPECT_EQ(setting_number_or(settings, c.key, -1), c.want) << c.key;

  const SettingValue three = 3.0;
  const SettingValue padded = " a b ";
  const SettingValue list = SettingValue::List{1.0};
  // Texts are trimmed and numbers written with their ".0"; a list and a null pointer both read as
  // empty, which callers can treat as not set.
  EXPECT_EQ(setting_text(&three), "3.0");
  EXPECT_EQ(setting_text(&padded), "a b");
  EXPECT_EQ(setting_text(&list), "");
  EXPECT_EQ(setting_text(nullptr), "");
}

TEST(LegacyArtTest, LogoAndWatermarkFromTheBoxSize) {
  const SchemaProduct box = project_box();
  const Settings params = settings_of(
      {{"L", 300.0}, {"W", 200.0}, {"H", 100.0}, {"LOGO_PATH", " art/logo.svg "}, {"WATERMARK_PATH", "wm.svg"}});
  Result<std::vector<document::Decal>> decals = legacy_art_decals(box, params, 5);
  ASSERT_TRUE(decals) << decals.error().message;
  ASSERT_EQ(decals->size(), 2u);
  // k = T + H / 10 = 15: the logo sits midway between 100 and 15, (100 - 15) x 0.55 high.
  EXPECT_EQ((*decals)[0], document::Decal::create("long_wall", "svg", "art/logo.svg", 150, 57.5, 150, 85 * 0.55, 0, "logo"));
  EXPECT_NEAR((*decals)[0].height, 46.75, 1e-12);
  // The watermark is set in from the far edge by the default inset of 32: x = 200 - 32 = 168 and y
  // = 32, with a default size of 18 both ways. The logo comes first in the result.
  EXPECT_EQ((*decals)[1], document::Decal::create("end_wall", "svg", "wm.svg", 168, 32, 18, 18, 0, "watermark"));
}

TEST(LegacyArtTest, ReadsItsParametersLeniently) {
  const SchemaProduct box = project_box();
  struct Case {
    Settings::Map params;
    document::Decal want;
  };
  // In the second case T = 3 replaces the given 5, so k = 3 + 4 = 7, y = (40 + 7) / 2 = 23.5 and
  // the height is (40 - 7) x 0.55. The padded fraction 0.4 is read, giving a width of 48, while
  // "12mm" is no number and leaves the height fraction at 0.55. In the third, x = 80 - 10 = 70. In
  // the last, a number given as the path becomes the text "3.0".
  const std::vector<Case> cases = {
      // The schema defaults L 120, H 40 and the given thickness 5: k = 9.
      {{{"LOGO_PATH", "a.svg"}}, document::Decal::create("long_wall", "svg", "a.svg", 60, 24.5, 60, 31 * 0.55, 0, "logo")},
      {{{"LOGO_PATH", "a.svg"}, {"T", 3.0}, {"LOGO_WIDTH_FRAC", " 0.4 "}, {"LOGO_HEIGHT_FRAC", "12mm"}},
       document::Decal::create("long_wall", "svg", "a.svg", 60, 23.5, 0.4 * 120, 33 * 0.55, 0, "logo")},
      {{{"WATERMARK_PATH", "w.svg"}, {"WM_INSET", "10"}, {"WM_SIZE", 4.0}},
       document::Decal::create("end_wall", "svg", "w.svg", 70, 10, 4, 4, 0, "watermark")},
      {{{"LOGO_PATH", 3.0}}, document::Decal::create("long_wall", "svg", "3.0", 60, 24.5, 60, 31 * 0.55, 0, "logo")},
  };
  for (const Case& c : cases) {
    Result<std::vector<document::Decal>> decals = legacy_art_decals(box, settings_of(c.params), 5);
    ASSERT_TRUE(decals);
    ASSERT_EQ(decals->size(), 1u) << c.want.payload;
    EXPECT_EQ(decals->front(), c.want) << c.want.payload;
  }
}

// A path of blanks, a list as the path, or a size without a path all give an empty list, not an
// error.
TEST(LegacyArtTest, NoDecalWithoutAPathOrForAnotherProduct) {
  const SchemaProduct box = project_box();
  for (const Settings::Map& params : std::vector<Settings::Map>{
           {{"LOGO_PATH", "   "}}, {{"WM_SIZE", 20.0}}, {{"LOGO_PATH", SettingValue::List{}}}, {}}) {
    Result<std::vector<document::Decal>> decals = legacy_art_decals(box, settings_of(params), 5);
    ASSERT_TRUE(decals);
    EXPECT_TRUE(decals->empty());
  }
  // Another product's schema is never asked for, so even one without a form gives none.
  const SchemaProduct other("tray", std::nullopt);
  Result<std::vector<document::Decal>> none = legacy_art_decals(other, settings_of({{"LOGO_PATH", "a.svg"}}), 5);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // With the right id and a path set, the schema is needed for the sizes, so its error is passed
  // on.
  const SchemaProduct formless("project_box", std::nullopt);
  Result<std::vector<document::Decal>> failed = legacy_art_decals(formless, settings_of({{"LOGO_PATH", "a.svg"}}), 5);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "a stub builds nothing");
}

// H + k would be about 1.87e308, above the largest double of about 1.80e308, so adding before
// halving would give infinity. Each term has to be halved first.
TEST(LegacyArtTest, HugeHeightKeepsAFiniteMidpoint) {
  Result<std::vector<document::Decal>> decals =
      legacy_art_decals(project_box(), settings_of({{"H", 1.7e308}, {"LOGO_PATH", "a.svg"}}), 5);
  ASSERT_TRUE(decals);
  ASSERT_EQ(decals->size(), 1u);
  EXPECT_TRUE(std::isfinite(decals->front().y));
  EXPECT_DOUBLE_EQ(decals->front().y, 1.7e308 * 0.5 + (5 + 1.7e307) * 0.5);
}

TEST(LegacyArtTest, FindsAndRemovesOnlyTheSixKeys) {
  // WM_SIZE alone draws no decal, yet it counts as a legacy parameter and must be found and
  // removed.
  Settings only_size = settings_of({{"WM_SIZE", 20.0}, {"L", 1.0}});
  EXPECT_TRUE(has_legacy_art_params(only_size));
  remove_legacy_art_params(only_size);
  EXPECT_FALSE(has_legacy_art_params(only_size));
  EXPECT_EQ(only_size.values(), (Settings::Map{{"L", 1.0}}));

  auto record = std::make_shared<mark_base::ReadKeyRecord>();
  Settings::Map all{{"A", 1.0}, {"zz", "x"}};
  for (std::string_view key : kLegacyArtParams) all.emplace(std::string(key), "");
  Settings every(all, record);
  EXPECT_TRUE(has_legacy_art_params(every));
  remove_legacy_art_params(every);
  EXPECT_EQ(every.values(), (Settings::Map{{"A", 1.0}, {"zz", "x"}}));
  // Removal edits the settings in place and keeps the same shared record of read keys; replacing
  // the object with a fresh one would lose it.
  EXPECT_EQ(every.read_keys(), record);
  // Keys match whole and by case, so LOGO and logo_path are left alone.
  EXPECT_FALSE(has_legacy_art_params(settings_of({{"LOGO", "a.svg"}, {"logo_path", "a.svg"}})));
}

TEST(LegacyArtTest, TheShippedProjectBoxGivesItsSizeDefaults) {
  auto boxes = product::load_pack("boxes");
  ASSERT_TRUE(boxes) << boxes.error().message;
  for (const product::DefinedProduct& box : boxes->defined_products()) {
    if (box.id() != "project_box") continue;
    Result<std::vector<document::Decal>> decals =
        legacy_art_decals(box, settings_of({{"LOGO_PATH", "a.svg"}, {"WATERMARK_PATH", "w.svg"}}), 5);
    ASSERT_TRUE(decals) << decals.error().message;
    ASSERT_EQ(decals->size(), 2u);
    // L 120, W 80, H 50 by the product's form; k = 5 + 50 / 10 = 10.
    EXPECT_EQ(decals->front(), document::Decal::create("long_wall", "svg", "a.svg", 60, 30, 60, 40 * 0.55, 0, "logo"));
    EXPECT_EQ(decals->back(), document::Decal::create("end_wall", "svg", "w.svg", 48, 32, 18, 18, 0, "watermark"));
    // Returning here keeps the failure below for the case where no product in the pack has this
    // id.
    return;
  }
  FAIL() << "no project_box in the boxes pack";
}

}  // namespace
}  // namespace kolvo::design
