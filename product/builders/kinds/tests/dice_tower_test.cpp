// The dice tower layout over a small TOML fixture: the worked fitted height,
// the dice sizes, the baffle count rule, the styles and the refusals.

#include <gtest/gtest.h>

#include <string>

#include "product/builders/kinds/dice_tower_layout.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace dice_tower_test {

using testing::KindFixture;
using testing::num;
using testing::text;

// The upper-case strings are names that the fixture binds to values, while w and depth stay fixed
// at 51. The floor table is the full one; free leaves out size, and nodepth leaves out both size
// and depth.
constexpr std::string_view kTower = R"toml(
[parts.floor]
dice_tower = { role = "floor", dice = "DICE", size = "SIZE", w = 51, depth = 51, h = "H", baffles = "BAFFLES", style = "STYLE", decor = "DECOR" }
[parts.free]
dice_tower = { role = "floor", dice = "DICE", w = 51, depth = 51, h = "H", baffles = "BAFFLES", style = "STYLE", decor = "DECOR" }
[parts.nodepth]
dice_tower = { role = "floor", dice = "DICE", w = 51, h = "H", baffles = "BAFFLES", style = "STYLE", decor = "DECOR" }
)toml";

// Each test overrides only the fields it is about and keeps these defaults for the rest.
// Designated initialisers must follow the declaration order, so a reordered field breaks the calls
// below.
struct Tower {
  std::string dice = "d6", size = "fitted", style = "mixed", decor = "none";
  double h = 215, baffles = 3;
};

KindFixture tower(const Tower& v) {
  return KindFixture(kTower,
                     {{"DICE", text(v.dice)},
                      {"SIZE", text(v.size)},
                      {"STYLE", text(v.style)},
                      {"DECOR", text(v.decor)},
                      {"H", num(v.h)},
                      {"BAFFLES", num(v.baffles)},
                      {"TOOL", num(3.175)}},
                     definition::CutParams{6.0, 0.0, 0.2, 1.0, 0.0, 1.6375, false});
}

// The fixture is taken by non-const reference, so a temporary does not bind to it: each caller
// needs a named fixture.
Result<DiceTowerLayout> resolve(KindFixture& fixture, std::string_view part = "floor") {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(*fixture.definition, part, "dice_tower", "not a tower"));
  return dice_tower_layout(*fixture, section);
}

TEST(DiceTower, WorkedFittedHeights) {
  auto fixture = tower({});
  auto fitted = resolve(fixture);
  ASSERT_TRUE(fitted) << fitted.error().message;
  EXPECT_EQ(fitted->slot_w, 6);
  EXPECT_NEAR(fitted->floor_y, 8.175, 1e-9);
  EXPECT_NEAR(lowest_end(*fitted), 68.49, 0.005);
  // The tower asked for 215, but a fitted one is raised to the least height that its baffles need,
  // here 219.
  EXPECT_EQ(fitted->h, 219);
  EXPECT_EQ(dice_tower_value(*fitted, "h")->as_num(), 219);

  auto custom = tower({.size = "custom"});
  auto kept = resolve(custom);
  ASSERT_TRUE(kept);
  // A custom size keeps the 215 asked for, even though least_h still reports 219. The free part,
  // with no size at all, keeps it too.
  EXPECT_EQ(kept->h, 215);
  EXPECT_NEAR(last_low(*kept), 65.14, 0.005);
  EXPECT_EQ(least_h(*kept), 219);
  auto unsized = tower({});
  EXPECT_EQ(resolve(unsized, "free")->h, 215);

  auto straight = tower({.style = "front_back"});
  auto front = resolve(straight);
  ASSERT_TRUE(front);
  // Fitting only raises a height: front_back needs 187, so 215 stands, as 400 does further down.
  EXPECT_EQ(front->h, 215);
  EXPECT_EQ(least_h(*front), 187);
  EXPECT_FALSE(front->mixed);
  auto capitals = tower({.style = "MIXED"});
  // The style is matched by case, so MIXED does not count as mixed.
  EXPECT_FALSE(resolve(capitals)->mixed);

  auto tall = tower({.h = 400});
  EXPECT_EQ(resolve(tall)->h, 400);
  for (const char* style : {"mixed", "front_back"}) {
    auto t = tower({.style = style});
    auto layout = resolve(t);
    // The first baffle hangs from the resolved height, not the requested one: 219 − 22 = 197 for
    // mixed and 215 − 22 = 193 for front_back.
    EXPECT_EQ(dice_tower_baffle_drop(*layout, 0), layout->h - 16 - 6) << style;
  }
  // Three mixed baffles split two and one, the odd one going to front_back.
  EXPECT_EQ(dice_tower_value(*fitted, "front_back")->as_num(), 2);
  EXPECT_EQ(dice_tower_value(*fitted, "side_to_side")->as_num(), 1);
  // Both outer sizes are the inner 51 plus a 6 thick wall on each side: 51 + 2 × 6 = 63.
  EXPECT_EQ(dice_tower_value(*fitted, "footprint_w")->as_num(), 63);
  EXPECT_EQ(dice_tower_value(*fitted, "side_l")->as_num(), 63);
  EXPECT_EQ(dice_tower_value(*fitted, "passage")->as_num(), 24);
  // A reach of 26 out of 51 leaves an opening of 25, the narrowest, which still exceeds the
  // passage of 24.
  EXPECT_DOUBLE_EQ(dice_tower_value(*fitted, "least_reach")->as_num(), 26.0 / 51);
  EXPECT_EQ(dice_tower_value(*fitted, "narrowest")->as_num(), 25);
  EXPECT_EQ(dice_tower_value(*fitted, "ramp").error().message, "a dice tower gives no ramp");
}

TEST(DiceTower, DiceCountsAndRefusals) {
  auto custom = tower({.dice = "custom"});
  auto c = resolve(custom);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->slot_h, 40);
  EXPECT_EQ(c->die, 16);
  EXPECT_EQ(dice_tower_passage(*c), 24);
  auto d20 = tower({.dice = "d20", .decor = "stars"});
  auto big = resolve(d20);
  EXPECT_EQ(big->slot_h, 39.6);
  EXPECT_EQ(big->die, 22);
  EXPECT_TRUE(big->decorated);

  auto half = tower({.baffles = 2.5});
  // A half rounds away from zero, so 2.5 gives 3 baffles and is not refused.
  EXPECT_EQ(resolve(half)->baffles, 3u);
  for (double bad : {-1.0, 1001.0}) {
    auto t = tower({.baffles = bad});
    auto layout = resolve(t);
    ASSERT_FALSE(layout) << bad;
    EXPECT_EQ(layout.error().message, (bad < 0 ? "-1" : "1001") + std::string(" is not a whole number from 0 to 1000"));
  }
  auto fixture = tower({});
  EXPECT_EQ(resolve(fixture, "nodepth").error().message, "dice_tower has no depth");
  auto none = tower({.baffles = 0});
  auto empty = resolve(none);
  ASSERT_TRUE(empty);
  // With no baffles there is no last one to index, so last_low must fall back to the place a
  // baffle 0 would have.
  EXPECT_EQ(last_low(*empty), dice_tower_baffle_drop(*empty, 0) - dice_tower_reach(*empty, 51) * dice_tower::kTan35);
}

}  // namespace
}  // namespace kolvo::product
