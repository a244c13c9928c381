/*
 * Checks how paths are prepared for drawing at a given zoom. The zoom gives a whole detail level,
 * the level gives a tolerance and a smallest stroke, and flatten_sheet_paths uses these to turn
 * each path into polylines and a box. Simplifying and the replacement of tiny shapes are tested
 * alone first and then through flattening. The last test covers the bookkeeping that keeps a level
 * from being prepared twice.
 */
#include "ui/core/sheet_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace kolvo::ui {
namespace sheet_levels_test {

// The level is the base-2 logarithm of the zoom rounded down, not toward zero: 0.3 gives -1.74 and
// so -2. A zoom that is zero, negative or not finite gives level 0.
TEST(SheetLevels, LevelsArePowersOfTwoOfTheZoom) {
  struct Case {
    double zoom;
    std::int32_t level;
  };
  const Case cases[] = {{1.0, 0}, {3, 1}, {0.3, -2}, {2, 1}, {0.5, -1}, {40, 5}, {0.02, -6},
                        {0, 0},   {-4, 0}, {INFINITY, 0}, {NAN, 0}};
  for (const Case& c : cases) EXPECT_EQ(detail_level(c.zoom), c.level) << c.zoom;
  // The tolerance is 0.1 divided by two to the level. Exact comparison works because a power of
  // two changes only the exponent of a double, so 0.1 / 8 and 0.0125 are the same value.
  EXPECT_EQ(level_tolerance(0), 0.1);
  EXPECT_EQ(level_tolerance(3), 0.0125);
  EXPECT_EQ(level_tolerance(-1), 0.2);
  EXPECT_EQ(level_tolerance(4), 0.00625);
}

// Polylines stay in the path's own coordinates, while the box is min x, min y, max x, max y with
// the offset added and the tolerance around it: 0 + 100 - 0.1 = 99.9 and 10 + 100 + 0.1 = 110.1.
TEST(SheetLevels, FlatteningKeepsOwnCoordinatesAndBoxesTheOffset) {
  EXPECT_TRUE(flatten_sheet_paths({}, 0).polylines.empty());
  DrawnPath line;
  line.d = "M0 0 L10 0";
  line.dx = 100;
  line.dy = 50;
  DrawnPath broken = line;
  broken.d = "M0 0 C1 1 2 2 3 3";
  DrawnPath lone = line;
  lone.d = "M5 5";
  const FlattenedSheet flat = flatten_sheet_paths({line, broken, lone}, 0);
  ASSERT_EQ(flat.polylines.size(), 3u);
  ASSERT_EQ(flat.boxes.size(), 3u);
  EXPECT_EQ(flat.polylines[0], (std::vector<PathPolyline>{{0, 0, 10, 0}}));
  const std::array<double, 4> want{99.9, 49.9, 110.1, 50.1};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(flat.boxes[0][i], want[i], 1e-12);
  constexpr double kLargest = std::numeric_limits<double>::max();
  // A path without polylines keeps its place in both lists, so index i still means input path i.
  // Its box is inside out, with the minimum above the maximum, and so contains no point.
  for (std::size_t i : {1u, 2u}) {
    EXPECT_TRUE(flat.polylines[i].empty());
    EXPECT_EQ(flat.boxes[i][0], kLargest + 100 - 0.1);
    EXPECT_EQ(flat.boxes[i][2], -kLargest + 100 + 0.1);
    EXPECT_GT(flat.boxes[i][0], flat.boxes[i][2]);
  }
  // A finer level cuts an arc into more chords.
  DrawnPath arc;
  arc.d = "M0 0 A50 50 0 0 1 100 0";
  EXPECT_GT(flatten_sheet_paths({arc}, 4).polylines[0][0].size(), flatten_sheet_paths({arc}, 0).polylines[0][0].size());
}

// Distance is measured to the chord as a segment, not as an endless line: the spike at (5, 0) lies
// on the line through (0, 0) and (1, 0) but 4 beyond its end, so it stays. An odd last number is
// dropped.
TEST(SheetLevels, SimplifyingDropsOnlyPointsWithinTheTolerance) {
  struct Case {
    const char* what;
    PathPolyline line;
    PathPolyline want;
  };
  const double nan = std::nan("");
  const std::vector<Case> cases{
      {"a straight run", {0, 0, 1, 0.01, 2, -0.01, 3, 0}, {0, 0, 3, 0}},
      {"a corner kept", {0, 0, 1, 0, 2, 0, 2, 1, 2, 2}, {0, 0, 2, 0, 2, 2}},
      {"a point just beyond the tolerance", {0, 0, 1, 0.11, 2, 0}, {0, 0, 1, 0.11, 2, 0}},
      {"a closed square keeps its corners and its end", {0, 0, 1, 0, 2, 0, 2, 2, 0, 2, 0, 0}, {0, 0, 2, 0, 2, 2, 0, 2, 0, 0}},
      {"a spike back along the chord", {0, 0, 5, 0, 1, 0}, {0, 0, 5, 0, 1, 0}},
      {"two points and an odd number", {0, 0, 1, 1, 7}, {0, 0, 1, 1}},
      {"a point that is not a number stays", {0, 0, 1, nan, 2, 0, 3, 0}, {0, 0, 1, nan, 3, 0}},
  };
  for (const Case& c : cases) {
    const PathPolyline got = simplified_polyline(c.line, 0.1);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      // NaN never equals itself, so a plain comparison would fail even where the result is right.
      if (std::isnan(c.want[i])) {
        EXPECT_TRUE(std::isnan(got[i])) << c.what;
      } else {
        EXPECT_EQ(got[i], c.want[i]) << c.what << " at " << i;
      }
    }
  }
  // A fine arc, cut far finer than the level needs, stays within the level's
  // tolerance of the true circle with far fewer points.
  DrawnPath arc;
  // Half a circle of radius 100 is written as 2000 short lines. A chord of length c strays c * c /
  // 800 from this circle, so a tolerance of 0.1 allows chords of about 8.9, far longer than the
  // 0.157 used here.
  std::string d = "M100 0";
  for (int k = 1; k <= 2000; ++k) {
    const double a = k * std::numbers::pi / 2000;
    d += " L" + std::to_string(100 * std::cos(a)) + " " + std::to_string(100 * std::sin(a));
  }
  arc.d = d;
  const PathPolyline flat = flatten_sheet_paths({arc}, 0).polylines.at(0).at(0);
  // The size counts numbers, two to a point, so the limit is 200 points.
  EXPECT_LT(flat.size(), 2u * 200);
  for (std::size_t i = 0; i + 3 < flat.size(); i += 2) {
    // The chord's middle lies within the tolerance of the circle.
    const double mx = (flat[i] + flat[i + 2]) / 2, my = (flat[i + 1] + flat[i + 3]) / 2;
    // The small allowance covers the six decimals that std::to_string writes.
    EXPECT_LT(100 - std::hypot(mx, my), level_tolerance(0) + 1e-6);
  }
}

