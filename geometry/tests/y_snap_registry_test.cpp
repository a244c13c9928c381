#include "geometry/y_snap_registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <set>

namespace kolvo::geometry {
namespace y_snap_registry_test {

TEST(YSnapRegistry, SnapsWithinTheToleranceAndPrefersTheValueBelow) {
  YSnapRegistry r;
  EXPECT_EQ(r.snap(7, 1.0), (Point{7, 1.0}));
  EXPECT_EQ(r.snap(8, 1.0 + 5e-10).y, 1.0);
  EXPECT_EQ(r.snap(9, 1.0 + 1.5e-9).y, 1.0 + 1.5e-9);  // registered: too far from 1.0
  EXPECT_EQ(r.snap(3, 1.0 + 0.8e-9), (Point{3, 1.0}));  // below wins though above is nearer
  EXPECT_EQ(r.values().size(), 2u);

  YSnapRegistry up;
  (void)up.snap(0, 2.0);
  EXPECT_EQ(up.snap(0, 2.0 - 5e-10).y, 2.0);
  // exactly one tolerance away is not taken
  EXPECT_EQ(up.snap(0, 2.0 + 1e-9 * 4).y, 2.0 + 4e-9);
}

// Against the rule read plainly off a list of the registered heights: the
// nearest at or below within the tolerance, else the nearest above, else
// the height itself, registered. Heights on a step of 0.4e-9 about a few
// hundred levels, each met many times in a random order, so that a height
// is met again both after one above it was registered (its answer then
// changes) and after it was registered itself.
TEST(YSnapRegistry, HeightsMetAgainGetTheRulesAnswer) {
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<int> level(-300, 300), step(-3, 3);
  YSnapRegistry r;
  std::set<double> registered;
  for (int k = 0; k < 40000 && !::testing::Test::HasFailure(); ++k) {
    const double y = level(rng) * 0.37 + step(rng) * 0.4e-9;
    double want = y;
    const auto above = registered.upper_bound(y);
    if (above != registered.begin() && y - *std::prev(above) < 1e-9) {
      want = *std::prev(above);
    } else if (above != registered.end() && *above - y < 1e-9) {
      want = *above;
    } else {
      registered.insert(y);
    }
    ASSERT_EQ(r.snap(1, y).y, want) << "height " << y << " at step " << k;
  }
  EXPECT_EQ(r.values().size(), registered.size());
}

TEST(YSnapRegistry, SignedZeroAndNaN) {
  YSnapRegistry r;
  (void)r.snap(0, 0.0);
  Point p = r.snap(0, -0.0);
  EXPECT_EQ(p.y, 0.0);
  EXPECT_FALSE(std::signbit(p.y));
  Point n = r.snap(5, std::nan(""));
  EXPECT_TRUE(std::isnan(n.y));
  EXPECT_EQ(n.x, 5);
  EXPECT_EQ(r.values().size(), 2u);  // the NaN was registered
  EXPECT_TRUE(std::isnan(r.snap(6, std::nan("")).y));
  EXPECT_EQ(r.values().size(), 2u);
  EXPECT_TRUE(total_less(-0.0, 0.0));
  EXPECT_TRUE(total_less(INFINITY, std::nan("")));
}

TEST(YSnapRegistry, DoublesTheTableAndStillFindsEveryValue) {
  YSnapRegistry r;
  for (int i = 0; i < 32; ++i) (void)r.snap(0, i * 1.0);
  EXPECT_EQ(r.capacity(), 64u);
  (void)r.snap(0, 0.5);  // 33rd cell
  EXPECT_EQ(r.capacity(), 128u);
  for (int i = 0; i < 32; ++i) {
    (void)r.snap(0, 1000.0);  // break the last-result shortcut
    EXPECT_EQ(r.snap(0, i * 1.0 + 3e-10).y, i * 1.0) << i;
  }
  for (int i = 0; i < 2000; ++i) (void)r.snap(0, i * 0.37);
  EXPECT_EQ(r.snap(0, 0.37 * 1234 - 2e-10).y, 0.37 * 1234);
}

// Heights 2^32 cells apart share the low bits of their cells' keys: each must
// still find only its own cell's values, before and after the table grows.
TEST(YSnapRegistry, CellsWithTheSameLowKeyBitsStayApart) {
  YSnapRegistry r;
  const double step = 4294967296.0 * YSnapRegistry::kCellWidth;  // 2^32 cells
  for (int k = 0; k < 40; ++k) EXPECT_EQ(r.snap(0, 1.0 + k * step).y, 1.0 + k * step) << k;
  EXPECT_EQ(r.capacity(), 128u);
  for (int k = 0; k < 40; ++k) {
    const double y = 1.0 + k * step;
    (void)r.snap(0, -5.0);  // break the last-result shortcut
    EXPECT_EQ(r.snap(0, y + 3e-10).y, y) << k;
    EXPECT_EQ(r.snap(0, y - 3e-10).y, y) << k;
    EXPECT_EQ(r.snap(0, y + 1.5e-9).y, y + 1.5e-9) << k;  // out of reach: registered
  }
  EXPECT_EQ(r.values().size(), 81u);
}

}  // namespace y_snap_registry_test
}  // namespace kolvo::geometry
