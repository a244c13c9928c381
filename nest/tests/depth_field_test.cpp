#include "nest/search/depth_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nest/search/placement_tests.h"

namespace kolvo::nest {
namespace depth_field_test {

struct Shape {
  const char* what;
  Ring ring;
  bool thick = true;  // more than a cell's diagonal deep somewhere
};

// A square, an L (a concave corner, where the distance has a ridge), a thin
// sliver (fewer cells across than the grid asks for along it) and a
// clockwise triangle.
const Shape kShapes[] = {
    {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
    {"L", {{0, 0}, {30, 0}, {30, 8}, {8, 8}, {8, 20}, {0, 20}}},
    {"sliver", {{0, 0}, {400, 0}, {400, 3}, {0, 3}}, false},
    {"clockwise triangle", {{0, 0}, {5, 12}, {13, -2}}},
};

double signed_distance(double x, double y, const Ring& ring, const EdgeBands& bands) {
  const double d = distance_to_ring(x, y, ring);
  return point_in_bands(x, y, bands) ? d : -d;
}

TEST(DepthField, ReadingsStayWithinTheErrorAndProveOnlyWhatIsTrue) {
  for (const Shape& shape : kShapes) {
    const DepthField field = DepthField::build(shape.ring, 8, 48);
    const EdgeBands bands = EdgeBands::build(shape.ring);
    const Bounds b = ring_bounds(shape.ring);
    ASSERT_GT(field.error, 0) << shape.what;
    // Points over the bounds and well past them, off the samples' lattice.
    const double reach = 0.5 * std::fmax(b.max_x - b.min_x, b.max_y - b.min_y);
    int inside_proven = 0, outside_proven = 0;
    for (int i = 0; i <= 97; ++i) {
      for (int j = 0; j <= 89; ++j) {
        const double x = b.min_x - reach + (b.max_x - b.min_x + 2 * reach) * i / 97.0;
        const double y = b.min_y - reach + (b.max_y - b.min_y + 2 * reach) * j / 89.0;
        const double truth = signed_distance(x, y, shape.ring, bands);
        const double r = field.at(x, y);
        if (r > field.error) {
          ++inside_proven;
          EXPECT_GE(truth, r - field.error - 1e-9) << shape.what << " at " << x << ", " << y;
        } else if (r < -field.error) {
          ++outside_proven;
          EXPECT_LE(truth, r + field.error + 1e-9) << shape.what << " at " << x << ", " << y;
        }
        // On the grid the reading is close to the truth wherever it is taken.
        const double grid_x = field.min_x + static_cast<double>(field.columns - 1) * field.cell;
        const double grid_y = field.min_y + static_cast<double>(field.rows - 1) * field.cell;
        if (x >= field.min_x && x < grid_x && y >= field.min_y && y < grid_y) {
          EXPECT_LE(std::fabs(r - truth), field.error) << shape.what << " at " << x << ", " << y;
        }
      }
    }
    // The field proves something both ways, or it is of no use.
    if (shape.thick) {
      EXPECT_GT(inside_proven, 0) << shape.what;
    }
    EXPECT_GT(outside_proven, 0) << shape.what;
  }
}

TEST(DepthField, CellsFollowTheShorterSideWithinTheCap) {
  const DepthField square = DepthField::build(kShapes[0].ring, 8, 48);
  EXPECT_DOUBLE_EQ(square.cell, 10.0 / 8);
  // The sliver would need 1067 cells along at 8 across; the cap sets them.
  const DepthField sliver = DepthField::build(kShapes[2].ring, 8, 48);
  EXPECT_DOUBLE_EQ(sliver.cell, 400.0 / 48);
  // Samples reach a cell beyond the bounds on every side.
  EXPECT_LE(sliver.min_x, -sliver.cell);
  EXPECT_GE(sliver.min_x + static_cast<double>(sliver.columns - 1) * sliver.cell, 400 + sliver.cell);
  EXPECT_EQ(sliver.depth.size(), sliver.columns * sliver.rows);
}

// What a step's bound rests on: inside its cell a reading changes along x or
// y by its slope times the step, and anywhere on the grid by at most the
// field's steepest slope times the step.
TEST(DepthField, SlopesForetellTheReadingsAlongTheAxes) {
  for (const Shape& shape : kShapes) {
    const DepthField field = DepthField::build(shape.ring, 8, 48);
    const Bounds b = ring_bounds(shape.ring);
    // The distance moves by at most the distance moved; the samples' rounding aside.
    EXPECT_GT(field.steepest, 0.5) << shape.what;
    EXPECT_LE(field.steepest, 1 + 1e-5) << shape.what;
    int in_grid = 0;
    for (int i = 0; i <= 41; ++i) {
      for (int j = 0; j <= 37; ++j) {
        const double x = b.min_x - 2 * field.cell + (b.max_x - b.min_x + 4 * field.cell) * i / 41.0;
        const double y = b.min_y - 2 * field.cell + (b.max_y - b.min_y + 4 * field.cell) * j / 37.0;
        const DepthField::Slope sl = field.slope_at(x, y);
        ASSERT_EQ(sl.value, field.at(x, y)) << shape.what << " at " << x << ", " << y;
        if (!sl.in_grid) continue;
        ++in_grid;
        const double along[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        const double slope[4] = {sl.along_x, -sl.along_x, sl.along_y, -sl.along_y};
        for (std::size_t e = 0; e < 4; ++e) {
          for (double share : {0.3, 0.99}) {
            const double step = share * sl.to_side[e];
            const double r = field.at(x + along[e][0] * step, y + along[e][1] * step);
            EXPECT_NEAR(r, sl.value + step * slope[e], 1e-9)
                << shape.what << " at " << x << ", " << y << " towards " << e << " by " << step;
          }
          // Across cells, as far as the grid goes.
          for (double cells : {0.4, 1.7, 3.2}) {
            const double step = std::fmin(cells * field.cell, 0.999 * sl.to_edge[e]);
            const double r = field.at(x + along[e][0] * step, y + along[e][1] * step);
            EXPECT_LE(std::fabs(r - sl.value), field.steepest * step + 1e-9)
                << shape.what << " at " << x << ", " << y << " towards " << e << " by " << step;
          }
        }
      }
    }
    EXPECT_GT(in_grid, 500) << shape.what;
  }
  // A field that reads 0 everywhere has no slope.
  EXPECT_EQ(DepthField::build(Ring{{0, 0}, {5, 0}}, 8, 48).steepest, 0);
}

TEST(DepthField, AFlatRingProvesNothing) {
  for (const Ring& ring : {Ring{}, Ring{{0, 0}, {5, 0}}, Ring{{0, 0}, {5, 0}, {9, 0}}}) {
    const DepthField field = DepthField::build(ring, 8, 48);
    EXPECT_EQ(field.error, std::numeric_limits<double>::infinity());
    for (const Point& p : {Point{0, 0}, Point{3, 0}, Point{-100, 7}}) {
      const double r = field.at(p.x, p.y);
      EXPECT_FALSE(r > field.error || r < -field.error) << ring.size() << " points";
    }
  }
}

TEST(SampledRing, AddsEvenPointsAlongLongEdgesOnly) {
  const Ring ring{{0, 0}, {10, 0}, {10, 1}, {0, 1}};
  const Ring sampled = sampled_ring(ring, 3);
  // The long edges are cut in 4 (2.5 apart), the short ones left whole.
  const Ring expected{{0, 0}, {2.5, 0}, {5, 0}, {7.5, 0}, {10, 0}, {10, 1}, {7.5, 1}, {5, 1}, {2.5, 1}, {0, 1}};
  EXPECT_EQ(sampled, expected);
  for (double spacing : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")})
    EXPECT_EQ(sampled_ring(ring, spacing), ring) << spacing;
}

TEST(CornerRuns, CoverTheRingInOrderWithTheEdgesInto) {
  Ring ring;
  for (int k = 0; k < 14; ++k) ring.push_back({std::cos(k * 0.45) * 10, std::sin(k * 0.45) * 7});
  const std::vector<CornerRun> runs = corner_runs(ring, 6);
  ASSERT_EQ(runs.size(), 3u);
  std::size_t next = 0;
  for (const CornerRun& run : runs) {
    EXPECT_EQ(run.begin, next);
    EXPECT_GT(run.end, run.begin);
    next = run.end;
    // Every corner of the run and the one before it lie in its bounds.
    for (std::size_t k = run.begin + ring.size() - 1; k < run.end + ring.size(); ++k) {
      const Point& p = ring[k % ring.size()];
      EXPECT_TRUE(p.x >= run.bounds.min_x && p.x <= run.bounds.max_x && p.y >= run.bounds.min_y &&
                  p.y <= run.bounds.max_y)
          << k % ring.size();
    }
  }
  EXPECT_EQ(next, ring.size());
  EXPECT_TRUE(corner_runs({}, 6).empty());
}

}  // namespace depth_field_test
}  // namespace kolvo::nest