// A polyline is replaced when both sides of its box are below the size; a side of exactly 2 keeps
// it. The first case has a box of 1.5 by 0.4, so its dash runs from x 0 to 1.5 at y 0.2. A single
// segment is already as simple as a dash and stays.
TEST(SheetLevels, SpecksStandForPolylinesUnderTheSmallestStroke) {
  struct Case {
    const char* what;
    PathPolyline line;
    std::vector<PathPolyline> want;
  };
  const double nan = std::nan("");
  const std::vector<Case> cases{
      {"a wide speck is a dash across its middle", {0, 0, 1.5, 0.4, 0.5, 0.2}, {{0, 0.2, 1.5, 0.2}}},
      {"a tall speck is a dash down its middle", {1, 1, 1.2, 2.8, 1.4, 1}, {{1.2, 1, 1.2, 2.8}}},
      {"a square speck is a plus", {0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, {{0, 0.5, 1, 0.5}, {0.5, 0, 0.5, 1}}},
      {"a point repeated is a dot", {3, 3, 3, 3, 3, 3}, {{3, 3, 3, 3}, {3, 3, 3, 3}}},
      {"a side as long as the size stays", {0, 0, 2, 0.5, 1, 1}, {{0, 0, 2, 0.5, 1, 1}}},
      {"a long thin line stays", {0, 0, 5, 0.01, 10, 0}, {{0, 0, 5, 0.01, 10, 0}}},
      {"one segment stays", {0, 0, 1, 1}, {{0, 0, 1, 1}}},
      {"an odd last number goes", {0, 0, 1, 1, 7}, {{0, 0, 1, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(speck_polylines(c.line, 2.0), c.want) << c.what;
  const std::vector<PathPolyline> broken = speck_polylines({0, 0, 1, nan, 1, 1}, 2.0);
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0].size(), 6u);
  EXPECT_TRUE(std::isnan(broken[0][3]));
}

TEST(SheetLevels, StrokedLettersBecomeSpecksOnlyWhereTheyAreTiny) {
  // A letter "E" 1 mm wide and 1.5 mm tall: at level −2 (0.25 to 0.5 px a
  // millimetre) it is under a pixel, at level 2 it spans 4 to 6 pixels.
  DrawnPath letter;
  letter.d = "M1 0 L0 0 L0 1.5 L1 1.5 M0 0.75 L0.8 0.75";
  letter.dx = 10;
  DrawnPath filled = letter;
  filled.filled = true;
  // The smallest stroke is 1 divided by two to the level. At level -2 the letter's 1 by 1.5 box is
  // below 4 both ways and its outer line becomes a plus; at level 2 both sides exceed 0.25.
  EXPECT_DOUBLE_EQ(level_smallest_stroke(-2), 4.0);
  EXPECT_DOUBLE_EQ(level_smallest_stroke(2), 0.25);
  const FlattenedSheet coarse = flatten_sheet_paths({letter, filled}, -2);
  EXPECT_EQ(coarse.polylines[0], (std::vector<PathPolyline>{{0, 0.75, 1, 0.75}, {0.5, 0, 0.5, 1.5}, {0, 0.75, 0.8, 0.75}}));
  // A fill keeps its outline: a dash would fill nothing.
  EXPECT_EQ(coarse.polylines[1], (std::vector<PathPolyline>{{1, 0, 0, 0, 0, 1.5, 1, 1.5}, {0, 0.75, 0.8, 0.75}}));
  // The box is still the letter's own.
  EXPECT_EQ(coarse.boxes[0], coarse.boxes[1]);
  EXPECT_NEAR(coarse.boxes[0][0], 10 - level_tolerance(-2), 1e-12);
  EXPECT_NEAR(coarse.boxes[0][3], 1.5 + level_tolerance(-2), 1e-12);
  const FlattenedSheet fine = flatten_sheet_paths({letter}, 2);
  EXPECT_EQ(fine.polylines[0], (std::vector<PathPolyline>{{1, 0, 0, 0, 0, 1.5, 1, 1.5}, {0, 0.75, 0.8, 0.75}}));
}

TEST(SheetLevels, LevelsToPrepareSkipCachedAndPending) {
  SheetLevelCache cache = new_sheet_level_cache();
  cache.insert_or_assign(3, {});
  std::set<std::int32_t> pending{4};
  // The call adds what it returns to the caller's pending set, so asking again for the same levels
  // gives nothing.
  EXPECT_EQ(levels_to_prepare({3, 4, 2}, cache, pending), (std::vector<std::int32_t>{2}));
  EXPECT_EQ(pending, (std::set<std::int32_t>{2, 4}));
  EXPECT_TRUE(levels_to_prepare({3, 4, 2}, cache, pending).empty());
}

}  // namespace sheet_levels_test
}  // namespace kolvo::ui
