// Letters the fonts cannot draw, across the catalog: every text a maker
// writes into a product is engraved by a line font (ASCII only) or the signs'
// bold lettering, and a letter outside it is left out as a gap. Each product's
// every text parameter, given a name with such letters, must be warned of,
// naming the letters left out and the text they are in; a text the font draws
// is never warned of.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "product/tests/catalog_support.h"

namespace kolvo::product {
namespace catalog_lettering_test {

using namespace catalog;  // NOLINT: the shared catalog helpers

constexpr const char* kName = "Zo\u00eb \u00dcnal \u2014 \u65e5\u672c";

// The text parameters that are not lettered: QR payloads, SVG artwork.
bool is_lettered(const std::string& name) {
  for (const char* not_lettered : {"PAYLOAD", "QR", "ART"})
    if (name == not_lettered) return false;
  return name.find("IMAGE") == std::string::npos;
}

// The parameters a text parameter's condition asks for, set so that it shows.
void show(const std::string& product, const std::string& param, Settings& settings) {
  if (product == "desk_sign" && param.starts_with("BACK_")) settings.set("BACK", std::string("own"));
  if (product == "qr_plate" && param == "BOTTOM_TEXT") settings.set("BOTTOM_LINE", std::string("custom"));
}

std::vector<std::string> lettering_warnings_of(const Product& product, const Settings& settings) {
  auto warnings = product.warnings(settings);
  EXPECT_TRUE(warnings) << product.id() << ": " << (warnings ? "" : warnings.error().message);
  std::vector<std::string> out;
  if (!warnings) return out;
  for (const std::string& w : *warnings)
    if (w.find("is engraved without") != std::string::npos || w.find("is printed in the guides without") != std::string::npos)
      out.push_back(w);
  return out;
}

TEST(CatalogLettering, EveryTextWithLettersTheFontLacksIsWarned) {
  std::size_t texts = 0;
  for (const auto& product : catalog_products()) {
    const auto& defined = static_cast<const DefinedProduct&>(*product);
    const Settings defaults = default_settings(defined);
    EXPECT_TRUE(lettering_warnings_of(*product, defaults).empty()) << product->id() << " at its defaults";
    for (const auto& [name, param] : defined.definition().params) {
      if (!(param.text || param.text_list) || !offered(defined, name) || !is_lettered(name)) continue;
      SCOPED_TRACE(std::string(product->id()) + " " + name);
      Settings settings = defaults;
      show(std::string(product->id()), name, settings);
      if (param.text_list) {
        settings.set(name, mark_base::SettingValue(mark_base::SettingValue::List{mark_base::SettingValue(kName)}));
      } else {
        settings.set(name, std::string(kName));
      }
      const std::vector<std::string> said = lettering_warnings_of(*product, settings);
      ASSERT_FALSE(said.empty()) << "no warning of the letters left out";
      // The text is named, and the letters no font of the catalog has.
      EXPECT_NE(said.front().find(std::string("'") + kName + "'"), std::string::npos) << said.front();
      EXPECT_NE(said.front().find("\u65e5 and \u672c"), std::string::npos) << said.front();
      ++texts;
    }
  }
  EXPECT_GE(texts, 20u);
}

// The desk sign's sentences in full: the letters in the order they come, and
// no other font the maker may pick draws them.
TEST(CatalogLettering, TheDeskSignNamesTheLettersLeftOut) {
  const auto sign = catalog_product("desk_sign");
  ASSERT_NE(sign, nullptr);
  Settings settings = default_settings(static_cast<const DefinedProduct&>(*sign));
  settings.set("TEXT", std::string(kName));
  settings.set("TEXT2", std::string("\u0141\u00f3d\u017a \u00c6r\u00f8"));
  const std::vector<std::string> said = lettering_warnings_of(*sign, settings);
  ASSERT_EQ(said.size(), 2u) << "the back repeats the front's sign, said once";
  EXPECT_EQ(said[0],
            "'Zo\u00eb \u00dcnal \u2014 \u65e5\u672c' is engraved without \u00eb, \u00dc, \u2014, \u65e5 and "
            "\u672c: the Hershey-Sans line font has no glyph for them and leaves a gap in their places; none of the "
            "fonts offered draws them either: write it with the letters the font has (A to Z, a to z, digits and "
            "plain punctuation)");
  EXPECT_NE(said[1].find("without \u0141, \u00f3, \u017a, \u00c6 and \u00f8:"), std::string::npos) << said[1];
  // A text the font draws, however long, is not warned of.
  settings.set("TEXT", std::string("Zoe Unal - Nihon, 2027!"));
  settings.set("TEXT2", std::string(""));
  EXPECT_TRUE(lettering_warnings_of(*sign, settings).empty());
}

// The signs letter in DejaVu Sans Bold, which has the accented letters but
// not the ideographs; the maker's name on a maker's mark is looked at too.
TEST(CatalogLettering, SignLetteringAndTheMakersName) {
  const auto safety = catalog_product("safety_sign");
  ASSERT_NE(safety, nullptr);
  Settings settings = default_settings(static_cast<const DefinedProduct&>(*safety));
  settings.set("LINES", mark_base::SettingValue(mark_base::SettingValue::List{mark_base::SettingValue(kName)}));
  const std::vector<std::string> sign = lettering_warnings_of(*safety, settings);
  ASSERT_EQ(sign.size(), 1u);
  EXPECT_NE(sign[0].find("without \u65e5 and \u672c: the sign's lettering (DejaVu Sans Bold)"), std::string::npos)
      << sign[0];

  const auto tag = catalog_product("desk_sign");
  Settings named = default_settings(static_cast<const DefinedProduct&>(*tag));
  named.set("MAKER_NAME", std::string("Atelier Zo\u00eb"));
  const std::vector<std::string> maker = lettering_warnings_of(*tag, named);
  ASSERT_EQ(maker.size(), 1u);
  EXPECT_TRUE(maker[0].starts_with("the maker's name 'Atelier Zo\u00eb' is engraved without \u00eb:")) << maker[0];
  named.set("MAKER_MARK", std::string("no"));
  EXPECT_TRUE(lettering_warnings_of(*tag, named).empty()) << "no maker's mark, no name engraved";
}

// Every line of a maker's mark is looked at (a serial "Жук7" engraved "7"
// said nothing), and the guides' footer: a name with letters no guide font
// has is said to be printed without them, the mark engraved or not.
TEST(CatalogLettering, EveryLineOfTheMakersMarkAndTheGuideFooter) {
  const auto tray = catalog_product("tray");
  ASSERT_NE(tray, nullptr);
  const Settings defaults = default_settings(static_cast<const DefinedProduct&>(*tray));
  Settings serial = defaults;
  serial.set("SERIAL_NO", std::string("\u0416\u0443\u043a7"));
  serial.set("MAKER_URL", std::string("zo\u00eb.example"));
  const std::vector<std::string> lines = lettering_warnings_of(*tray, serial);
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_TRUE(lines[0].starts_with("the maker's address 'zo\u00eb.example' is engraved without \u00eb:")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("the serial number '\u0416\u0443\u043a7' is engraved without \u0416, \u0443 and \u043a:"))
      << lines[1];

  Settings shop = defaults;
  shop.set("MAKER_NAME", std::string("Shop \u4e2d\u6587"));
  shop.set("MAKER_MARK", std::string("no"));
  const std::vector<std::string> footer = lettering_warnings_of(*tray, shop);
  ASSERT_EQ(footer.size(), 1u) << ::testing::PrintToString(footer);
  EXPECT_EQ(footer[0], "the maker's name 'Shop \u4e2d\u6587' is printed in the guides without \u4e2d and \u6587: no font "
                       "the guides carry has them, so they are left out");
  Settings cyrillic = defaults;
  cyrillic.set("MAKER_NAME", std::string("\u041b\u0430\u0432\u043a\u0430"));
  cyrillic.set("MAKER_MARK", std::string("no"));
  EXPECT_TRUE(lettering_warnings_of(*tray, cyrillic).empty()) << "the guides print Cyrillic";
}

// A text too long for its room is never engraved otherwise than typed in
// silence: each lettered text parameter of the catalog, given 1,000 letters
// alone, is refused by the product's check naming it, or the item's warnings
// say it is left off or engraved under the height its letters can be cut at.
TEST(CatalogLettering, EveryTextTooLongForItsRoomIsSaid) {
  const std::string long_text(1000, 'A');
  std::size_t texts = 0;
  std::vector<std::string> silent;
  for (const auto& product : catalog_products()) {
    const auto& defined = static_cast<const DefinedProduct&>(*product);
    for (const auto& [name, param] : defined.definition().params) {
      if (!(param.text || param.text_list) || !offered(defined, name) || !is_lettered(name)) continue;
      Settings settings = default_settings(defined);
      show(std::string(product->id()), name, settings);
      if (param.text_list) {
        settings.set(name, mark_base::SettingValue(mark_base::SettingValue::List{mark_base::SettingValue(long_text)}));
      } else {
        settings.set(name, long_text);
      }
      ++texts;
      const std::string where = std::string(product->id()) + " " + name;
      if (const Status checked = product->check(settings); !checked) {
        EXPECT_NE(checked.error().message.find(name), std::string::npos) << where << ": " << checked.error().message;
        continue;
      }
      auto warnings = product->warnings(settings);
      ASSERT_TRUE(warnings) << where << ": " << warnings.error().message;
      const bool said = std::any_of(warnings->begin(), warnings->end(), [&](const std::string& w) {
        // The award plate's milestone line joins COUNT and UNIT: the line is named.
        return w.starts_with(name + " '") && w.find(" characters) is ") != std::string::npos &&
               (w.find(" is left off: ") != std::string::npos || w.find(" mm tall to fit, under the ") != std::string::npos);
      });
      if (!said) silent.push_back(where + ": " + ::testing::PrintToString(*warnings));
    }
  }
  EXPECT_TRUE(silent.empty()) << ::testing::PrintToString(silent);
  EXPECT_GE(texts, 20u);
}

// Every text and list of texts of every product's item form carries its
// bound, which the served form states (maxLength) and the one schema check
// enforces: a file picker's as much as the shop's art, the others a line's.
TEST(CatalogLettering, EveryTextOfEveryItemFormIsBounded) {
  std::size_t texts = 0;
  for (const auto& product : catalog_products()) {
    auto schema = product->item_settings_schema();
    ASSERT_TRUE(schema) << product->id() << ": " << schema.error().message;
    for (const document::SettingEntry& entry : (*schema)->entries) {
      const std::string where = std::string(product->id()) + " " + entry.key();
      if (const auto* text = std::get_if<document::TextSetting>(&entry.data)) {
        ++texts;
        EXPECT_GT(text->max_chars, 0u) << where;
        if (text->widget == "file") {
          EXPECT_EQ(text->max_chars, document::kSettingArtChars) << where;
        }
      } else if (const auto* list = std::get_if<document::TextListSetting>(&entry.data)) {
        ++texts;
        EXPECT_GT(list->max_chars, 0u) << where;
        EXPECT_GT(list->max_items, 0u) << where;
      }
    }
  }
  EXPECT_GE(texts, 40u);
}

}  // namespace catalog_lettering_test
}  // namespace kolvo::product
