// The installed services answer the box inserts' members through the
// expression language, as product texts read them.

#include <gtest/gtest.h>

#include "product/builders/kinds/tests/kind_fixture.h"
#include "definition/expr/derived_services.h"
#include "product/product_services.h"

namespace kolvo::product {
namespace box_insert_services_test {

using testing::KindFixture;
using testing::num;
using testing::text;

// The inner quotes in "'none'" make it a text in the expression language; without them none would
// be read as a name.
constexpr std::string_view kInserts = R"(
[parts.divider_cross]
divider = { role = "cross", length = 340, width = 205, height = 90, above = 40, x = 3, y = 2 }
[parts.comb]
divider_tray = { role = "comb", l = 328, w = 193, h = 40, pitch = 20, dividers = 4, finger_pitch = 18 }
[parts.bottom]
stackable_bin = { role = "bottom", w = 100, d = 120, h = 80, front = 0.3, clips = "'none'", jig = "'none'", link = "'none'" }
)";

TEST(BoxInsertServices, AnswerTheDividerTrayAndBinMembers) {
  // The guard must stand before the lookups and live through them, since it installs the services
  // that answer the members.
  definition::DerivedServicesGuard installed(product_derived_services());
  KindFixture fixture(kInserts, {{"TOOL", num(3.175)}}, definition::CutParams{5, 0, 0.2, 1.0, 0.2, 1.6375, false});
  EXPECT_EQ(fixture.scope->number("divider_cross.long_count").value(), 1);
  EXPECT_EQ(fixture.scope->number("divider_cross.first_y").value(), 97.5);
  EXPECT_EQ(fixture.scope->number("comb.slots").value(), 16);
  EXPECT_EQ(fixture.scope->number("comb.inside_height").value(), 35);
  EXPECT_EQ(fixture.scope->number("bottom.rise").value(), 10);
  // pitch is a key in the comb's own text, yet it is refused: a lookup reaches the members the
  // insert derives, not the values it was given. The message names the member asked for and the
  // kind of insert.
  EXPECT_EQ(fixture.scope->number("comb.pitch").error().message, "comb.pitch: a divider tray gives no pitch");
  EXPECT_EQ(fixture.scope->number("bottom.floor").error().message, "bottom.floor: a stackable bin gives no floor");
}

}  // namespace
}  // namespace kolvo::product
