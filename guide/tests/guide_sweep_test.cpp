// The catalog's guides swept over the parameter space as the catalog's own
// sweep walks it: defaults, presets, choices, each number at its bounds and
// seeded random sets, under the four stocks (not part of CI: the long run in
// scripts/guide_sweep.sh). A job export writes a guide for every
// item it cuts, so an item that builds but whose guide fails leaves its maker
// without the export: every set that builds must give its guide (or none, for
// an item that needs none), or fail as the catalog guide test knows it to.
// Each failure is printed with its settings, ready to become a case of the
// catalog tests.
//
// KOLVO_SWEEP_RANDOM sets the random sets per product and stock, and
// KOLVO_SWEEP_SEED the seed (each stock adds its index, as the catalog's
// sweep does).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "assembly/guide_view_parts.h"
#include "guide/builder.h"
#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"

namespace kolvo::guide {
namespace guide_sweep_test {

using namespace product::catalog;  // NOLINT: the shared catalog helpers

std::size_t env_count(const char* name, std::size_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
}

class GuideSweep : public ::testing::TestWithParam<std::size_t> {};

TEST_P(GuideSweep, DISABLED_EverySetThatBuildsGetsItsGuide) {
  product::install_product_services();
  assembly::install_assembly_services();
  const Stock& stock = kStocks[GetParam()];
  const std::size_t random_sets = env_count("KOLVO_SWEEP_RANDOM", 3);
  const std::uint64_t seed = env_count("KOLVO_SWEEP_SEED", 132) + GetParam();
  std::size_t guides = 0, none = 0, unbuilt = 0, oversized = 0;
  for (const std::string& folder : product::pack_folders()) {
    auto pack = product::load_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    for (const auto& source : pack->products()) {
      std::unique_ptr<product::Product> item = source->instantiate();
      const auto& defined = static_cast<const product::DefinedProduct&>(*item);
      // Printed, not cut: no guide to write.
      if (item->id() == "skadis_stud_spacers") continue;
      for (const product::catalog::Variation& variation : sweep_variations(defined, random_sets, seed)) {
        mark_base::Settings settings = variation.settings;
        for (const auto& [key, value] : stock.values) settings.set(key, value);
        auto pieces = item->cut_pieces(settings);
        if (!pieces) {
          ++unbuilt;
          continue;
        }
        // A piece larger than the board is the item's warning, and no job
        // cuts it: its guide has no board to show it on either.
        if (!std::all_of(pieces->begin(), pieces->end(),
                         [](const part::CutListEntry& entry) { return fits_board(entry.geometry); })) {
          ++oversized;
          continue;
        }
        GuideContext context;
        context.order_label = "1";
        auto doc = build_guide_document(*item, settings, context);
        EXPECT_TRUE(doc.has_value()) << item->id() << " at " << variation.what << " on " << stock.name
                                     << " builds, but its guide fails: " << doc.error().message;
        if (doc && *doc) ++guides;
        if (doc && !*doc) ++none;
      }
    }
  }
  std::cout << stock.name << ": " << guides << " guides, " << none << " items without one, " << unbuilt
            << " sets refused, " << oversized
            << " larger than the board\n";
  EXPECT_GT(guides, 0u);
}

INSTANTIATE_TEST_SUITE_P(Stocks, GuideSweep, ::testing::Range<std::size_t>(0, std::size(kStocks)));

}  // namespace guide_sweep_test
}  // namespace kolvo::guide
