// The installed services answer the hanging rack kinds' members through the
// expression language: a part that is also a rack panel answers the rack
// panel's members first and its own kind's only when the panel has none.

#include <gtest/gtest.h>

#include <string>

#include "product/builders/kinds/tests/kind_fixture.h"
#include "definition/expr/derived_services.h"
#include "product/product_services.h"

namespace kolvo::product {
namespace rack_hub_services_test {

using testing::KindFixture;
using testing::num;
using testing::text;

constexpr std::string_view kHubShelf = R"(
[parts.front]
rack_panel = { u = 2 }
rack_shelf = { role = "front", face = "front", spacing = 900, supports = 1, over_l = 0, over_r = 0 }
[parts.top]
rack_shelf = { role = "top", face = "front", spacing = 900, supports = 1, over_l = 0, over_r = 0 }
)";

TEST(RackShelfValues, TheHubAnswersRackPanelMembersFirst) {
  definition::DerivedServicesGuard installed(product_derived_services());
  KindFixture fixture(kHubShelf, {{"TOOL", num(3.175)}}, definition::CutParams{6, 0, 0.2, 1.0, 0.2, 1.6375, false});
  auto width = fixture.scope->resolve("front.panel_w");
  ASSERT_TRUE(width) << width.error().message;
  EXPECT_NEAR(width->as_num(), 482.6, 1e-12);
  auto top_w = fixture.scope->resolve("front.top_w");
  ASSERT_TRUE(top_w) << top_w.error().message;
  EXPECT_NEAR(top_w->as_num(), 448, 1e-9);
  auto rail_h = fixture.scope->resolve("top.rail_h");
  ASSERT_TRUE(rail_h) << rail_h.error().message;
  EXPECT_NEAR(rail_h->as_num(), 69.56, 1e-9);
  auto unknown = fixture.scope->resolve("top.nothing");
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().message.find("a rack shelf gives no nothing"), std::string::npos)
      << unknown.error().message;
}

}  // namespace
}  // namespace kolvo::product
