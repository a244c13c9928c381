/*
 * Checks the fretwork tracers, which turn a field, given by its bounds, web, least hole, corner
 * and clip flag, into candidate openings. Tests on worked fields compare counts, bounds and areas
 * with figures derived by hand, while a parameterised sweep runs every style code over six fields
 * with clipping off and on. The sweep also traces again on a second thread and passes the style
 * through the full cleaning. Random styles start from fixed states, so exact equality between runs
 * is a fair demand. Small helpers look up a piece by its bounds or replay the circuit passes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <numbers>
#include <thread>

#include "product/builders/patterns/fretwork_cells.h"
#include "product/builders/patterns/fretwork_outline.h"
#include "product/builders/patterns/fretwork_random.h"
#include "product/builders/patterns/fretwork_style.h"
#include "product/builders/patterns/fretwork_tracers.h"
#include "product/builders/patterns/pattern_numbers.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace fretwork_styles_test {

using geometry::Polygon;
using geometry::Rect;

// Bounds 200 × 120, web 3, least hole 6, corner 3.05, clipped. Taking the web off each side leaves
// the inner rectangle from (3, 3) to (197, 117), 194 × 114. The worked figures in the tests below
// rest on these values, so a change here changes nearly all of them.
const FretworkField kField{0, 0, 200, 120, 3, 6, 3.05, true};

TEST(FretworkStyleName, MatchesWholeNamesIgnoringAsciiCase) {
  EXPECT_EQ(fretwork_style_from_name("Circuit"), fretwork_style::kCircuit);
  EXPECT_EQ(fretwork_style_from_name("SUNBURST"), fretwork_style::kSunburst);
  EXPECT_EQ(fretwork_style_from_name("eight_Stars"), fretwork_style::kEightStars);
  EXPECT_EQ(fretwork_style_from_name("striped_blocks"), fretwork_style::kStripedBlocks);
  // Near misses: a trailing space and a doubled name would pass if only a prefix were compared,
  // and a space must not stand in for the underscore.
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
  // Twelve rays share a half turn, so each spans π/12. A chord across one of them comes nearest
  // the centre at 39.9 cos(π/24) = 39.56, and the web of 3 comes off that.
  const double radius = 39.9 * std::cos(std::numbers::pi / 24) - 3;
  EXPECT_NEAR(radius, 36.5586, 1e-4);
  EXPECT_NEAR(hub.bounds().max_x - hub.bounds().min_x, 2 * radius, 1e-9);
  // The hub is a half disc, hence the division by 2.
  EXPECT_NEAR(hub.signed_area(), std::numbers::pi * radius * radius / 2, 1e-6);
  EXPECT_TRUE(testing_support::all_inside(*shapes, Rect{3, 3, 197, 117}));
  // The first ray's lower side is horizontal and ends on the right edge.
  EXPECT_NEAR((*shapes)[1].bounds().max_x, 197, 1e-9);
  // The hub comes first and the rays follow from right to left, so the last one ends on the left
  // edge.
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
  // A width of 6 is used up by the two web margins. The second field still has 24 × 14 inside, but
  // R is then only 0.35 × 14 = 4.9, less than the least hole.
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
  // Seven towers need six webs between them: 194 − 6 × 3 = 176 is left to share.
  const double tw = 176.0 / 7;
  EXPECT_NEAR(tw, 25.1429, 1e-4);
  EXPECT_NEAR(tw / 6, 4.1905, 1e-4);
  for (std::size_t i = 0; i < 7; ++i) {
    const Rect& b = (*towers)[i].bounds();
    EXPECT_NEAR(b.min_x, 3 + i * (tw + 3), 1e-9);
    EXPECT_NEAR(b.max_x - b.min_x, tw, 1e-9);
    EXPECT_NEAR(b.min_y, 3, 1e-9);
  }
  // The middle tower takes the full inner height of 114 and the outer two half of it, 57.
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
  // A single tower is its own middle tower, so it reaches the full inner height, 60 − 3 = 57.
  EXPECT_NEAR((*one)[0].bounds().max_y, 57, 1e-9);
  auto none = trace_skyline(FretworkField{0, 0, 200, 14, 3, 6, 0, false});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(Chevrons, WorkedFieldGivesFiveBands) {
  auto bands = trace_chevrons(kField);
  ASSERT_TRUE(bands) << bands.error().message;
  ASSERT_EQ(bands->size(), 5u);
  // A band 7.2 thick that slopes at 30° measures 7.2 / cos 30° = 8.31 along the vertical. With the
  // web added, bands repeat every 10.2 / cos 30° = 11.78.
  EXPECT_NEAR(7.2 / 0.8660254037844387, 8.3138, 1e-4);
  EXPECT_NEAR((3 + 7.2) / 0.8660254037844387, 11.7779, 1e-4);
  EXPECT_LE((*bands)[0].bounds().max_y, 117);  // the apex, rounded
  EXPECT_GT((*bands)[0].bounds().max_y, 116);
  for (const Polygon& band : *bands) EXPECT_GE(band.bounds().min_y, 3 - 1e-9);
  auto narrow = trace_chevrons(FretworkField{0, 0, 17, 500, 3, 6, 0, false});
  ASSERT_TRUE(narrow);
  EXPECT_TRUE(narrow->empty());
}

// Every candidate a sound ring: finite vertices, counter-clockwise, inside the field.
::testing::AssertionResult sound_candidates(const std::vector<Polygon>& shapes, const Rect& field) {
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    for (const geometry::Point& p : shapes[i].vertices()) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        return ::testing::AssertionFailure() << "shape " << i << " is not finite";
      }
    }
    // Written as a negated test so that a NaN area fails too; area <= 0 would let it pass.
    if (!(shapes[i].signed_area() > 0)) {
      return ::testing::AssertionFailure() << "shape " << i << " has area " << shapes[i].signed_area();
    }
  }
  return testing_support::all_inside(shapes, field);
}

// One instance per style code, so the styles' sweeps run side by side.
class FretworkStyleSweep : public ::testing::TestWithParam<int> {};

TEST_P(FretworkStyleSweep, RepeatableSoundAndCleanable) {
  const auto style = static_cast<FretworkStyle>(GetParam());
  const FretworkField fields[] = {
      kField,
      {0, 0, 45, 300, 3, 6, 3.05, false},     // narrow
      {10, -5, 390, 55, 4, 5, 2.55, false},   // wide, off the origin
      {-75, -75, 75, 75, 3, 6, 3.05, false},  // square
      {0, 0, 6, 6, 3, 6, 3.05, false},        // twice the web
      {0, 0, 600, 400, 3, 6, 3.05, false},    // a large panel face
  };
  {
    for (FretworkField f : fields) {
      for (bool clip : {false, true}) {
        f.clip = clip;
        SCOPED_TRACE(::testing::Message() << "style " << int(style) << " field " << f.x1 - f.x0 << " × "
                                          << f.y1 - f.y0 << (clip ? " clip" : ""));
        auto first = trace_fretwork(style, f);
        ASSERT_TRUE(first) << first.error().message;
        EXPECT_TRUE(sound_candidates(*first, Rect{f.x0, f.y0, f.x1, f.y1}));
        // Of the listed fields only the 6 × 6 one gets here. Without clipping the three styles
        // named place whole shapes against the field itself and not the inner rectangle, so they
        // may still find room in it.
        if (f.x1 - f.x0 <= 2 * f.web) {
          const bool whole_field = !clip && (style == fretwork_style::kHarlequin ||
                                             style == fretwork_style::kEightStars ||
                                             style == fretwork_style::kDecoFans);
          if (!whole_field) {
            EXPECT_TRUE(first->empty());
          }
        }
        if (f.x1 - f.x0 > 500) continue;  // repeatability and cleaning are shown on the smaller fields
        // The Result needs a value before the thread can assign to it. The thread runs while the
        // main one traces the same field, so state shared between calls could show as a
        // difference; join has to come before on_thread is read.
        Result<std::vector<Polygon>> on_thread = std::vector<Polygon>{};
        std::thread other([&] { on_thread = trace_fretwork(style, f); });
        auto second = trace_fretwork(style, f);
        other.join();
        ASSERT_TRUE(second && on_thread);
        EXPECT_EQ(*first, *second);
        EXPECT_EQ(*first, *on_thread);
        // The same field now goes through tracing and cleaning in one call, so each style's real
        // candidates test the cleaning too.
        auto cleaned = fretwork_pattern(style, f.x0, f.y0, f.x1, f.y1, f.web, f.min_hole, f.corner, f.clip);
        ASSERT_TRUE(cleaned) << cleaned.error().message;
        EXPECT_TRUE(sound_candidates(*cleaned, Rect{f.x0, f.y0, f.x1, f.y1}));
        // Arcs flattened to within 5e-4 of the true curve. Clipped runs hold the
        // most shapes; the check is costly, so it runs on those.
        if (clip) {
          EXPECT_TRUE(testing_support::keep_apart(*cleaned, {}, f.web - 0.002, 0));
        }
      }
    }
  }
}

// Range leaves out its end, hence the + 1. The sweep relies on the style codes running without
// gaps from 0 to kLast.
INSTANTIATE_TEST_SUITE_P(AllStyles, FretworkStyleSweep, ::testing::Range(0, int{fretwork_style::kLast} + 1));

// Exact bounds, to rounding.
::testing::AssertionResult has_piece_with_bounds(const std::vector<Polygon>& shapes, const Rect& want,
                                                 double tolerance = 1e-6) {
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

// Counts the pieces whose boxes lie wholly inside the given box; the 1e-9 forgives rounding for
// pieces that touch its edge.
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

// Takes the field by value, so the shared kField stays as it is. Corner 0 gives sharp shapes whose
// bounds can be worked out exactly.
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
  ASSERT_EQ(dots->size(), 5u * 14u + 4u * 13u);
  std::size_t at = 0;
  double last_y = 1e9;
  for (int row = 0; row < 9; ++row) {
    const std::size_t count = row % 2 == 0 ? 14 : 13;
    // Rows run from the smallest dots at the top to the largest at the bottom, in eight equal
    // steps of radius. Row 4 is half way: 3.05 + 2.4857 / 2 = 4.293.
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
  // The two centre heights add up to the field height of 120, so the rows sit evenly about y = 60.
  EXPECT_NEAR(midpoint(top.min_y, top.max_y) + midpoint(bottom.min_y, bottom.max_y), 120, 1e-9);
  EXPECT_NEAR(bottom.max_x - bottom.min_x, 2 * big, 1e-9);
}

TEST(Halftone, OneColumnOneRowAndFieldsTooSmall) {
  // W 20, web 3, minHole 6: c 0, one dot a row; H 20 leaves one row of radius R.
  auto one = trace_halftone(FretworkField{0, 0, 20, 20, 3, 6, 0, false});
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  // One dot takes all the room between the margins: R = (20 − 2 × 3) / 2 = 7.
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
  const Case cases[] = {{kField, 20}, {{-50, 10, 950, 1010, 2, 3, 0, false}, 500}};
  for (const Case& c : cases) {
    auto stars = trace_starfield(c.field);
    ASSERT_TRUE(stars) << stars.error().message;
    EXPECT_GE(stars->size(), c.at_least);
    EXPECT_LE(stars->size(), 4000u);
    const FretworkField& f = c.field;
    EXPECT_TRUE(testing_support::all_inside(*stars, Rect{f.x0, f.y0, f.x1, f.y1}));
    // Stars keep the larger of web and least hole between them, so kField asks for a gap of 6 and
    // not 3.
    const double gap = std::max(f.web, f.min_hole);
    for (std::size_t i = 0; i < stars->size(); ++i) {
      const Rect& a = (*stars)[i].bounds();
      for (std::size_t j = i + 1; j < stars->size(); ++j) {
        const Rect& b = (*stars)[j].bounds();
        // Each star is treated as a circle about the centre of its box, with half the box width as
        // radius. This compares every pair, about 8 million at the 4000 cap.
        const double apart = std::hypot(midpoint(a.min_x, a.max_x) - midpoint(b.min_x, b.max_x),
                                        midpoint(a.min_y, a.max_y) - midpoint(b.min_y, b.max_y));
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
  // A ring top is a piece that ends at height y and whose box is centred on x = 100, so pieces of
  // neighbouring scales at the same height do not count.
  auto top_at = [&](double y) {
    for (const Polygon& p : *pieces) {
      if (std::fabs(p.bounds().max_y - y) < 1e-6 && std::fabs(midpoint(p.bounds().min_x, p.bounds().max_x) - 100) < 1e-6)
        return true;
    }
    return false;
  };
  // Each ring is 6.15 wide with a web of 3 after it, so tops rise by 9.15. The bottom margin of 3
  // shifts them all up.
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
  // Stripes are 7.2 wide and repeat every 10.2. A block is three repeats, 30.6, and a stripe stops
  // a web short of it at 27.6. The block to the right therefore starts at 86.2 + 30.6 = 116.8 and
  // the one below at 46.2 − 30.6 = 15.6, both with their stripes turned.
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(has_piece_with_bounds(*stripes, Rect{86.2, 46.2 + 10.2 * k, 113.8, 53.4 + 10.2 * k}));
    EXPECT_TRUE(has_piece_with_bounds(*stripes, Rect{116.8 + 10.2 * k, 46.2, 124 + 10.2 * k, 73.8}));
    EXPECT_TRUE(has_piece_with_bounds(*stripes, Rect{86.2 + 10.2 * k, 15.6, 93.4 + 10.2 * k, 43.2}));
  }
  EXPECT_TRUE(testing_support::all_inside(*stripes, Rect{3, 3, 197, 117}));
  auto kept_whole = trace_striped_blocks(with_corner(kField, 3.05, false));
  ASSERT_TRUE(kept_whole);
  // Without clipping, stripes that would be cut at the edge are left out, so fewer remain.
  EXPECT_LT(kept_whole->size(), stripes->size());
  auto none = trace_striped_blocks(FretworkField{0, 0, 6, 100, 3, 6, 0, true});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(EightStars, WorkedFieldSizesTheStarsToThreeColumns) {
  // s 3.05, g 31.8333, e 2, R 40.5427, pitch 59.4573, one row, diamonds 15.9146.
  const double r = (200 - 2 * 3 / std::numbers::sqrt2) / (2 * std::numbers::sqrt2 + 2);
  const double p = (3 + 2 * r) / std::numbers::sqrt2;
  const double d = p - r - 3;
  EXPECT_NEAR(r, 40.5427, 1e-4);
  EXPECT_NEAR(p, 59.4573, 1e-4);
  EXPECT_NEAR(d, 15.9146, 1e-4);
  auto sharp = trace_eight_stars(with_corner(kField, 0, true));
  ASSERT_TRUE(sharp) << sharp.error().message;
  // The middle site holds a diamond, not a star. The left star's right tip is at 100 − p + r =
  // 81.085 and the diamond starts at 100 − d = 84.085, one web further on.
  EXPECT_TRUE(has_piece_with_bounds(*sharp, Rect{100 - d, 60 - d, 100 + d, 60 + d}));
  // The left star about (100 − p, 60) is cut at the inner edge x = 3 and keeps
  // well over 30 % of its area.
  EXPECT_TRUE(has_piece_with_bounds(*sharp, Rect{3, 60 - r, 100 - p + r, 60 + r}));
  EXPECT_TRUE(testing_support::all_inside(*sharp, Rect{3, 3, 197, 117}));
  auto rounded = trace_eight_stars(kField);
  ASSERT_TRUE(rounded);
  EXPECT_EQ(rounded->size(), sharp->size());

  // Too narrow for one column at the least radius: one star of radius W / 2,
  // whole in the field, its sixteen corners sharp with corner 0.
  auto single = trace_eight_stars(FretworkField{0, 0, 60, 100, 3, 6, 0, false});
  ASSERT_TRUE(single);
  ASSERT_EQ(single->size(), 1u);
  // Eight tips and eight notches. Its box meets the field's edges at 0 and 60, since this style
  // measures whole shapes against the field and not against the web margin.
  EXPECT_EQ((*single)[0].size(), 16u);
  EXPECT_TRUE(has_piece_with_bounds(*single, Rect{0, 20, 60, 80}, 1e-9));
}

TEST(Shippo, StarsAndPetalsKeepTheWebBetweenThem) {
  // R 25 (W / 8). The star of the site (100, 60) is bounded by its diagonal
  // neighbours' circles grown to 26.5: its tips lie 25 − √(26.5² − 25²) out.
  auto shapes = trace_shippo(kField);
  ASSERT_TRUE(shapes) << shapes.error().message;
  // A point t to the right of the site is (25 − t, 25) away from the neighbour at (125, 85).
  // Setting that distance to 26.5 gives t = 25 − √77.25 = 16.21.
  const double tip = 25 - std::sqrt(26.5 * 26.5 - 25.0 * 25.0);
  EXPECT_TRUE(has_piece_with_bounds(*shapes, Rect{100 - tip, 60 - tip, 100 + tip, 60 + tip}));
  // The petal towards (125, 85): the lens of two circles of 23.5 whose centres are 25√2 apart.
  const double rr = 23.5, dd = 25 * std::numbers::sqrt2;
  // The usual area of the overlap of two equal circles, about 247 here. The petal is found by its
  // centre, midway between (100, 60) and (125, 85).
  const double lens = 2 * rr * rr * std::acos(dd / (2 * rr)) - dd / 2 * std::sqrt(4 * rr * rr - dd * dd);
  bool found = false;
  for (const Polygon& s : *shapes) {
    const Rect& b = s.bounds();
    if (std::fabs(midpoint(b.min_x, b.max_x) - 112.5) < 1e-6 && std::fabs(midpoint(b.min_y, b.max_y) - 72.5) < 1e-6) {
      EXPECT_NEAR(s.signed_area(), lens, 1e-6);
      found = true;
    }
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(testing_support::all_inside(*shapes, Rect{3, 3, 197, 117}));
  EXPECT_TRUE(testing_support::keep_apart(*shapes, {}, 3 - 1e-6, 0));
  auto whole_only = trace_shippo(with_corner(kField, 3.05, false));
  ASSERT_TRUE(whole_only);
  EXPECT_LT(whole_only->size(), shapes->size());
}

TEST(DecoFans, WorkedFieldFanHasItsHubBandAndNineBlades) {
  // r 49.25, ρ1 12.85, ρ2 19, ρ3 22, ρ4 47.75, 9 blades, 2 rows; the first fan
  // stands on (49.25, 10.75).
  auto shapes = trace_deco_fans(kField);
  ASSERT_TRUE(shapes) << shapes.error().message;
  const double xc = 49.25, yc = 10.75;
  const double a2 = std::sqrt(19 * 19 - 1.5 * 1.5);  // the band's ends stand web / 2 above the centre line
  EXPECT_TRUE(has_piece_with_bounds(*shapes, Rect{xc - a2, yc + 1.5, xc + a2, yc + 19}));
  // One band and nine blades. The box starts web / 2 above the centre line and stops at ρ4, so
  // pieces of other fans stay out of the count.
  EXPECT_EQ(count_within(*shapes, Rect{xc - 47.75, yc + 1.5, xc + 47.75, yc + 47.75}), 1u + 9u);
  // Long and short blades alternate: the tallest blade (straight up, v = 4)
  // reaches ρ4, its neighbours only ρ5 = 42.6.
  std::size_t long_tops = 0, short_tops = 0;
  for (const Polygon& s : *shapes) {
    const Rect& b = s.bounds();
    // Drops pieces that stick out to the sides of this fan or lie below it. Pieces higher up pass
    // this test and are left out by the heights compared next.
    if (b.min_x < xc - 47.75 - 1e-9 || b.max_x > xc + 47.75 + 1e-9 || b.min_y < yc) continue;
    if (std::fabs(b.max_y - (yc + 47.75)) < 1e-6) ++long_tops;
    // The lower limit of 30 keeps out the band, whose top is at 19. Outer short blades lean over
    // and may end lower, so only the two beside the middle one are required.
    if (b.max_y < yc + 42.6 + 1e-6 && b.max_y > yc + 30) ++short_tops;
  }
  EXPECT_EQ(long_tops, 1u);
  EXPECT_GE(short_tops, 2u);
  EXPECT_TRUE(testing_support::all_inside(*shapes, Rect{3, 3, 197, 117}));
}

TEST(SlattedCubes, SlatsOfOneRhombusAreAWebApart) {
  // Clipping is off because a cut slat could lose its four corners or its full length, and the
  // comparisons below need whole ones.
  auto slats = trace_slatted_cubes(with_corner(kField, 3.05, false));
  ASSERT_TRUE(slats) << slats.error().message;
  ASSERT_GE(slats->size(), 3u);
  EXPECT_TRUE(testing_support::all_inside(*slats, Rect{3, 3, 197, 117}));
  std::size_t checked = 0;
  for (std::size_t i = 0; i + 2 < slats->size() && checked < 5; ++i) {
    const Polygon& a = (*slats)[i];
    const Polygon& b = (*slats)[i + 1];
    const Polygon& c = (*slats)[i + 2];
    if (a.size() != 4 || b.size() != 4 || c.size() != 4) continue;
    const geometry::Point ea = a.vertices()[1] - a.vertices()[0];
    const geometry::Point eb = b.vertices()[1] - b.vertices()[0];
    // Slats of one rhombus have equal first edges. When these differ the window has run into
    // another rhombus, so it moves on by one shape.
    if (std::fabs(ea.x - eb.x) > 1e-9 || std::fabs(ea.y - eb.y) > 1e-9) continue;
    const double apart =
        reference::distance(testing_support::to_boost(a), testing_support::to_boost(b));
    EXPECT_NEAR(apart, 3, 1e-6) << "slats " << i << ", " << i + 1;
    EXPECT_NEAR(std::fabs(a.signed_area()), std::fabs(c.signed_area()), 1e-6);
    ++checked;
    // Together with the loop's own step this jumps a whole rhombus of three slats, so no slat is
    // measured in two groups.
    i += 2;
  }
  // Without this the test would pass even if no group had matched.
  EXPECT_EQ(checked, 5u);
  // Every whole slat keeps the web to every other one, inside and across rhombi.
  EXPECT_TRUE(testing_support::keep_apart(*slats, {}, 3 - 1e-6));
  auto cut = trace_slatted_cubes(kField);
  ASSERT_TRUE(cut);
  EXPECT_GT(cut->size(), slats->size());
}

TEST(PebblesAndNetwork, CellsAreAWebApartWithinTheInnerRectangle) {
  // Pebbles: pitch 200 / 7; network: side 200 / 4.5, 7 rows of 8 nodes, at
  // most two triangles per node of the six cell rows and seven columns.
  EXPECT_NEAR(200.0 / 7, 28.5714, 1e-4);
  EXPECT_NEAR(200.0 / 4.5 * std::sqrt(3.0) / 2, 38.4900, 1e-4);
  auto pebbles = trace_pebbles(kField);
  ASSERT_TRUE(pebbles) << pebbles.error().message;
  EXPECT_GT(pebbles->size(), 15u);
  // The limit of 4.5 is the web margin of 3 plus half a web: pebbles stop that much further in
  // than the other styles.
  EXPECT_TRUE(testing_support::all_inside(*pebbles, Rect{4.5 - 1e-6, 4.5 - 1e-6, 195.5 + 1e-6, 115.5 + 1e-6}));
  EXPECT_TRUE(testing_support::keep_apart(*pebbles, {}, 3 - 1e-6, 0));
  auto network = trace_network(kField);
  ASSERT_TRUE(network) << network.error().message;
  EXPECT_GT(network->size(), 20u);
  // Two triangles for each of the 6 × 7 cells give at most 84; triangles that vanish under the web
  // or the discs lower the count.
  EXPECT_LE(network->size(), 2u * 6u * 7u);
  EXPECT_TRUE(testing_support::all_inside(*network, Rect{3, 3, 197, 117}));
  EXPECT_TRUE(testing_support::keep_apart(*network, {}, 3 - 1e-6, 0));
  for (auto trace : {trace_pebbles, trace_network}) {
    auto none = trace(FretworkField{0, 0, 6, 100, 3, 6, 3.05, false});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
  }
}

TEST(Circuit, WorkedGridAndItsOrientation) {
  // tw 7.015, pad radius 5.612, margin 8.612, pitch 7.112: 26 steps along x, 8 lanes.
  auto grid = circuit_grid(kField);
  ASSERT_TRUE(grid.has_value());
  // A track is 1.15 × 6.1 = 7.015 wide, and the margin is a pad radius of 5.612 plus the web.
  // Between margins the long side has 182.776, which holds 25 whole pitches and so 26 steps.
  EXPECT_EQ(grid->steps, 26);
  // Lanes lie two pitches apart. The short side has 102.776, and 8 lanes take 14 pitches, 99.568.
  // Half of the 3.208 left over is the lane offset of 1.604; the step offset of 2.488 comes about
  // in the same way.
  EXPECT_EQ(grid->lanes, 8);
  EXPECT_TRUE(grid->transposed);
  EXPECT_NEAR(grid->pitch, 7.112, 1e-12);
  EXPECT_NEAR(grid->lane_offset, 1.604, 1e-9);
  EXPECT_NEAR(grid->step_offset, 2.488, 1e-9);
  EXPECT_NEAR(grid->origin.x, 8.612, 1e-12);
  ASSERT_EQ(grid->occupancy.size(), 8u);
  EXPECT_EQ(grid->occupancy[0].size(), 26u);

  auto tall = circuit_grid(FretworkField{0, 0, 120, 200, 3, 6, 3.05, false});
  ASSERT_TRUE(tall.has_value());
  // Steps follow the longer side. Here that is y, so the grid is not transposed but has the same
  // 26 steps.
  EXPECT_FALSE(tall->transposed);
  EXPECT_EQ(tall->steps, 26);
  // Two steps only (long side 14 / 7.112): no grid, no shapes.
  const FretworkField two_steps{0, 0, 17.224 + 14, 17.224 + 14, 3, 6, 3.05, false};
  EXPECT_FALSE(circuit_grid(two_steps).has_value());
  auto none = trace_circuit(two_steps);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// The passes replayed from their parts: the result matches only with exactly
// 8 × nodes random starts in the second pass.
std::vector<Polygon> replay_circuit(const FretworkField& f, std::int64_t random_starts) {
  CircuitGrid grid = *circuit_grid(f);
  FretworkRandom random(kCircuitState);
  const double tw = 1.15 * std::max(2 * f.corner, f.min_hole), pr = tw * 1.6 * 0.5;
  auto first_pads = scatter_grid_pads(grid, random, 0.04, tw);
  EXPECT_TRUE(first_pads);
  std::vector<Polygon> out = first_pads ? std::move(*first_pads) : std::vector<Polygon>{};
  auto trace = [&](std::int32_t lane, std::int32_t step) {
    auto drawn = circuit_trace(grid, lane, step, random, tw, pr);
    EXPECT_TRUE(drawn);
    if (drawn && *drawn) out.push_back(std::move(**drawn));
  };
  for (std::int64_t n = 0; n < random_starts; ++n) {
    // The lane is drawn in a statement of its own because C++ does not fix the order in which
    // arguments are evaluated; with both draws inside the call, lane and step could swap.
    const std::int32_t lane = random.below(grid.lanes);
    trace(lane, random.below(grid.steps));
  }
  // Tries every cell once, lane by lane, to fill what the random starts left open. A start that is
  // refused adds no shape but may still use draws.
  for (std::int32_t lane = 0; lane < grid.lanes; ++lane) {
    for (std::int32_t step = 0; step < grid.steps; ++step) trace(lane, step);
  }
  auto pads = scatter_grid_pads(grid, random, 0.6, tw);
  EXPECT_TRUE(pads);
  if (pads) {
    for (Polygon& pad : *pads) out.push_back(std::move(pad));
  }
  return out;
}

TEST(Circuit, SecondPassTriesEightStartsPerNode) {
  auto traced = trace_circuit(kField);
  ASSERT_TRUE(traced) << traced.error().message;
  EXPECT_EQ(8 * 8 * 26, 1664);
  EXPECT_EQ(*traced, replay_circuit(kField, 1664));
  // One start fewer must give a different result; otherwise the match above would not prove the
  // count of 8 × 8 lanes × 26 steps.
  EXPECT_NE(*traced, replay_circuit(kField, 1663));
  EXPECT_TRUE(testing_support::all_inside(*traced, Rect{3, 3, 197, 117}));
}

TEST(FretworkStyles, AllStylesInTheProgram) {
  // Needs only a successful trace from each style; the sweep above judges the shapes themselves.
  for (FretworkStyle style = 0; style <= fretwork_style::kLast; ++style) {
    auto traced = trace_fretwork(style, kField);
    ASSERT_TRUE(traced) << int(style) << ": " << traced.error().message;
  }
  auto refused = trace_fretwork(15, kField);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "no fretwork style 15");
}

}  // namespace
}  // namespace kolvo::product
