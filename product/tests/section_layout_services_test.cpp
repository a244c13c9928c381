#include <gtest/gtest.h>

#include "product/product_services.h"

namespace kolvo::product {
namespace section_layout_services_test {

// Checks that product_derived_services knows the cabinet kind and has both captured_bottom_tabs
// and rib_positions set, without calling either of them.
TEST(ProductServices, CarryTheCabinetAndCapturedBottomRows) {
  const definition::DerivedServices services = product_derived_services();
  EXPECT_TRUE(services.kinds.contains("cabinet"));
  EXPECT_TRUE(services.captured_bottom_tabs);
  EXPECT_TRUE(services.rib_positions);
}

}  // namespace
}  // namespace kolvo::product
