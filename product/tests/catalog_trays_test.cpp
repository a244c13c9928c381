// The tray, the divider and the divider tray build for real at their
// defaults, at every preset and at every choice: every piece validates
// (finite, no zero-length edge, holes inside the outline by Boost.Geometry),
// every part is cut as often as its text's copies say, the tray cuts its
// cross and row dividers, and the products pass their own checks and give
// their readouts. Any failure fails here, "not built yet" included.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "product/defined_pack.h"
#include "product/effective_settings.h"
#include "definition/expr/definition_values.h"
#include "product/tests/catalog_pieces.h"
#include "product/tests/catalog_support.h"

namespace kolvo::product {
namespace catalog_trays_test {

using part::CutListEntry;

using namespace catalog;  // NOLINT: the shared catalog helpers

bool is_tray_divider(const std::string& name) {
  return name.starts_with("cross_divider_") || name.starts_with("row_divider_");
}

struct Walked {
  std::size_t variations = 0;
  std::size_t with_dividers = 0;
};

Walked walk(const std::string& id, std::vector<Variation> extra = {}) {
  Walked walked;
  std::unique_ptr<Product> product = catalog_product(id);
  EXPECT_NE(product, nullptr) << id;
  if (product == nullptr) return walked;
  const auto& defined = static_cast<const DefinedProduct&>(*product);
  VariationCounts counts;
  std::vector<Variation> all = variations(defined, counts);
  for (Variation& v : extra) all.push_back(std::move(v));
  EXPECT_GT(counts.presets, 0u) << id;
  walked.variations = walk_variations(*product, all, [&](const Variation& variation, const std::string& where,
                                                         const std::vector<CutListEntry>& pieces) {
    std::map<std::string, std::uint32_t> cut;
    bool dividers = false;
    for (const CutListEntry& entry : pieces) {
      expect_valid(entry.geometry, where + ", " + entry.geometry.name);
      if (is_tray_divider(entry.geometry.name)) {
        dividers = true;
        continue;
      }
      EXPECT_FALSE(cut.contains(entry.geometry.name)) << where << ": " << entry.geometry.name << " twice";
      cut[entry.geometry.name] = entry.quantity;
    }
    EXPECT_EQ(cut, text_copies(defined, variation.settings, where)) << where;
    walked.with_dividers += dividers ? 1 : 0;
  });
  return walked;
}

Variation with_value(const std::string& id, const std::string& what, const std::string& key, mark_base::SettingValue value) {
  std::unique_ptr<Product> product = catalog_product(id);
  Settings settings = default_settings(static_cast<const DefinedProduct&>(*product));
  settings.set(key, std::move(value));
  return {what, settings};
}

TEST(CatalogTrays, TrayBuildsWithItsDividers) {
  // Layouts as an item gives them: an open tray, uneven bays, one bay split.
  const Walked walked = walk("tray", {with_value("tray", "LAYOUT=1", "LAYOUT", std::string("1")),
                                      with_value("tray", "LAYOUT=3,1,2", "LAYOUT", std::string("3,1,2")),
                                      with_value("tray", "LAYOUT=4", "LAYOUT", std::string("4"))});
  // Every variation but the open tray has dividers to cut.
  EXPECT_EQ(walked.with_dividers, walked.variations - 1);
}

TEST(CatalogTrays, DividerBuilds) {
  walk("divider", {with_value("divider", "X=1", "X", 1.0), with_value("divider", "Y=1", "Y", 1.0)});
}

TEST(CatalogTrays, DividerTrayBuilds) {
  walk("divider_tray", {with_value("divider_tray", "DIVIDERS=0", "DIVIDERS", 0.0)});
}

}  // namespace
}  // namespace kolvo::product

namespace kolvo::product {
namespace catalog_trays_test {

// The texts' own checks refuse what their pieces cannot be built from, in
// their words.
TEST(CatalogTrays, TheTextsChecksRefuseWhatCannotBeBuilt) {
  struct Case {
    std::string id;
    std::vector<std::pair<std::string, mark_base::SettingValue>> set;
    std::string message;
  };
  const std::vector<Case> cases{
      {"tray",
       {{"SIZE", std::string("custom")}, {"H", 10.0}},
       "A 10 mm tray in 5 mm stock has walls only 5 mm high above the bottom, too low for its dividers: raise H."},
      {"tray",
       {{"SIZE", std::string("custom")}, {"H", 11.3}, {"T", 12.0}},
       "A 11.3 mm tray in 12 mm stock is no taller than its bottom: raise H."},
      {"divider_tray",
       {{"SIZE", std::string("custom")}, {"H", 13.0}},
       "A 13 mm tray in 5 mm stock is too low for dividers to stand above the combs' notches: raise H."},
      {"divider",
       {{"H", 55.0}},
       "The boards would stand only 4 mm high in 5 mm stock, too low for their half-depth notches: raise H or "
       "lower ABOVE."},
      {"divider", {{"H", 30.0}}, "A 30 mm box with 40 mm left clear above the boards leaves them no height at all in 5 "
                                 "mm stock: raise H or lower ABOVE."},
      {"divider",
       {{"X", 1.0}, {"Y", 1.0}},
       "A grid of one compartment has no boards: add compartments along or across."},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Product> product = catalog_product(c.id);
    ASSERT_NE(product, nullptr) << c.id;
    Settings settings = default_settings(static_cast<const DefinedProduct&>(*product));
    for (const auto& [key, value] : c.set) settings.set(key, value);
    Status checked = product->check(settings);
    ASSERT_FALSE(checked.has_value()) << c.message;
    EXPECT_EQ(checked.error().message, c.message);
    // The refusal stands for a piece that would not be sound.
    auto pieces = product->cut_pieces(settings);
    bool sound = pieces.has_value() && !pieces->empty();
    for (const CutListEntry& entry : pieces ? *pieces : std::vector<CutListEntry>{}) {
      sound = sound && validate_whole(entry.geometry).has_value();
    }
    EXPECT_FALSE(sound) << c.message;
  }
}

// A tray of one bay of one compartment has no dividers to be too low for: a
// shallow one builds, and one of two compartments is still refused.
TEST(CatalogTrays, AShallowTrayWithoutDividersBuilds) {
  std::unique_ptr<Product> tray = catalog_product("tray");
  ASSERT_NE(tray, nullptr);
  Settings settings = default_settings(static_cast<const DefinedProduct&>(*tray));
  settings.set("SIZE", std::string("custom"));
  settings.set("H", 10.0);
  settings.set("LAYOUT", mark_base::SettingValue(mark_base::SettingValue::List{mark_base::SettingValue(1.0)}));
  auto pieces = tray->cut_pieces(settings);
  ASSERT_TRUE(pieces) << pieces.error().message;
  for (const CutListEntry& entry : *pieces) EXPECT_TRUE(validate_whole(entry.geometry)) << entry.geometry.name;
  settings.set("LAYOUT", mark_base::SettingValue(mark_base::SettingValue::List{mark_base::SettingValue(2.0)}));
  const Status two = tray->check(settings);
  ASSERT_FALSE(two);
  EXPECT_NE(two.error().message.find("too low for its dividers"), std::string::npos);
}

}  // namespace
}  // namespace kolvo::product
