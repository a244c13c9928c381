// The derived-value hub with the product layer's services installed: the
// members of a Skadis panel, a Royal Game of Ur box and a dice tower read through a scope over a TOML fixture.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "definition/read_definition.h"
#include "definition/toml_document.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {
namespace skadis_game_services_test {

// Each lookup parses this one TOML text, reads it into a definition and resolves a single member
// through a fresh scope, so no state carries over between checks. ALIGN reaches the board through
// the fixture's aligned expression; the lid and floor entries do not use it.
constexpr std::string_view kFixture = R"(
[parts.board]
skadis_panel = { width = 560, height = 1160, left = 20, right = 20, bottom = 20, top = 20, aligned = "ALIGN == 'yes'", joins = "'all'", gap = 0, corner_r = 0, mount = "'strapping'", screw_d = 4.5, pitch = 200, line_spacing = 387, hole_spacing = 100 }
[parts.lid]
ur_box = { role = "lid", cell = 20, depth = 16, dice_edge = 18 }
[parts.floor]
dice_tower = { role = "floor", dice = "'d6'", size = "'fitted'", w = 51, depth = 51, h = 215, baffles = 3, style = "'mixed'", decor = "'none'" }
)";

// A failed resolve comes back as text behind "error: ", so one string comparison covers both
// values and refusals, down to the exact wording.
std::string read(std::string_view align, std::string_view name) {
  auto root = definition::parse_toml(kFixture);
  EXPECT_TRUE(root.has_value());
  auto definition = definition::read_definition(*root);
  EXPECT_TRUE(definition.has_value()) << definition.error().message;
  definition::ValueMap values;
  values.insert_or_assign("ALIGN", definition::ExprValue::text(std::string(align)));
  values.insert_or_assign("TOOL", definition::ExprValue::num(3.175));
  definition::EvalScope scope(*definition, std::move(values), definition::CutParams{3.0, 0.0, 0.2, 1.0, 0.2, 1.6375, false});
  auto value = scope.resolve(name);
  return value ? value->to_text() : "error: " + value.error().message;
}

TEST(SkadisGameServices, SkadisPanelMembers) {
  EXPECT_EQ(read("no", "board.slots"), "728");
  EXPECT_EQ(read("no", "board.mounts"), "18");
  // The fixture asks for a left margin of 20, so 27.5 shows that the member reports the laid-out
  // margin, not the input.
  EXPECT_EQ(read("no", "board.left"), "27.5");
  EXPECT_EQ(read("yes", "board.slots"), "812");
  EXPECT_EQ(read("yes", "board.top"), "2.5");
  EXPECT_EQ(read("yes", "board.width"), "560");
  EXPECT_EQ(read("no", "board.depth"), "error: board.depth: a Skadis panel gives no depth");
}

TEST(SkadisGameServices, UrBoxMembers) {
  EXPECT_EQ(read("no", "lid.across"), "83");
  // Both sizes follow the 3 by 8 board: 3 × 20 + 23 = 83 across and 8 × 20 + 23 = 183 along.
  EXPECT_EQ(read("no", "lid.along"), "183");
  EXPECT_EQ(read("no", "lid.outside_height"), "25.2");
  const std::string fit = read("no", "lid.rules_fit");
  // Either truth value passes; an error text matches neither and is printed.
  EXPECT_TRUE(fit == "true" || fit == "false") << fit;
  EXPECT_EQ(read("no", "lid.lid"), "error: lid.lid: the Royal Game of Ur gives no lid");
  EXPECT_EQ(read("no", "board.cell"), "error: board.cell: a Skadis panel gives no cell");
}

TEST(SkadisGameServices, DiceTowerMembers) {
  EXPECT_EQ(read("no", "floor.front_back"), "2");
  EXPECT_EQ(read("no", "floor.passage"), "24");
  // The outside length is 6 more than the 51 given for w and depth.
  EXPECT_EQ(read("no", "floor.side_l"), "57");
  EXPECT_EQ(read("no", "floor.grip"), "error: floor.grip: a dice tower gives no grip");
}

}  // namespace
}  // namespace kolvo::product
