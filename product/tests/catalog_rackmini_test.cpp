// The cantilever shelf, the rack drawer, the mini rack and the rack blank
// with its baffle: at their defaults, every preset and every choice (both
// rack widths among them) every piece builds under its part's name, is valid
// as a whole, and the item passes its checks. Nothing may stop at a step that
// is not built.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "product/defined_pack.h"
#include "product/tests/catalog_support.h"

namespace kolvo::product {
namespace catalog_rackmini_test {

using part::CutListEntry;

using namespace catalog;  // NOLINT: the shared catalog helpers

// The pieces' names in cut-list order, each once.
std::vector<std::string> names_of(const std::vector<CutListEntry>& pieces) {
  std::vector<std::string> names;
  for (const CutListEntry& entry : pieces) {
    if (std::find(names.begin(), names.end(), entry.geometry.name) == names.end()) names.push_back(entry.geometry.name);
  }
  return names;
}

struct Expected {
  const char* id;
  // Settings every variation also takes (the rack blank's baffle).
  std::vector<std::pair<std::string, std::string>> fixed;
  std::vector<std::string> always;
};

// Pieces cut only at some settings.
std::vector<std::string> expected_names(const Expected& e, const Settings& s) {
  std::vector<std::string> names = e.always;
  const std::string id = e.id;
  auto text = [&](const char* key) { return s.text(key, ""); };
  if (id == "rack_shelf_cantilever" && s.number("BACK_U", 0) > 0) names.push_back("back");
  if (id == "rack_mini_10" && text("MOUNT") == "19") names.insert(names.begin(), "face");
  return names;
}

// Every variation, with the product's fixed settings, builds valid pieces
// under the expected names and passes its checks.
void expect_builds(const Expected& e, std::vector<Variation> all) {
  std::unique_ptr<Product> product = catalog_product(e.id);
  ASSERT_NE(product, nullptr) << e.id;
  for (Variation& variation : all) {
    for (const auto& [key, value] : e.fixed) variation.settings.set(key, value);
  }
  // A baffle would block the fans: the one combination its check refuses,
  // and so its pieces are refused with the check's sentence.
  std::erase_if(all, [&](const Variation& variation) {
    if (std::string(e.id) != "rack_blank" || variation.settings.text("FACE", "") != "fans") return false;
    auto pieces = product->cut_pieces(variation.settings);
    EXPECT_FALSE(pieces.has_value()) << variation.what;
    EXPECT_TRUE(!pieces && pieces.error().message.starts_with("BAFFLE=yes: a baffle behind case fans")) << variation.what;
    return true;
  });
  walk_variations(
      *product, all,
      [&](const Variation& variation, const std::string& where, const std::vector<CutListEntry>& pieces) {
        for (const CutListEntry& entry : pieces) {
          Status valid = validate_whole(entry.geometry);
          EXPECT_TRUE(valid.has_value()) << where << ", " << entry.geometry.name << ": " << valid.error().message;
        }
        std::vector<std::string> names = names_of(pieces);
        std::vector<std::string> expected = expected_names(e, variation.settings);
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << where;
      },
      false);
}

const std::vector<Expected>& products() {
  static const std::vector<Expected> all{
      {"rack_shelf_cantilever", {}, {"face", "deck", "side"}},
      {"rack_drawer",
       {},
       {"shelf_face", "shelf_deck", "shelf_side", "shelf_back", "drawer_front_back", "drawer_side", "drawer_bottom"}},
      {"rack_mini_10", {}, {"top_bottom", "side", "rail"}},
      {"rack_blank", {{"BAFFLE", "yes"}}, {"rack_blank", "baffle", "cheek"}},
  };
  return all;
}

TEST(CatalogRackmini, EveryVariationBuildsAndPassesItsChecks) {
  for (const Expected& e : products()) {
    std::unique_ptr<Product> product = catalog_product(e.id);
    ASSERT_NE(product, nullptr) << e.id;
    const auto& defined = static_cast<const DefinedProduct&>(*product);
    VariationCounts counts;
    std::vector<Variation> all = variations(defined, counts);
    EXPECT_GT(counts.choices, 0u) << e.id;
    expect_builds(e, std::move(all));
  }
}

// Beyond the single choices: the 10-inch rack with the settings that change
// the pieces most, the smallest and largest units, and a maker's mark.
TEST(CatalogRackmini, TenInchAndExtremeSettingsBuild) {
  struct Case {
    const char* id;
    std::vector<std::pair<std::string, mark_base::SettingValue>> with;
  } cases[] = {
      {"rack_shelf_cantilever", {{"STANDARD", "10"}, {"BACK_U", 1.0}, {"BACK_OPENING", "yes"}, {"OPENING", "yes"}}},
      {"rack_shelf_cantilever", {{"STANDARD", "10"}, {"VENT", "yes"}, {"MAKER_MARK", "yes"}}},
      {"rack_shelf_cantilever", {{"U", 8.0}, {"BACK_U", 8.0}, {"DEPTH", 500.0}, {"WIDTH", 300.0}, {"VENT", "yes"}}},
      {"rack_shelf_cantilever", {{"DEPTH", 80.0}, {"WIDTH", 100.0}, {"OPENING", "yes"}}},
      {"rack_drawer", {{"STANDARD", "10"}, {"U", 1.0}, {"DEPTH", 80.0}}},
      {"rack_drawer", {{"U", 8.0}, {"DEPTH", 500.0}, {"MAKER_MARK", "yes"}}},
      {"rack_mini_10", {{"U", 2.0}, {"DEPTH", 120.0}, {"REAR_RAILS", "yes"}, {"RAIL_HOLES", "square"}}},
      {"rack_mini_10", {{"U", 9.0}, {"DEPTH", 600.0}, {"MOUNT", "19"}, {"REAR_RAILS", "yes"}, {"MAKER_MARK", "yes"}}},
      {"rack_blank", {{"STANDARD", "10"}, {"FACE", "vents"}, {"U", 3.0}}},
  };
  for (const Case& c : cases) {
    const Expected* e = nullptr;
    for (const Expected& p : products()) e = std::string(p.id) == c.id ? &p : e;
    ASSERT_NE(e, nullptr);
    std::unique_ptr<Product> product = catalog_product(c.id);
    ASSERT_NE(product, nullptr) << c.id;
    Settings settings = default_settings(static_cast<const DefinedProduct&>(*product));
    std::string what;
    for (const auto& [key, value] : c.with) {
      settings.set(key, value);
      what += " " + key;
    }
    expect_builds(*e, {{what, settings}});
  }
}

// The mini rack's checks refuse what cannot be built well: too tall to lie
// in a 19-inch rack.
TEST(CatalogRackmini, ChecksRefuseWhatDoesNotFit) {
  auto mini = catalog_product("rack_mini_10");
  ASSERT_NE(mini, nullptr);
  Settings tall = default_settings(static_cast<const DefinedProduct&>(*mini));
  tall.set("U", 12.0);
  tall.set("MOUNT", std::string("19"));
  Status refused = mini->check(tall);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "A 12U mini rack is too tall to lie across a 19 inch rack: lower the height.");
  tall.set("MOUNT", std::string("free"));
  EXPECT_TRUE(mini->check(tall).has_value());

  auto shelf = catalog_product("rack_shelf_cantilever");
  ASSERT_NE(shelf, nullptr);
  Settings wide = default_settings(static_cast<const DefinedProduct&>(*shelf));
  wide.set("WIDTH", 440.0);
  Status too_wide = shelf->check(wide);
  ASSERT_FALSE(too_wide.has_value());
  EXPECT_TRUE(too_wide.error().message.starts_with("A 440 mm deck does not fit between the rails"))
      << too_wide.error().message;
  wide.set("WIDTH", 50.0);
  EXPECT_FALSE(shelf->check(wide).has_value());
  wide.set("WIDTH", 0.0);
  EXPECT_TRUE(shelf->check(wide).has_value());
}

}  // namespace
}  // namespace kolvo::product
