// The catalog items whose mates the defined product makes itself fold up
// from their mates into closed models: every copy placed, every joint holding
// between the copies it places, with a right-handed fold and its mirror. A
// check of the mates' geometry from outside the joint rules that made them.
#include <gtest/gtest.h>

#include <string>

#include "assembly/model.h"
#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"

namespace kolvo::assembly {
namespace catalog_fold_test {

TEST(CatalogFold, TheDefinedFamiliesFoldClosed) {
  product::install_product_services();
  const struct {
    const char* id;
    const char* root;
  } items[] = {{"tray", "bottom"},          {"divider_tray", "bottom"},  {"divider", "divider_cross"},
               {"stackable_bin", "bottom"}, {"desk_sign", "base"},       {"leaflet_display", "cheek"},
               {"jack_o_lantern", "floor"}, {"dice_tower", "side"}};
  for (const auto& item : items) {
    SCOPED_TRACE(item.id);
    std::unique_ptr<product::Product> product = product::catalog::catalog_product(item.id);
    ASSERT_NE(product, nullptr);
    const product::Settings settings =
        product::catalog::default_settings(static_cast<const product::DefinedProduct&>(*product));
    auto mates = product->tab_slot_mates(settings);
    ASSERT_TRUE(mates) << mates.error().message;
    auto parts = product->cut_pieces(settings);
    ASSERT_TRUE(parts) << parts.error().message;
    std::size_t copies = 0;
    for (const CutListEntry& entry : *parts) copies += entry.quantity;
    for (const part::Frame3& frame : {part::Frame3{}, part::Frame3{{0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}) {
      auto model = build_assembly_model(*parts, *mates, FoldPlan{item.root, {}, frame});
      ASSERT_TRUE(model) << model.error().message;
      EXPECT_TRUE(model->unplaced.empty()) << model->unplaced.front();
      EXPECT_EQ(model->built.size(), copies);
      // Every copy is held to the rest by some joint.
      EXPECT_GE(model->joints.size() + 1, copies);
    }
  }
}

}  // namespace
}  // namespace kolvo::assembly
