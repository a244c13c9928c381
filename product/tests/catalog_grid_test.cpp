// The produce box's assembly grid, cut for real: asked for, the box cuts two
// long and two cross bars with its walls and bottom, each valid, 5T high and
// 12 mm longer than the side it spans; not asked for, it cuts none. The box
// passes its own checks either way.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "product/defined_pack.h"
#include "product/tests/catalog_pieces.h"
#include "product/tests/catalog_support.h"

namespace kolvo::product {
namespace catalog_grid_test {

using part::CutListEntry;
using part::PartGeometry;

using namespace catalog;  // NOLINT: the shared catalog helpers

double number(const Settings& settings, const std::string& key, double fallback) {
  const mark_base::SettingValue* value = settings.find(key);
  if (value == nullptr) return fallback;
  const double* n = value->number_if();
  return n != nullptr ? *n : fallback;
}

TEST(CatalogGrid, TheProduceBoxCutsItsAssemblyGridWhenAskedFor) {
  std::unique_ptr<Product> product = catalog_product("produce_box");
  ASSERT_NE(product, nullptr);
  const auto& defined = static_cast<const DefinedProduct&>(*product);
  VariationCounts counts;
  std::vector<Variation> all = variations(defined, counts);
  ASSERT_GT(counts.presets, 0u);
  std::vector<Variation> jigged;
  for (const Variation& variation : all) {
    for (const char* jig : {"none", "spacers"}) {
      Settings settings = variation.settings;
      settings.set("JIG", std::string(jig));
      jigged.push_back({variation.what + " with JIG " + jig, settings});
    }
  }
  std::size_t with_grid = 0;
  walk_variations(
      *product, jigged,
      [&](const Variation& variation, const std::string& where, const std::vector<CutListEntry>& pieces) {
        const bool asked = variation.settings.text("JIG", "") == "spacers";
        // A preset writes its sizes into the item's settings.
        const double l = number(variation.settings, "L", 0.0);
        const double w = number(variation.settings, "W", 0.0);
        std::map<std::string, const CutListEntry*> bars;
        for (const CutListEntry& entry : pieces) {
          const std::string& name = entry.geometry.name;
          if (name == "jig_long" || name == "jig_cross") bars[name] = &entry;
        }
        if (!asked) {
          EXPECT_TRUE(bars.empty()) << where;
          return;
        }
        ++with_grid;
        ASSERT_EQ(bars.size(), 2u) << where;
        for (const auto& [name, entry] : bars) {
          const PartGeometry& bar = entry->geometry;
          EXPECT_EQ(entry->quantity, 2u) << where << ", " << name;
          expect_valid(bar, where + ", " + name);
          const geometry::Rect& box = bar.outline.bounds();
          const double t = bar.thickness;
          EXPECT_NEAR(box.max_y - box.min_y, 5 * t, 1e-6) << where << ", " << name;
          EXPECT_NEAR(box.max_x - box.min_x, (name == "jig_long" ? l : w) + 12, 1e-6) << where << ", " << name;
        }
      },
      false);
  EXPECT_EQ(with_grid, all.size());
}

}  // namespace
}  // namespace kolvo::product
