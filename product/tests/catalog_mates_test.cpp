// Every compiled-in product, at its defaults, each preset and each choice,
// asked for its joint mates through the producers' table: never declined,
// the same answer when asked again, and every mate it gives passes its check
// with finite numbers. A kind family whose producer is not built says so.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "product/build/joinery/mates/mate_producers.h"
#include "product/build/joinery/tab_slot_mates.h"
#include "product/defined_pack.h"
#include "product/effective_settings.h"
#include "product/tests/catalog_support.h"

namespace kolvo::product {
namespace {

using namespace catalog;  // NOLINT: the shared catalog helpers

bool finite(const TabSlotMate& m) {
  bool ok = std::isfinite(m.clearance) && std::isfinite(m.depth) && std::isfinite(m.angle);
  for (const auto& p : m.tabEdge) ok = ok && std::isfinite(p.x) && std::isfinite(p.y);
  for (const auto& p : m.slotLine) ok = ok && std::isfinite(p.x) && std::isfinite(p.y);
  for (double v : m.further) ok = ok && std::isfinite(v);
  return ok;
}

TEST(CatalogMates, EveryProductAnswersSoundMatesOrSaysWhy) {
  VariationCounts counts;
  std::size_t with_mates = 0;
  for (const std::string& folder : pack_folders()) {
    auto pack = load_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    for (const auto& source : pack->products()) {
      std::unique_ptr<Product> product = source->instantiate();
      const auto& defined = static_cast<const DefinedProduct&>(*product);
      for (const Variation& variation : variations(defined, counts)) {
        const std::string where = std::string(product->id()) + " at " + variation.what;
        auto scope = defined.scope(effective_settings(defined.definition(), variation.settings));
        if (!scope) continue;  // the catalog test reports a scope that does not build
        MateAnswer answer = producer_mates(*scope);
        ASSERT_FALSE(answer.is_declined()) << where;
        auto again = defined.scope(effective_settings(defined.definition(), variation.settings));
        ASSERT_TRUE(again);
        EXPECT_EQ(producer_mates(*again), answer) << where << ": asked twice";
        if (answer.is_failed()) {
          EXPECT_FALSE(answer.error().message.empty()) << where;
          continue;
        }
        with_mates += answer.list().empty() ? 0 : 1;
        for (const TabSlotMate& mate : answer.list()) {
          auto checked = check_tab_slot_mate(mate);
          ASSERT_TRUE(checked) << where << ": " << checked.error().message;
          EXPECT_EQ(*checked, mate) << where;
          EXPECT_TRUE(finite(mate)) << where << ": " << mate.tabPart << " into " << mate.slotPart;
        }
      }
    }
  }
  EXPECT_GT(with_mates, 0u);  // the sweep reached products that have joints
}

}  // namespace
}  // namespace kolvo::product
