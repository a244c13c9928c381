#include "nest/search/placement_tests.h"

#include <gtest/gtest.h>

#include "nest/tests/test_shapes.h"

namespace kolvo::nest {
namespace placement_tests_test {

using test::part;
using test::placed_at;
using test::rect;

PartShape shape_of(const NestPart& p, double spacing, double in_hole = -1) {
  auto s = build_part_shape(p, 0, {200, 200, spacing, 0, in_hole < 0 ? spacing : in_hole, 0});
  EXPECT_TRUE(s && *s);
  return **s;
}

TEST(FitsAt, RangeHasOneMicronOfSlackAndAloneDecidesOnAnEmptyBoard) {
  const PartShape s = shape_of(part(1, rect(0, 0, 10, 10)), 0);
  const Bounds& r = s.position_range;  // (0, 0) to (190, 190)
  struct Case {
    double x, y;
    bool fits;
  };
  for (const Case c : {Case{r.min_x - 1e-6, 0, true}, Case{r.min_x - 2e-6, 0, false}, Case{r.max_x + 1e-6, 5, true},
                       Case{r.max_x + 2e-6, 5, false}, Case{5, r.max_y + 1e-6, true}, Case{5, r.max_y + 2e-6, false},
                       Case{5, r.min_y - 2e-6, false}}) {
    EXPECT_EQ(fits_at(s, c.x, c.y, {}), c.fits) << c.x << ", " << c.y;
  }
}

// The grown ring reaches a nanometre short of the spacing, so parts meeting
// exactly fit and a micrometre of overlap does not.
TEST(FitsAt, EdgesMeetingExactlyFitAndAMicronOverlapDoesNot) {
  const PartShape unit = shape_of(part(1, rect(0, 0, 1, 1)), 0);
  const std::vector<Obstacle> board{Obstacle::from_placed(placed_at(unit, 10, 10, 0))};
  struct Case {
    const char* what;
    double x, y;
    bool fits;
  };
  for (const Case c : {Case{"meeting its right edge", 11, 10, true}, Case{"meeting its left edge", 9, 10, true},
                       Case{"meeting its top edge", 10, 11, true}, Case{"meeting a corner", 11, 11, true},
                       Case{"0.001 over its right edge", 10.999, 10, false},
                       Case{"0.001 over its top edge", 10, 10.999, false},
                       Case{"0.001 over its left edge", 9.001, 10, false}, Case{"on top of it", 10, 10, false},
                       Case{"half over it", 10.5, 10.5, false}}) {
    EXPECT_EQ(fits_at(unit, c.x, c.y, board), c.fits) << c.what;
  }
}

TEST(FitsAt, APartInsideAHoleClearOfItsSidesFits) {
  const PartShape frame = shape_of(part(1, rect(0, 0, 50, 50), {rect(10, 10, 30, 30)}), 2);
  const std::vector<Obstacle> board{Obstacle::from_placed(placed_at(frame, 0, 0, 1))};
  const PartShape small = shape_of(part(2, rect(0, 0, 10, 10)), 2);
  EXPECT_TRUE(fits_at(small, 20, 20, board));
  EXPECT_TRUE(fits_at(small, 12, 12, board));   // exactly the clearance from two sides
  EXPECT_FALSE(fits_at(small, 11, 20, board));  // within the clearance of the hole's side
  EXPECT_FALSE(fits_at(small, 5, 20, board));   // across the frame
  EXPECT_TRUE(fits_at(small, 52, 0, board));       // beside the frame, exactly the spacing apart
  EXPECT_FALSE(fits_at(small, 51.999, 0, board));  // a micrometre closer
  EXPECT_FALSE(fits_at(small, 51, 0, board));
}

TEST(FitsAt, TheWidestHoleDecidesWhetherHolesAreTried) {
  // The in-hole ring of a 10 x 10 square with clearance 1 is 12 wide: a hole a
  // little wider holds it (a ring point on the hole's right side would count as
  // outside); one 2e-6 narrower is not even tried.
  const PartShape small = shape_of(part(2, rect(0, 0, 10, 10)), 1);
  const double ring_width = small.in_hole_bounds.max_x - small.in_hole_bounds.min_x;
  ASSERT_NEAR(ring_width, 12 - 2e-6, 1e-9);  // a nanometre short of the clearance on each side
  for (const auto& [narrower, holds] : {std::pair{-1e-4, true}, std::pair{2e-6, false}}) {
    PlacedShape frame;
    frame.outline = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
    frame.holes = {{{5, 5}, {5, 35}, {5 + ring_width - narrower, 35}, {5 + ring_width - narrower, 5}}};
    const std::vector<Obstacle> board{Obstacle::from_placed(frame)};
    EXPECT_EQ(fits_at(small, 6, 10, board), holds) << narrower;
    EXPECT_TRUE(fits_at(small, 42, 0, board));
  }
}

TEST(RingInsideHole, APointInABandWithoutEdgesIsOutside) {
  const Ring gap_ring{{0, 0}, {10, 0}, {10, 100}, {0, 100}};
  EdgeBands sparse = EdgeBands::build(gap_ring);
  sparse.bands.resize(4);
  sparse.bands_per_unit = 0.04;
  for (auto& band : sparse.bands) band.clear();
  sparse.bands[0] = {{{0, 0}, {10, 0}}, {{10, 0}, {10, 100}}, {{0, 100}, {0, 0}}};
  const ObstacleHole with_empty_band{gap_ring, sparse, ring_bounds(gap_ring)};
  EXPECT_TRUE(point_in_bands(5, 10, sparse));
  EXPECT_FALSE(point_in_bands(5, 50, sparse));
  EXPECT_FALSE(ring_inside_hole(with_empty_band, {{4, 40}, {6, 40}, {6, 60}, {4, 60}}, 0, 0));
}

TEST(EdgesCross, ProperCrossingsOnlyCollinearNever) {
  const Ring square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const EdgeBands bands = EdgeBands::build(square);
  EXPECT_TRUE(edges_cross({{5, 5}, {15, 5}, {15, 6}}, 0, 0, bands));
  EXPECT_FALSE(edges_cross({{2, 0}, {8, 0}, {8, -5}}, 0, 0, bands));  // along the bottom side
  EXPECT_FALSE(edges_cross({{2, 2}, {8, 2}, {8, 8}}, 0, 0, bands));
  EXPECT_TRUE(edges_cross({{2, 2}, {8, 2}, {8, 8}}, 5, 0, bands));  // moved across the right side
}

}  // namespace
}  // namespace kolvo::nest
