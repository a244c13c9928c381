// The derived-value hub with the product layer's services installed: an
// upright fob's hole and face column read as {part}.{member} through a scope
// over a TOML fixture.

#include <gtest/gtest.h>

#include <string>

#include "definition/read_definition.h"
#include "definition/toml_document.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {
namespace small_goods_services_test {

// The fixture leaves the fob's shape and hole inset to the names OUTLINE and RING_INSET, which
// read supplies before it resolves one member and returns it as text. The tests can therefore
// change the outline alone and see how the hole and face column move.
constexpr std::string_view kFixture = R"(
[parts.keychain]
upright_fob = { shape = "OUTLINE", l = 55, w = 25, corner_r = 4, inset = "RING_INSET", hole_d = 5, reserve = 0 }
)";

std::string read(std::string_view outline, std::string_view name) {
  auto root = definition::parse_toml(kFixture);
  EXPECT_TRUE(root.has_value());
  auto definition = definition::read_definition(*root);
  EXPECT_TRUE(definition.has_value()) << definition.error().message;
  definition::ValueMap values;
  values.insert_or_assign("OUTLINE", definition::ExprValue::text(std::string(outline)));
  // The inset expression names this value, so it must be in the map before the map is moved into
  // the scope.
  values.insert_or_assign("RING_INSET", definition::ExprValue::num(6));
  definition::EvalScope scope(*definition, std::move(values), definition::CutParams{3.0, 0.0, 0.2, 1.0, 0.2, 1.6375, false});
  auto value = scope.resolve(name);
  return value ? value->to_text() : "error: " + value.error().message;
}

TEST(SmallGoodsServices, UprightFobMembers) {
  EXPECT_EQ(read("rounded", "keychain.hole_x"), "12.5");
  // The hole sits the inset below the top, 55 - 6 = 49; the house outline brings it 10 lower, to
  // 39.
  EXPECT_EQ(read("rounded", "keychain.hole_y"), "49");
  EXPECT_EQ(read("house", "keychain.hole_y"), "39");
  EXPECT_EQ(read("rounded", "keychain.cx"), "12.5");
  // The column ends 4.5 below the hole's centre at 49, clear of the hole's radius of 2.5.
  EXPECT_EQ(read("rounded", "keychain.top"), "44.5");
  EXPECT_EQ(read("house", "keychain.bottom"), "3");
  EXPECT_EQ(read("house", "keychain.width"), "18");
  EXPECT_EQ(read("bone", "keychain.bottom"), "8.75");
  EXPECT_EQ(read("rounded", "keychain.ring"), "error: keychain.ring: an upright fob gives no ring");
}

}  // namespace
}  // namespace kolvo::product
