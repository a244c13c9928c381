/*
 * Checks the style names, the single tracers and the dispatch by code, mostly on one 200 × 120
 * field whose expected counts and sizes are worked out by hand. Shapes are judged mainly by their
 * bounding boxes: by index where the order of the list is part of the expectation, and by search
 * where it is not. Each test asserts that a tracer succeeded before it reads the list, because a
 * field too small is a success with an empty list and not an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <numbers>

#include "product/build/patterns/fretwork_outline.h"
#include "product/build/patterns/fretwork_style.h"
#include "product/build/patterns/fretwork_tracers.h"
#include "product/build/patterns/pattern_numbers.h"
#include "product/build/patterns/tests/pattern_test_support.h"

namespace kolvo::product {
namespace {

using geometry::Polygon;
using geometry::Rect;

// The corners (0, 0) and (200, 120), web 3, minimum hole 6, corner radius 3.05, and clipping on.
// Taking the web off each side leaves the inner rectangle 3..197 by 3..117, 194 × 114, which most
// numbers below start from.
const FretworkField kField{0, 0, 200, 120, 3, 6, 3.05, true};

TEST(FretworkStyleName, MatchesWholeNamesIgnoringAsciiCase) {
  EXPECT_EQ(fretwork_style_from_name("Circuit"), fretwork_style::kCircuit);
  EXPECT_EQ(fretwork_style_from_name("SUNBURST"), fretwork_style::kSunburst);
  EXPECT_EQ(fretwork_style_from_name("eight_Stars"), fretwork_style::kEightStars);
  EXPECT_EQ(fretwork_style_from_name("striped_blocks"), fretwork_style::kStripedBlocks);
  // The doubled name has 16 characters and fails on length alone. "circuit " differs in length
  // from its style, and "eight stars" has the right length but a space where the underscore
  // belongs.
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
  // The half-disc's area is met to 1e-6, so the round side has to be a true arc; a hub of a few
  // dozen straight chords would fall short by far more.
  EXPECT_NEAR(hub.signed_area(), std::numbers::pi * radius * radius / 2, 1e-6);
  EXPECT_TRUE(testing_support::all_inside(*shapes, Rect{3, 3, 197, 117}));
  // The first ray's lower side is horizontal and ends on the right edge.
  EXPECT_NEAR((*shapes)[1].bounds().max_x, 197, 1e-9);
  // The rays follow the hub in the list and run from right to left, so the twelfth ends on the
  // left edge.
  EXPECT_NEAR((*shapes)[12].bounds().min_x, 3, 1e-9);
}

// For minHole 3 the divisor is 3 + 3.6 = 6.6 instead of 10.2, and 18.9π / 6.6 = 8.996 rounds down
// to 8.
TEST(Sunburst, SmallFieldsAndTheRayCap) {
  // 100 × 60, web 3, minHole 3: R 18.9, 8 rays, hub about 15.54.
  auto eight = trace_sunburst(FretworkField{0, 0, 100, 60, 3, 3, 0, false});
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->size(), 1u + 8u);
  auto huge = trace_sunburst(FretworkField{0, 0, 5000, 3000, 3, 3, 0, false});
  ASSERT_TRUE(huge);
  EXPECT_LE(huge->size(), 1u + 16u);
  // The first field is only two webs wide, so no inner width is left. The second has an inner
  // height of 14 and R = 4.9, for which the ray formula gives 1, below the least count of 3.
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
  // Seven towers share the inner width of 194 less six webs of 3. Each one therefore starts tw + 3
  // further right, and all stand on the inner bottom edge at 3.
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
  // The inner width of 14 holds a single tower, which is the middle one and so takes the full
  // height, up to 60 − 3 = 57.
  auto one = trace_skyline(FretworkField{0, 0, 20, 60, 3, 6, 0, false});
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_NEAR((*one)[0].bounds().max_y, 57, 1e-9);
  // The inner height is 8, so a half-height outer tower would be 4, less than the minimum hole of
  // 6.
  auto none = trace_skyline(FretworkField{0, 0, 200, 14, 3, 6, 0, false});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(Chevrons, WorkedFieldGivesFiveBands) {
  auto bands = trace_chevrons(kField);
  ASSERT_TRUE(bands) << bands.error().message;
  ASSERT_EQ(bands->size(), 5u);
  // A 30° slope stretches vertical measures by 1 / cos 30°: a band 7.2 thick is 8.31 high, and
  // with the web between them bands repeat every 11.78.
  EXPECT_NEAR(7.2 / 0.8660254037844387, 8.3138, 1e-4);
  EXPECT_NEAR((3 + 7.2) / 0.8660254037844387, 11.7779, 1e-4);
  // Rounding the apex lowers it, so the top stays under the inner edge at 117 but by less than 1.
  EXPECT_LE((*bands)[0].bounds().max_y, 117);  // the apex, rounded
  EXPECT_GT((*bands)[0].bounds().max_y, 116);
  for (const Polygon& band : *bands) EXPECT_GE(band.bounds().min_y, 3 - 1e-9);
  // The field is 500 high but only 11 wide inside the webs, so the width alone rules the bands
  // out.
  auto narrow = trace_chevrons(FretworkField{0, 0, 17, 500, 3, 6, 0, false});
  ASSERT_TRUE(narrow);
  EXPECT_TRUE(narrow->empty());
}

// Exact bounds, to rounding.
::testing::AssertionResult has_piece_with_bounds(const std::vector<Polygon>& shapes, const Rect& want,
                                                 double tolerance = 1e-6) {
  // The order of the pieces does not matter and one match is enough. The result carries the wanted
  // bounds, so a failed expectation prints them.
  for (const Polygon& s : shapes) {
    const Rect& b = s.bounds();
    if (std::fabs(b.min_x - want.min_x) <= tolerance && std::fabs(b.min_y - want.min_y) <= tolerance &&
        std::fabs(b.max_x - want.max_x) <= tolerance && std::fabs(b.max_y - want.max_y) <= tolerance) {
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << "no piece with bounds " << want.min_x << ", " << want.min_y << " … "
                                       << want.max_x << ", " << want.max_y;
}

std::size_t count_within(const std::vector<Polygon>& shapes, const Rect& box) {
  std::size_t n = 0;
  for (const Polygon& s : shapes) {
    const Rect& b = s.bounds();
    if (b.min_x >= box.min_x - 1e-9 && b.min_y >= box.min_y - 1e-9 && b.max_x <= box.max_x + 1e-9 &&
        b.max_y <= box.max_y + 1e-9) {
      ++n;
    }
  }
  return n;
}

// Takes the field by value, so the shared kField stays as it is.
FretworkField with_corner(FretworkField f, double corner, bool clip) {
  f.corner = corner;
  f.clip = clip;
  return f;
}

TEST(Halftone, WorkedFieldGivesNineRowsOfFourteenAndThirteenDots) {
  auto dots = trace_halftone(kField);
  ASSERT_TRUE(dots) << dots.error().message;
  // r0 3.05, c 13, R = (200 − 45) / 28, row gaps floor(102.93 / 12.19) = 8.
  const double big = 155.0 / 28;
  EXPECT_NEAR(big, 5.5357, 1e-4);
  // The inner height of 114 less one largest dot is 102.93, which holds 8 gaps and so 9 rows: five
  // of 14 dots and four of 13, 122 in all.
  ASSERT_EQ(dots->size(), 5u * 14u + 4u * 13u);
  std::size_t at = 0;
  double last_y = 1e9;
  for (int row = 0; row < 9; ++row) {
    const std::size_t count = row % 2 == 0 ? 14 : 13;
    // Rows are listed from the top down, and the radius grows evenly from 3.05 in the first to
    // 5.5357 in the last; row 4 has about 4.29.
    const double radius = 3.05 + (big - 3.05) * row / 8.0;
    const Rect& first = (*dots)[at].bounds();
    EXPECT_NEAR(first.max_x - first.min_x, 2 * radius, 1e-9) << "row " << row;
    EXPECT_LT(first.min_y, last_y);
    last_y = first.min_y;
    for (std::size_t i = at; i < at + count; ++i) EXPECT_NEAR((*dots)[i].bounds().min_y, first.min_y, 1e-9);
    at += count;
  }
  // Rows are centred: the bottom row of the largest dots reaches the web margin.
  EXPECT_NEAR((*dots)[dots->size() - 14].bounds().min_x, 3, 1e-9);
  EXPECT_NEAR(dots->back().bounds().max_x, 197, 1e-9);
  const Rect& top = (*dots)[0].bounds();
  const Rect& bottom = dots->back().bounds();
  // The centres of the first and last rows add up to the field's height, so the rows lie evenly
  // about y = 60.
  EXPECT_NEAR(midpoint(top.min_y, top.max_y) + midpoint(bottom.min_y, bottom.max_y), 120, 1e-9);
  EXPECT_NEAR(bottom.max_x - bottom.min_x, 2 * big, 1e-9);
}

TEST(Halftone, OneColumnOneRowAndFieldsTooSmall) {
  // W 20, web 3, minHole 6: c 0, one dot a row; H 20 leaves one row of radius R.
  auto one = trace_halftone(FretworkField{0, 0, 20, 20, 3, 6, 0, false});
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_NEAR((*one)[0].bounds().max_x - (*one)[0].bounds().min_x, 2 * 7.0, 1e-9);
  auto column = trace_halftone(FretworkField{0, 0, 20, 100, 3, 6, 0, false});
  ASSERT_TRUE(column);
  for (const Polygon& dot : *column) EXPECT_NEAR(midpoint(dot.bounds().min_x, dot.bounds().max_x), 10, 1e-9);
  for (const FretworkField& tiny : {FretworkField{0, 0, 8, 100, 3, 6, 0, false},
                                    FretworkField{0, 0, 100, 10, 3, 6, 0, false}}) {
    auto none = trace_halftone(tiny);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
  }
}

TEST(Starfield, StarsKeepTheGapAndStayInTheField) {
  struct Case {
    FretworkField field;
    std::size_t at_least;
  };
  // The second field starts at a negative x and is 1000 × 1000, so it also shows that the stars
  // follow the field's origin.
  const Case cases[] = {{kField, 20}, {{-50, 10, 950, 1010, 2, 3, 0, false}, 500}};
  for (const Case& c : cases) {
    auto stars = trace_starfield(c.field);
    ASSERT_TRUE(stars) << stars.error().message;
    EXPECT_GE(stars->size(), c.at_least);
    EXPECT_LE(stars->size(), 4000u);
    const FretworkField& f = c.field;
    EXPECT_TRUE(testing_support::all_inside(*stars, Rect{f.x0, f.y0, f.x1, f.y1}));
    // The gap is the larger of the web and the minimum hole: 6 for the first case and 3 for the
    // second. Half a star's box width serves as its radius.
    const double gap = std::max(f.web, f.min_hole);
    for (std::size_t i = 0; i < stars->size(); ++i) {
      const Rect& a = (*stars)[i].bounds();
      for (std::size_t j = i + 1; j < stars->size(); ++j) {
        const Rect& b = (*stars)[j].bounds();
        const double apart = std::hypot(midpoint(a.min_x, a.max_x) - midpoint(b.min_x, b.max_x),
                                        midpoint(a.min_y, a.max_y) - midpoint(b.min_y, b.max_y));
        // An assertion that stops at the first bad pair; 4000 stars make about 8 million pairs,
        // and each could otherwise report a failure.
        ASSERT_GE(apart + 1e-9, (a.max_x - a.min_x) / 2 + (b.max_x - b.min_x) / 2 + gap) << i << " " << j;
      }
    }
  }
  // Narrower than the smallest star (1.1 × minHole): every draw misses.
  auto none = trace_starfield(FretworkField{5, 5, 11.5, 200, 3, 6, 0, false});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(Waves, WorkedFieldRingsOfTheScaleOnTheBottomEdge) {
  // m 6.15, R 100, K 10: the scale centred on (100, 0) shows rings whose tops
  // are at 9.15 (k 0) up to 91.5 (k 9), and no eleventh ring at 100.65.
  auto pieces = trace_waves(kField);
  ASSERT_TRUE(pieces) << pieces.error().message;
  EXPECT_TRUE(testing_support::all_inside(*pieces, Rect{3, 3, 197, 117}));
  // Asks for a piece whose top is at y and whose box is centred on x = 100, the middle of the
  // scale under test. Pieces of neighbouring scales with the same top do not count.
  auto top_at = [&](double y) {
    for (const Polygon& p : *pieces) {
      if (std::fabs(p.bounds().max_y - y) < 1e-6 && std::fabs(midpoint(p.bounds().min_x, p.bounds().max_x) - 100) < 1e-6)
        return true;
    }
    return false;
  };
  // Rings repeat every 6.15 + 3 = 9.15.
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(top_at(3 + k * 9.15 + 6.15)) << "ring " << k;
  EXPECT_FALSE(top_at(3 + 10 * 9.15 + 6.15));
  // A scale lower down hides the ring pieces near it: the scale at (0, 50) is
  // cut by the bottom-row circle about (0, −50) grown by web / 2.
  auto fine = trace_waves(FretworkField{0, 0, 100, 60, 3, 3, 0, false});
  ASSERT_TRUE(fine);
  EXPECT_FALSE(fine->empty());
  for (const FretworkField& thin : {FretworkField{0, 0, 6, 100, 3, 3, 0, false}, FretworkField{0, 0, 100, 6, 3, 3, 0, false}}) {
    auto none = trace_waves(thin);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
  }
}

TEST(Harlequin, DiamondsAreWholeInTheFieldOrCutToTheInnerRectangle) {
  // a 25, b 37.5, shrink 1 − 1.5 / (25 · 3/√13) ≈ 0.92789.
  const double shrink = 1 - 1.5 / (25 * 0.8320502943378437);
  EXPECT_NEAR(shrink, 0.92789, 1e-5);
  const double ha = 25 * shrink, hb = 37.5 * shrink;
  auto whole = trace_harlequin(with_corner(kField, 0, false));
  ASSERT_TRUE(whole) << whole.error().message;
  ASSERT_EQ(whole->size(), 3u);  // centres (50, 60), (100, 60), (150, 60) fit; the rest cross the field's edge
  EXPECT_TRUE(has_piece_with_bounds(*whole, Rect{100 - ha, 60 - hb, 100 + ha, 60 + hb}));
  auto cut = trace_harlequin(with_corner(kField, 0, true));
  ASSERT_TRUE(cut);
  EXPECT_GT(cut->size(), 10u);
  EXPECT_TRUE(testing_support::all_inside(*cut, Rect{3, 3, 197, 117}));
  // The diamond about (125, 97.5) reaches 132.3 and is cut at the inner top 117.
  EXPECT_TRUE(has_piece_with_bounds(*cut, Rect{125 - ha, 97.5 - hb, 125 + ha, 117}, 1e-6) ||
              has_piece_with_bounds(*cut, Rect{125 - ha, 97.5 - hb, 125 + ha, 117}, 1e-3));
}

TEST(StripedBlocks, CentreBlockIsHorizontalAndItsNeighboursVertical) {
  // sw 7.2, sp 10.2, B 30.6, stripes 27.6 long; block (0, 0) from (86.2, 46.2).
  auto stripes = trace_striped_blocks(kField);
  ASSERT_TRUE(stripes) << stripes.error().message;
  // Blocks repeat every 30.6. From the centre block at (86.2, 46.2) the right neighbour therefore
  // starts at x = 116.8 and the lower one at y = 15.6, and both have their stripes turned upright.
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(has_piece_with_bounds(*stripes, Rect{86.2, 46.2 + 10.2 * k, 113.8, 53.4 + 10.2 * k}));
    EXPECT_TRUE(has_piece_with_bounds(*stripes, Rect{116.8 + 10.2 * k, 46.2, 124 + 10.2 * k, 73.8}));
    EXPECT_TRUE(has_piece_with_bounds(*stripes, Rect{86.2 + 10.2 * k, 15.6, 93.4 + 10.2 * k, 43.2}));
  }
  EXPECT_TRUE(testing_support::all_inside(*stripes, Rect{3, 3, 197, 117}));
  // Only the clip flag differs from kField. Without clipping, a stripe that crosses the edge is
  // dropped instead of cut, so fewer remain.
  auto kept_whole = trace_striped_blocks(with_corner(kField, 3.05, false));
  ASSERT_TRUE(kept_whole);
  EXPECT_LT(kept_whole->size(), stripes->size());
  auto none = trace_striped_blocks(FretworkField{0, 0, 6, 100, 3, 6, 0, true});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(FretworkStyles, AllStylesInTheProgram) {
  for (FretworkStyle style = 0; style <= fretwork_style::kLast; ++style) {
    auto traced = trace_fretwork(style, kField);
    ASSERT_TRUE(traced) << int(style) << ": " << traced.error().message;
  }
  // The style table has 15 names with codes 0 to 14, so 15 is the first code outside it.
  auto refused = trace_fretwork(15, kField);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "no fretwork style 15");
}

}  // namespace
}  // namespace kolvo::product
