// Stem cuts: a lid's hook cut-outs and side slots from the stem's layout.
#include <gtest/gtest.h>

#include <string>

#include "product/builders/kinds/stem_cuts.h"
#include "product/builders/elements/tests/element_test_support.h"
#include "product/builders/elements/tests/plate_test_support.h"
#include "product/builders/kinds/pumpkin_stem_layout.h"

namespace kolvo::product {
namespace stem_cuts_test {

using geometry::Polygon;

part::PartGeometry blank_lid() { return part::PartGeometry("lid", Polygon::rect(-150, -150, 300, 300).value(), 5); }

// The scope is built from the definition, and members are initialised in the order they are
// declared, so definition has to stay above scope.
struct StemFixture {
  // The features text is pasted into the TOML as it stands, so a caller passes the whole array,
  // brackets included, even for no features.
  explicit StemFixture(const std::string& features)
      : definition(test::definition_of(
            test::ring_product(4, 100, "[parts.lid]\nplate = { offset = 0 }\nfeatures = " + features + "\n"))) {}
  definition::Definition definition;
  definition::EvalScope scope = test::scope_with(definition, {{"TOOL", 3.175}});
};

constexpr const char* kStem = "{ stem_cuts = { chimney = 40, height = 60, inner_face = 94, side = 1 } }";

TEST(StemCuts, SquareLidWithTheStemAcross) {
  StemFixture fixture(std::string("[") + kStem + "]");
  auto lid = add_stem_cuts(blank_lid(), fixture.scope, "lid");
  ASSERT_TRUE(lid) << lid.error().message;
  ASSERT_EQ(lid->holes.size(), 4u);
  // The layout is worked out from the same scope and feature as the cuts, so the cut-outs are
  // checked for exact agreement with the stem, not against separate numbers.
  auto layout = pumpkin_stem_layout(fixture.scope, fixture.definition.parts.find("lid")->features[0]);
  ASSERT_TRUE(layout) << layout.error().message;
  // The near cut-out first, then the far one, as the stem's feet need them.
  EXPECT_EQ(lid->holes[0], layout->inner_slot.outline);
  EXPECT_EQ(lid->holes[1], layout->outer_slot.outline);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lid->holes_groups[i], "");
    EXPECT_EQ(lid->glyph_tokens[i], 1);
  }
  // side 1: θ = 0, the side slots on the y axis at ±I, their length along y.
  // I = (j + t + 4) / 2 + min(t, tool) + chimney / 2 with j 0.2, t 5.
  const double distance = (0.2 + 5 + 4) / 2 + 3.175 + 20;
  const struct {
    std::size_t hole;
    double centre_y;
  } slots[] = {{2, -distance}, {3, distance}};
  for (const auto& slot : slots) {
    const geometry::Rect box = lid->holes[slot.hole].bounds();
    EXPECT_NEAR((box.min_x + box.max_x) / 2, 0, 1e-9);
    EXPECT_NEAR((box.min_y + box.max_y) / 2, slot.centre_y, 1e-9);
    // The slot is 9.2 long and 5.2 wide; the two lines together catch a slot turned by a quarter.
    EXPECT_NEAR(box.max_y - box.min_y, 0.2 + 5 + 4, 1e-9);
    EXPECT_NEAR(box.max_x - box.min_x, 0.2 + 5, 1e-9);
  }
}

TEST(StemCuts, FeaturesInOrderAndSkipped) {
  auto none = [] {
    StemFixture fixture("[]");
    return add_stem_cuts(blank_lid(), fixture.scope, "lid");
  }();
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->holes.empty());
  // The table is empty, so reading its keys would fail; success shows that a false condition skips
  // the feature before its keys are read.
  StemFixture skipped("[{ stem_cuts = {}, when = false }]");
  auto unchanged = add_stem_cuts(blank_lid(), skipped.scope, "lid");
  ASSERT_TRUE(unchanged) << unchanged.error().message;
  EXPECT_TRUE(unchanged->holes.empty());
  StemFixture two(std::string("[") + kStem + ", { stem_cuts = { chimney = 30, height = 60, inner_face = 94, side = 0 } }]");
  auto lid = add_stem_cuts(blank_lid(), two.scope, "lid");
  ASSERT_TRUE(lid) << lid.error().message;
  // Each feature adds four holes in the order of the list: 0 to 3 come from the first and 4 to 7
  // from the second.
  ASSERT_EQ(lid->holes.size(), 8u);
  auto first = pumpkin_stem_layout(two.scope, two.definition.parts.find("lid")->features[0]);
  auto second = pumpkin_stem_layout(two.scope, two.definition.parts.find("lid")->features[1]);
  EXPECT_EQ(lid->holes[0], first->inner_slot.outline);
  EXPECT_EQ(lid->holes[4], second->inner_slot.outline);
  // A feature that does apply must have all its keys, and the message names the one left out.
  StemFixture broken("[{ stem_cuts = { chimney = 40, height = 60, side = 1 } }]");
  EXPECT_EQ(add_stem_cuts(blank_lid(), broken.scope, "lid").error().message, "stem_cuts has no inner_face");
}

}  // namespace
}  // namespace kolvo::product
