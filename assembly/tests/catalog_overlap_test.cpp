// Every catalog product of several pieces, assembled at three stock
// thicknesses and read back by OpenCASCADE: no two solids share more material
// than a joint's fit allows (a part seated in a rebate or a dado sits in the
// room cut for it), and the boards of a grid stand flush, their tops in one
// plane, as the wood does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assembly/model.h"
#include "assembly/solids/item_step.h"
#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"
#include "tests/support/step_reference.h"

namespace kolvo::assembly {
namespace catalog_overlap_test {

constexpr double kThicknesses[] = {3.0, 6.0, 12.0};
constexpr std::size_t kMostSolids = 40;
constexpr std::size_t kMostHoles = 60;

// What two parts of one item may share: a press fit's interference over a
// joint, a few tenths of a millimetre deep across the stock's thickness and
// the length of a tab row; well under a cubic centimetre for any item here.
double allowance(double t) { return 0.25 * t * 200.0; }

struct Built {
  std::vector<part::PlacedPart> parts;
  std::string text;
};

std::optional<Built> assembled(const product::Product& item, const product::Settings& settings) {
  auto pieces = item.cut_pieces(settings);
  if (!pieces) return std::nullopt;
  auto parts = item.assembly(settings);
  if (!parts || !*parts) return std::nullopt;
  Built built;
  std::size_t holes = 0;
  for (const auto& part : **parts) {
    built.parts.push_back(*part);
    holes = std::max(holes, part->part->holes.size());
  }
  if (built.parts.size() < 2 || built.parts.size() > kMostSolids || holes > kMostHoles) return std::nullopt;
  auto text = write_step_model(std::string(item.id()), built.parts);
  EXPECT_TRUE(text) << text.error().message;
  if (!text) return std::nullopt;
  built.text = std::move(text).value();
  return built;
}

TEST(CatalogOverlap, NoTwoSolidsShareMoreThanAFitAtThreeThicknesses) {
  product::install_product_services();
  install_assembly_services();
  std::size_t checked = 0;
  std::set<std::string> products;
  for (const std::string& folder : product::pack_folders()) {
    auto pack = product::load_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    for (const auto& source : pack->products()) {
      std::unique_ptr<product::Product> item = source->instantiate();
      const auto& defined = static_cast<const product::DefinedProduct&>(*item);
      const std::vector<std::string>& stock = defined.definition().stock;
      if (std::find(stock.begin(), stock.end(), "T") == stock.end()) continue;
      for (const double t : kThicknesses) {
        product::Settings settings = product::catalog::default_settings(defined);
        settings.set("T", t);
        const std::string where = std::string(item->id()) + " at " + std::to_string(t) + " mm";
        SCOPED_TRACE(where);
        std::optional<Built> built = assembled(*item, settings);
        if (!built) continue;
        ++checked;
        products.insert(std::string(item->id()));
        for (const testing::StepOverlap& o : testing::read_step_overlaps(built->text, allowance(t))) {
          ADD_FAILURE() << built->parts[o.first].name << " and " << built->parts[o.second].name << " share "
                        << o.volume << " mm3 (a fit allows " << allowance(t) << ")";
        }
      }
    }
  }
  EXPECT_GT(checked, 40u);
  // The items whose joints seat parts in pockets or notch them into each
  // other are among those read.
  for (const char* id : {"drawer", "divider", "divider_tray", "tray"}) EXPECT_TRUE(products.contains(id)) << id;
}

// The boards of a grid stand on one floor and end in one top plane, whichever
// of two crossing boards carries the notch.
TEST(CatalogOverlap, TheBoardsOfAGridStandFlush) {
  product::install_product_services();
  install_assembly_services();
  std::unique_ptr<product::Product> item = product::catalog::catalog_product("divider");
  ASSERT_NE(item, nullptr);
  const auto& defined = static_cast<const product::DefinedProduct&>(*item);
  for (const double t : kThicknesses) {
    SCOPED_TRACE(t);
    product::Settings settings = product::catalog::default_settings(defined);
    settings.set("T", t);
    std::optional<Built> built = assembled(*item, settings);
    ASSERT_TRUE(built);
    const testing::StepReadBack back = testing::read_step_text(built->text);
    ASSERT_TRUE(back.read) << back.failure;
    ASSERT_EQ(back.solids.size(), built->parts.size());
    for (std::size_t i = 1; i < back.solids.size(); ++i) {
      EXPECT_NEAR(back.solids[i].min[2], back.solids[0].min[2], 1e-6) << built->parts[i].name;
      EXPECT_NEAR(back.solids[i].max[2], back.solids[0].max[2], 1e-6) << built->parts[i].name;
    }
  }
}

}  // namespace catalog_overlap_test
}  // namespace kolvo::assembly
