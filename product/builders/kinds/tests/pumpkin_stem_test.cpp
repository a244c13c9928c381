// The pumpkin stem layout on a four-sided lantern: the stem's direction by
// side, the cut web, the clearance rules and the reach of the lid's cuts.

#include "product/builders/kinds/pumpkin_stem_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace pumpkin_stem_test {

using testing::KindFixture;
using testing::num;

constexpr std::string_view kLantern = R"(
[walls]
plan = { regular = { sides = 4, apothem = 100 } }
height = 80
corner = { finger = { count = 3 } }
sides = []
[parts.stem]
pumpkin_stem = { role = "stem", chimney = 40, height = 60, inner_face = "INNER", side = "SIDE" }
)";

KindFixture lantern(double side, definition::CutParams cut = testing::router_cut(), double inner = 94, double tool = 3.175) {
  return KindFixture(kLantern, {{"SIDE", num(side)}, {"INNER", num(inner)}, {"TOOL", num(tool)}}, cut);
}

Result<PumpkinStemLayout> layout_of(KindFixture& fixture) {
  auto section = part_kind_section(*fixture.definition, "stem", "pumpkin_stem", "stem is not a stem");
  if (!section) return fail(section.error());
  return pumpkin_stem_layout(*fixture, *section);
}

TEST(PumpkinStemLayout, SideSetsTheStemsDirection) {
  auto one = lantern(1);
  auto layout = layout_of(one);
  ASSERT_TRUE(layout) << layout.error().message;
  EXPECT_NEAR(layout->direction.x, 1, 1e-15);
  EXPECT_NEAR(layout->direction.y, 0, 1e-15);
  EXPECT_NEAR(layout->across.x, 0, 1e-15);
  EXPECT_NEAR(layout->across.y, 1, 1e-15);
  auto zero = lantern(0);
  layout = layout_of(zero);
  ASSERT_TRUE(layout) << layout.error().message;
  EXPECT_NEAR(layout->direction.x, 0, 1e-15);
  EXPECT_NEAR(layout->direction.y, 1, 1e-15);
  // The outer slot lies ahead along the direction, the inner one behind.
  EXPECT_GT(layout->outer_slot.outline.bounds().min_y, 0);
  EXPECT_LT(layout->inner_slot.outline.bounds().max_y, 0);
  auto half = lantern(1.5);
  EXPECT_EQ(layout_of(half).error().message, "1.5 is not a whole number from 0 to 1000");
}

TEST(PumpkinStemLayout, WorkedNumbers) {
  auto fixture = lantern(1);
  auto layout = layout_of(fixture);
  ASSERT_TRUE(layout) << layout.error().message;
  EXPECT_EQ(layout->web, 3.175);
  EXPECT_NEAR(layout->clearance, 0.1, 1e-15);
  EXPECT_NEAR(layout->outer_at, 0.1 + (3.175 + 20 + 8) + 1.6375, 1e-12);
  EXPECT_NEAR(layout->inner_at, 28.175, 1e-12);
  EXPECT_NEAR(layout->half_length, 93.9, 1e-12);
  EXPECT_NEAR(layout->neck_width, 28.2, 1e-12);  // 0.3 x 94
  EXPECT_NEAR(layout->eye_radius, 3.175 + 14.1, 1e-12);
  EXPECT_NEAR(layout->side_offset, 3.05, 1e-12);
  EXPECT_NEAR(layout->side_tab_at, 25.175, 1e-12);
  EXPECT_NEAR(layout->side_length, 3.175 + 5 + 25.175, 1e-12);
  EXPECT_EQ(layout->hook.tip, 3.0);
  EXPECT_NEAR(layout->hook.neck_height, 6.1, 1e-12);
  EXPECT_EQ(layout->hook.head_height, 5.0);
  // The inner slot's back end, 28.175 + 9.7375 from the centre, reaches farthest.
  EXPECT_NEAR(pumpkin_stem_cut_reach(*layout), 37.9125, 1e-12);
  EXPECT_NEAR(pumpkin_stem_value(*layout, "cut_reach")->as_num(), 37.9125, 1e-12);
  EXPECT_EQ(pumpkin_stem_value(*layout, "web")->as_num(), 3.175);
  EXPECT_EQ(pumpkin_stem_value(*layout, "eye").error().message, "a pumpkin stem gives no eye");

  // 3 mm stock: the stock is the narrower web; a narrow lid keeps the neck
  // at t + 2 web + 2.
  auto thin = lantern(1, testing::router_cut(3.0), 20);
  layout = layout_of(thin);
  ASSERT_TRUE(layout) << layout.error().message;
  EXPECT_EQ(layout->web, 3.0);
  EXPECT_EQ(layout->neck_width, 3.0 + 6.0 + 2.0);
}

TEST(PumpkinStemLayout, ClearanceFromTheStock) {
  // On a laser the kerf comes off both fits before the larger is taken.
  definition::CutParams laser{6.0, 0.15, 0.3, 1.0, 0.1, 0.1, true};
  auto fixture = lantern(1, laser);
  auto layout = layout_of(fixture);
  ASSERT_TRUE(layout) << layout.error().message;
  EXPECT_NEAR(layout->joint, -0.05, 1e-12);
  EXPECT_NEAR(layout->clearance, 0.15, 1e-12);
  // A clearance that comes out negative stays negative in the record, but the
  // hook and the slots take none.
  definition::CutParams tight{6.0, 0.4, 0.2, 1.0, 0.1, 0.1, true};
  auto snug = lantern(1, tight);
  layout = layout_of(snug);
  ASSERT_TRUE(layout) << layout.error().message;
  EXPECT_NEAR(layout->clearance, -0.2, 1e-12);
  EXPECT_EQ(layout->hook.neck_height, 6.0);
  EXPECT_EQ(layout->hook.ramp, 0.0);
  EXPECT_EQ(layout->outer_slot.width, 6.0);
  EXPECT_EQ(layout->inner_slot.width, 6.0);
}

TEST(PumpkinStemLayout, Refusals) {
  KindFixture wall_less("[parts.stem]\npumpkin_stem = { chimney = 40, height = 60, inner_face = 90, side = 0 }\n",
                        {{"TOOL", num(3.175)}});
  EXPECT_EQ(layout_of(wall_less).error().message, "the product has no walls");
  KindFixture missing(std::string(kLantern) + "[parts.lid]\npumpkin_stem = { chimney = 40 }\n", {});
  auto section = part_kind_section(*missing.definition, "lid", "pumpkin_stem", "");
  ASSERT_TRUE(section);
  EXPECT_EQ(pumpkin_stem_layout(*missing, *section).error().message, "pumpkin_stem has no height");
  // A corner radius that leaves the 3 mm hook no neck.
  definition::CutParams round{6.0, 0.0, 0.1, 1.0, 0.1, 7.0, false};
  auto rounded = lantern(1, round);
  EXPECT_EQ(layout_of(rounded).error().message, "hook must be > 0 and leave a neck: got 3 on a 10 head");
}

}  // namespace
}  // namespace kolvo::product
