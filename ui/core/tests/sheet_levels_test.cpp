#include "ui/core/sheet_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kolvo::ui {
namespace sheet_levels_test {

TEST(SheetLevels, LevelsArePowersOfTwoOfTheZoom) {
  struct Case {
    double zoom;
    std::int32_t level;
  };
  const Case cases[] = {{1.0, 0}, {3, 1}, {0.3, -2}, {2, 1}, {0.5, -1}, {40, 5}, {0.02, -6},
                        {0, 0},   {-4, 0}, {INFINITY, 0}, {NAN, 0}};
  for (const Case& c : cases) EXPECT_EQ(detail_level(c.zoom), c.level) << c.zoom;
  EXPECT_EQ(level_tolerance(0), 0.1);
  EXPECT_EQ(level_tolerance(3), 0.0125);
  EXPECT_EQ(level_tolerance(-1), 0.2);
  EXPECT_EQ(level_tolerance(4), 0.00625);
}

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

TEST(SheetLevels, LevelsToPrepareSkipCachedAndPending) {
  SheetLevelCache cache = new_sheet_level_cache();
  cache.insert_or_assign(3, {});
  std::set<std::int32_t> pending{4};
  EXPECT_EQ(levels_to_prepare({3, 4, 2}, cache, pending), (std::vector<std::int32_t>{2}));
  EXPECT_EQ(pending, (std::set<std::int32_t>{2, 4}));
  EXPECT_TRUE(levels_to_prepare({3, 4, 2}, cache, pending).empty());
}

}  // namespace sheet_levels_test
}  // namespace kolvo::ui
