// The program's start-up installer gives the marks the outline language, so a
// hole of kind `outline` is drawn rather than refused as not built.
#include <gtest/gtest.h>

#include "mark/mark_services.h"
#include "definition/toml_document.h"
#include "product/product_services.h"

namespace kolvo::product {
namespace outline_holes_installed_test {

TEST(ProductServices, OutlineHolesUseTheOutlineLanguage) {
  install_product_services();
  auto root = definition::parse_toml("v = { rectangle = [4, 3] }");
  ASSERT_TRUE(root.has_value());
  const definition::Definition definition;
  definition::EvalScope scope(definition, {}, definition::CutParams{});
  auto outline = mark::outline_from_steps(scope, *root->find("v"));
  ASSERT_TRUE(outline.has_value()) << outline.error().message;
  EXPECT_EQ(outline->signed_area(), 12);
}

}  // namespace
}  // namespace kolvo::product
