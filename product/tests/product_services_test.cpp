// The derived-value hub with the product layer's services installed, as the
// program starts: the members of rack panels, keystone rows, rack rails, mini
// racks and pumpkin stems read through a scope over a TOML fixture.

#include "product/product_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "definition/read_definition.h"
#include "definition/toml_document.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {
namespace product_services_test {

// The bare words STANDARD, U and PORTS are expressions looked up among the values Product
// supplies. Literal text needs its own inner quotes, as in "'yes'", or it would be read as a name.
constexpr std::string_view kFixture = R"(
[walls]
plan = { regular = { sides = 4, apothem = 100 } }
height = 80
corner = { finger = { count = 3 } }
sides = []

[parts.x]
rack_panel = { standard = "STANDARD", u = "U", brand_w = 60 }
marks = [ { rack_keystones = { ports = "PORTS", group = 6, pitch = 17.5, w = 14.9, h = 19.6, web = 2 } } ]

[parts.web]
rack_rail = { role = "web", u = "U", depth = 500, ledge = 30 }

[parts.box]
rack_mini = { role = "side", u = 4, depth = 250, finger_pitch = 20, rear_rails = "'yes'", rail_holes = "'round'", handles = "'no'", mount = "'19'" }

[parts.stem]
pumpkin_stem = { role = "stem", chimney = 40, height = 60, inner_face = 94, side = 1 }
)";

// Holds a parsed fixture and the scope that evaluates it. The definition is declared first, so it
// is filled before the scope is built from it and is destroyed after it.
struct Product {
  definition::Definition definition;
  std::unique_ptr<definition::EvalScope> scope;

  // PORTS of 0 asks for as many ports as fit. The mark is passed in because brand_on and the room
  // left for keystones follow it, although the fixture never names MAKER_MARK.
  explicit Product(std::string mark, double ports = 0) {
    auto root = definition::parse_toml(kFixture);
    EXPECT_TRUE(root.has_value());
    auto read = definition::read_definition(*root);
    EXPECT_TRUE(read.has_value()) << read.error().message;
    definition = std::move(read).value();
    definition::ValueMap values;
    values.insert_or_assign("STANDARD", definition::ExprValue::text("19"));
    values.insert_or_assign("U", definition::ExprValue::num(1));
    values.insert_or_assign("PORTS", definition::ExprValue::num(ports));
    values.insert_or_assign("TOOL", definition::ExprValue::num(3.175));
    values.insert_or_assign("MAKER_MARK", definition::ExprValue::text(std::move(mark)));
    scope = std::make_unique<definition::EvalScope>(definition, std::move(values), definition::CutParams{6.0, 0.0, 0.1, 1.0, 0.1, 1.6375, false});
  }

  // Turns a failure into text starting with "error: ", so one table can list both values and
  // refusals.
  std::string read(std::string_view name) {
    auto value = scope->resolve(name);
    return value ? value->to_text() : "error: " + value.error().message;
  }
};

TEST(ProductServices, MembersOfTheInstalledKinds) {
  Product off("no");
  // A key written in the fixture is not thereby a readable member: web gives depth = 500 and the
  // keystone row gives pitch = 17.5, yet reading either is an error.
  const struct {
    const char* name;
    const char* value;
  } members[] = {
      {"x.panel_w", "482.6"},
      {"x.units", "1"},
      {"x.holes", "6"},
      {"x.screw_len", "16"},
      {"x.brand_on", "false"},
      {"x.brand_x", "0"},
      {"x.rack_keystones.max_ports", "24"},
      {"x.rack_keystones.ports", "24"},
      {"x.rack_keystones.groups", "4"},
      {"x.rack_keystones.pocket_h", "23.6"},
      {"x.rack_keystones.depth", "4"},
      {"x.rack_keystones.laser", "false"},
      {"web.slots", "3"},
      {"web.h", "43.66"},
      {"box.width", "267"},
      {"box.rails", "4"},
      {"box.holes", "48"},
      {"box.face_units", "7"},
      {"box.mount_fits", "true"},
      {"stem.web", "3.175"},
      {"stem.cut_reach", "37.9125"},
      {"x.depth", "error: x.depth: a rack panel gives no depth"},
      {"x.brand_left", "error: x.brand_left: a rack panel gives no brand_left"},
      {"x.rack_keystones.pitch", "error: x.rack_keystones.pitch: a keystone row gives no pitch"},
      {"web.depth", "error: web.depth: a rack rail gives no depth"},
      {"box.ports", "error: box.ports: a mini rack gives no ports"},
      {"stem.eye", "error: stem.eye: a pumpkin stem gives no eye"},
  };
  for (const auto& m : members) {
    const std::string got = off.read(m.name);
    // Errors and booleans must match exactly. Numbers are compared by value, since their last
    // digits may differ. An unexpected error also comes this way, so it is printed and never
    // reaches std::stod.
    if (got.starts_with("error") || std::string(m.value) == "true" || std::string(m.value) == "false") {
      EXPECT_EQ(got, m.value) << m.name;
    } else {
      EXPECT_NEAR(std::stod(got), std::stod(m.value), 1e-9) << m.name << " = " << got;
    }
  }
  // Half of what a 23.6 pocket leaves of 43.66, the height web.h reads at the same U: (43.66 −
  // 23.6) / 2 = 10.03.
  EXPECT_NEAR(*off.scope->number("x.rack_keystones.pocket_bottom"), 10.03, 1e-9);
}

TEST(ProductServices, TheStripNarrowsTheKeystoneRow) {
  Product on("yes");
  EXPECT_NEAR(*on.scope->number("x.brand_x"), 434.7125, 1e-9);
  EXPECT_EQ(on.read("x.brand_on"), "true");
  // Seventeen is no multiple of the group size 6, so the limit is not rounded down to whole
  // groups. With the mark off the same row holds 24.
  EXPECT_EQ(on.read("x.rack_keystones.max_ports"), "17");
  EXPECT_EQ(on.read("x.rack_keystones.ports"), "17");
  // Asked-for ports are the product check's to compare with max_ports.
  Product many("yes", 30);
  EXPECT_EQ(many.read("x.rack_keystones.ports"), "30");
  EXPECT_EQ(many.read("x.rack_keystones.max_ports"), "17");
}

}  // namespace
}  // namespace kolvo::product
