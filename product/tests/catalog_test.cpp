// Every compiled-in product, built at its defaults, at each preset and at each
// alternative of each choice: it loads, and whatever it builds validates.
// Products whose builders are not in the program yet must say so, and nothing else.
#include <gtest/gtest.h>

#include <set>

#include "product/defined_pack.h"

namespace kolvo::product {
namespace {

// The first values of the product's own parameters, as an item starts with them.
Settings default_settings(const Definition& definition) {
  Settings settings;
  for (const auto& [name, param] : definition.params) {
    if (param.stock.value_or(false)) continue;
    if (param.number) {
      settings.set(name, param.number->default_value);
    } else if (param.count) {
      settings.set(name, param.count->default_value);
    } else if (param.text) {
      settings.set(name, *param.text);
    } else if (param.default_value && param.default_value->as_text()) {
      settings.set(name, *param.default_value->as_text());
    } else if (param.choice && !param.choice->empty()) {
      settings.set(name, (*param.choice)[0].first);
    }
  }
  return settings;
}

// Defaults, then one variation per preset and per choice alternative.
std::vector<std::pair<std::string, Settings>> variations(const DefinedProduct& product) {
  const Definition& definition = product.definition();
  Settings defaults = default_settings(definition);
  std::vector<std::pair<std::string, Settings>> all{{"defaults", defaults}};
  std::optional<std::string> selector = product.presets_param();
  for (const PresetRecord& preset : product.presets()) {
    Settings with = mark::merge_settings(defaults, preset.values);
    if (selector) with.set(*selector, preset.id);
    all.emplace_back("preset " + preset.id, with);
  }
  for (const auto& [name, param] : definition.params) {
    if (!param.choice) continue;
    for (const auto& [option, caption] : *param.choice) {
      Settings with = defaults;
      with.set(name, option);
      all.emplace_back(name + "=" + option, with);
    }
  }
  return all;
}

TEST(Catalog, EveryProductBuildsOrSaysItsBuilderIsMissing) {
  std::set<std::string> ids;
  std::size_t built = 0;
  std::size_t waiting = 0;
  for (const std::string& folder : pack_folders()) {
    auto pack = load_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    for (const auto& source : pack->products()) {
      std::unique_ptr<Product> product = source->instantiate();
      EXPECT_TRUE(ids.insert(std::string(product->id())).second) << "product id twice: " << product->id();
      EXPECT_FALSE(product->title().empty()) << product->id();
      EXPECT_FALSE(product->description().empty()) << product->id();
      const auto& defined = static_cast<const DefinedProduct&>(*product);
      for (const auto& [what, settings] : variations(defined)) {
        auto pieces = product->cut_pieces_with_tab_marks(settings);
        if (!pieces) {
          EXPECT_EQ(pieces.error().code, "not_built") << product->id() << " at " << what << ": " << pieces.error().message;
          ++waiting;
          continue;
        }
        ++built;
        EXPECT_FALSE(pieces->empty()) << product->id() << " at " << what;
        for (const CutListEntry& entry : *pieces) {
          auto valid = PartGeometry::validate(entry.geometry.clone());
          EXPECT_TRUE(valid.has_value()) << product->id() << " at " << what << ", " << entry.geometry.name << ": "
                                         << valid.error().message;
        }
      }
    }
  }
  EXPECT_EQ(ids.size(), 44u);
  EXPECT_GT(built + waiting, 44u);
}

}  // namespace
}  // namespace kolvo::product
