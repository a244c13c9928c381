#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "product/build/patterns/fretwork_outline.h"
#include "product/build/patterns/fretwork_style.h"
#include "product/build/patterns/fretwork_tracers.h"
#include "product/build/patterns/tests/pattern_test_support.h"

namespace kolvo::product {
namespace {

using geometry::Polygon;
using geometry::Rect;

const FretworkField kField{0, 0, 200, 120, 3, 6, 3.05, true};

TEST(FretworkStyleName, MatchesWholeNamesIgnoringAsciiCase) {
  EXPECT_EQ(fretwork_style_from_name("Circuit"), fretwork_style::kCircuit);
  EXPECT_EQ(fretwork_style_from_name("SUNBURST"), fretwork_style::kSunburst);
  EXPECT_EQ(fretwork_style_from_name("eight_Stars"), fretwork_style::kEightStars);
  EXPECT_EQ(fretwork_style_from_name("striped_blocks"), fretwork_style::kStripedBlocks);
  for (const char* other : {"rect", "", "circuit ", "sunburstsunburst", "eight stars", "hex"}) {
    EXPECT_FALSE(fretwork_style_from_name(other).has_value()) << other;
  }
}

TEST(Sunburst, WorkedFieldGivesHubAndTwelveRays) {
  // R = 0.35 × 114 = 39.9; n = min(floor(39.9π / 10.2), 16) = 12; hub 39.9 cos(π/24) − 3.
  auto shapes = trace_sunburst(kField);
  ASSERT_TRUE(shapes) << shapes.error().message;
  ASSERT_EQ(shapes->size(), 1u + 12u);
  const Polygon& hub = (*shapes)[0];
  const double radius = 39.9 * std::cos(std::numbers::pi / 24) - 3;
  EXPECT_NEAR(radius, 36.5586, 1e-4);
  EXPECT_NEAR(hub.bounds().max_x - hub.bounds().min_x, 2 * radius, 1e-9);
  EXPECT_NEAR(hub.signed_area(), std::numbers::pi * radius * radius / 2, 1e-6);
  EXPECT_TRUE(testing_support::all_inside(*shapes, Rect{3, 3, 197, 117}));
  // The first ray's lower side is horizontal and ends on the right edge.
  EXPECT_NEAR((*shapes)[1].bounds().max_x, 197, 1e-9);
  EXPECT_NEAR((*shapes)[12].bounds().min_x, 3, 1e-9);
}

TEST(Sunburst, SmallFieldsAndTheRayCap) {
  // 100 × 60, web 3, minHole 3: R 18.9, 8 rays, hub about 15.54.
  auto eight = trace_sunburst(FretworkField{0, 0, 100, 60, 3, 3, 0, false});
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->size(), 1u + 8u);
  auto huge = trace_sunburst(FretworkField{0, 0, 5000, 3000, 3, 3, 0, false});
  ASSERT_TRUE(huge);
  EXPECT_LE(huge->size(), 1u + 16u);
  for (const FretworkField& tiny : {FretworkField{0, 0, 6, 100, 3, 3, 0, false},
                                    FretworkField{0, 0, 30, 20, 3, 6, 0, false}}) {
    auto none = trace_sunburst(tiny);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
  }
}

TEST(Skyline, WorkedFieldGivesSevenSteppedTowers) {
  auto towers = trace_skyline(kField);
  ASSERT_TRUE(towers) << towers.error().message;
  ASSERT_EQ(towers->size(), 7u);
  const double tw = 176.0 / 7;
  EXPECT_NEAR(tw, 25.1429, 1e-4);
  EXPECT_NEAR(tw / 6, 4.1905, 1e-4);
  for (std::size_t i = 0; i < 7; ++i) {
    const Rect& b = (*towers)[i].bounds();
    EXPECT_NEAR(b.min_x, 3 + i * (tw + 3), 1e-9);
    EXPECT_NEAR(b.max_x - b.min_x, tw, 1e-9);
    EXPECT_NEAR(b.min_y, 3, 1e-9);
  }
  EXPECT_NEAR((*towers)[3].bounds().max_y - 3, 114, 1e-9);
  EXPECT_NEAR((*towers)[0].bounds().max_y - 3, 57, 1e-9);
  EXPECT_NEAR((*towers)[6].bounds().max_y - 3, 57, 1e-9);
  EXPECT_GT((*towers)[3].size(), 8u);  // stepped and rounded
}

TEST(Skyline, CountsAreMadeOdd) {
  // W 120 gives a pitch of 13.33 and (3 + 114) / 16.33 = 7.16: 7 towers; W 100
  // gives 6.1 → 6 → 5.
  auto five = trace_skyline(FretworkField{0, 0, 100, 60, 3, 3, 0, false});
  ASSERT_TRUE(five);
  EXPECT_EQ(five->size(), 5u);
  auto one = trace_skyline(FretworkField{0, 0, 20, 60, 3, 6, 0, false});
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_NEAR((*one)[0].bounds().max_y, 57, 1e-9);
  auto none = trace_skyline(FretworkField{0, 0, 200, 14, 3, 6, 0, false});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(Chevrons, WorkedFieldGivesFiveBands) {
  auto bands = trace_chevrons(kField);
  ASSERT_TRUE(bands) << bands.error().message;
  ASSERT_EQ(bands->size(), 5u);
  EXPECT_NEAR(7.2 / 0.8660254037844387, 8.3138, 1e-4);
  EXPECT_NEAR((3 + 7.2) / 0.8660254037844387, 11.7779, 1e-4);
  EXPECT_LE((*bands)[0].bounds().max_y, 117);  // the apex, rounded
  EXPECT_GT((*bands)[0].bounds().max_y, 116);
  for (const Polygon& band : *bands) EXPECT_GE(band.bounds().min_y, 3 - 1e-9);
  auto narrow = trace_chevrons(FretworkField{0, 0, 17, 500, 3, 6, 0, false});
  ASSERT_TRUE(narrow);
  EXPECT_TRUE(narrow->empty());
}

TEST(FretworkStyles, BuiltStylesAreRepeatableInsideAndCleanable) {
  const FretworkField fields[] = {
      kField,
      {0, 0, 60, 300, 3, 6, 3.05, false},
      {10, -5, 260, 75, 4, 5, 2.55, true},
      {0, 0, 150, 150, 3, 6, 3.05, true},
      {0, 0, 6, 6, 3, 6, 3.05, true},
  };
  for (FretworkStyle style : {fretwork_style::kSunburst, fretwork_style::kSkyline, fretwork_style::kChevrons}) {
    for (const FretworkField& f : fields) {
      SCOPED_TRACE(::testing::Message() << "style " << int(style) << " field " << f.x1 - f.x0 << " × " << f.y1 - f.y0);
      auto first = trace_fretwork(style, f);
      auto second = trace_fretwork(style, f);
      ASSERT_TRUE(first && second);
      EXPECT_EQ(*first, *second);
      EXPECT_TRUE(testing_support::all_inside(*first, Rect{f.x0, f.y0, f.x1, f.y1}));
      auto cleaned = fretwork_pattern(style, f.x0, f.y0, f.x1, f.y1, f.web, f.min_hole, f.corner, f.clip);
      ASSERT_TRUE(cleaned) << cleaned.error().message;
      // Long outlines: chords of 0.1 mm stray under 5e-4 inside arcs of r >= 2.5.
      EXPECT_TRUE(testing_support::keep_apart(*cleaned, {}, f.web - 0.002, 0.1));
    }
  }
}

TEST(FretworkStyles, StylesNotYetInTheProgramSayNotBuilt) {
  auto starfield = trace_fretwork(fretwork_style::kStarfield, kField);
  ASSERT_FALSE(starfield);
  EXPECT_EQ(starfield.error().code, "not_built");
}

}  // namespace
}  // namespace kolvo::product
