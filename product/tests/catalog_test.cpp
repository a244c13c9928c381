// Every compiled-in product, built at its defaults, at each preset and at each
// alternative of each choice: it loads, and whatever it builds validates.
// Products whose builders are not in the program yet must say so, and nothing
// else; once a kind's builder is in, it is never the one blamed.
#include <gtest/gtest.h>

#include <set>

#include "product/build/part_builder.h"
#include "product/defined_pack.h"
#include "product/effective_settings.h"

namespace kolvo::product {
namespace {

void set_scalar(Settings& settings, const std::string& name, const Scalar& value) {
  if (const bool* flag = value.as_bool()) {
    settings.set(name, mark::SettingValue(std::string(*flag ? "true" : "false")));
  } else if (const double* number = value.as_num()) {
    settings.set(name, mark::SettingValue(*number));
  } else {
    settings.set(name, mark::SettingValue(*value.as_text()));
  }
}

// The values of the product's own parameters as an item starts with them,
// then what a derived product fixes.
Settings default_settings(const DefinedProduct& product) {
  const Definition& definition = product.definition();
  Settings settings;
  for (const auto& [name, param] : definition.params) {
    if (param.stock.value_or(false)) continue;
    if (param.number) {
      settings.set(name, param.number->default_value);
    } else if (param.count) {
      settings.set(name, param.count->default_value);
    } else if (param.text) {
      settings.set(name, *param.text);
    } else if (param.default_value) {
      set_scalar(settings, name, *param.default_value);
    } else if (param.choice && !param.choice->empty()) {
      settings.set(name, param.choice->begin()->first);
    }
  }
  if (product.derived()) {
    for (const auto& [name, value] : product.derived()->fixed_values) set_scalar(settings, name, value);
  }
  return settings;
}

// A parameter the item may change: not fixed or hidden by a derived product.
bool offered(const DefinedProduct& product, const std::string& name) {
  if (!product.derived()) return true;
  const DerivedFrom& from = *product.derived();
  return !from.fixed_values.contains(name) &&
         std::find(from.hidden_params.begin(), from.hidden_params.end(), name) == from.hidden_params.end();
}

struct Variation {
  std::string what;
  Settings settings;
};

struct VariationCounts {
  std::size_t presets = 0;
  std::size_t choices = 0;
};

// Defaults, then one variation per preset and per choice alternative.
std::vector<Variation> variations(const DefinedProduct& product, VariationCounts& counts) {
  Settings defaults = default_settings(product);
  std::vector<Variation> all{{"defaults", defaults}};
  std::optional<std::string> selector = product.presets_param();
  for (const PresetRecord& preset : product.presets()) {
    Settings with = mark::merge_settings(defaults, preset.values);
    if (selector) with.set(*selector, preset.id);
    all.push_back({"preset " + preset.id, with});
    ++counts.presets;
  }
  for (const auto& [name, param] : product.definition().params) {
    if (!param.choice || !offered(product, name)) continue;
    for (const auto& [option, caption] : *param.choice) {
      Settings with = defaults;
      with.set(name, option);
      all.push_back({name + "=" + option, with});
      ++counts.choices;
    }
  }
  return all;
}

// The piece and its back face checked as a whole: mapping through the identity
// validates every level, where `validate` looks at the front only.
Status validate_whole(const PartGeometry& piece) {
  auto mapped = piece.map_points([](const geometry::Polygon& p) -> Result<geometry::Polygon> { return p; },
                                 [](const geometry::Path& p) { return p; }, [](geometry::Point p) { return p; });
  if (!mapped) return fail(mapped.error());
  return ok();
}

TEST(Catalog, EveryProductBuildsOrSaysWhatIsMissing) {
  std::set<std::string> ids;
  VariationCounts counts;
  for (const std::string& folder : pack_folders()) {
    auto pack = load_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    for (const auto& source : pack->products()) {
      std::unique_ptr<Product> product = source->instantiate();
      EXPECT_TRUE(ids.insert(std::string(product->id())).second) << "product id twice: " << product->id();
      EXPECT_FALSE(product->title().empty()) << product->id();
      EXPECT_FALSE(product->description().empty()) << product->id();
      const auto& defined = static_cast<const DefinedProduct&>(*product);
      for (const Variation& variation : variations(defined, counts)) {
        std::string where = std::string(product->id()) + " at " + variation.what;
        // Every operation starts from the scope: it must build for every text.
        auto scope = defined.scope(effective_settings(defined.definition(), variation.settings));
        EXPECT_TRUE(scope.has_value()) << where << ": " << scope.error().message;
        auto pieces = product->cut_pieces_with_tab_marks(variation.settings);
        if (!pieces) {
          // Only a missing piece of the program may stop a product, and a
          // builder that is in may not be the one blamed.
          EXPECT_EQ(pieces.error().code, "not_built") << where << ": " << pieces.error().message;
          for (const KindBuilderRow& row : kind_builders()) {
            if (!row.build) continue;
            EXPECT_EQ(pieces.error().message.find("the " + std::string(row.key) + " builder "), std::string::npos)
                << where << ": " << pieces.error().message;
          }
          continue;
        }
        EXPECT_FALSE(pieces->empty()) << where;
        for (const CutListEntry& entry : *pieces) {
          Status valid = validate_whole(entry.geometry);
          EXPECT_TRUE(valid.has_value()) << where << ", " << entry.geometry.name << ": " << valid.error().message;
        }
      }
    }
  }
  EXPECT_EQ(ids.size(), 44u);
  // The walk reached presets and choices; an empty list here would hide them.
  EXPECT_GT(counts.presets, 0u);
  EXPECT_GT(counts.choices, 0u);
}

}  // namespace
}  // namespace kolvo::product
