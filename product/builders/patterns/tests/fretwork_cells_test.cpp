/*
 * Checks the number generator and the grid and cell builders that the random fretwork styles draw
 * on. Generator results are compared with fixed values, and pads and traces are laid on small
 * hand-made grids. Those calls change two things the caller owns, the grid's occupancy and the
 * generator's state, so the tests compare both as well as the returned shapes. Network cells are
 * built from three nodes given directly, without a generator.
 */
#include "product/builders/patterns/fretwork_cells.h"

#include <gtest/gtest.h>

#include <cmath>

#include "product/builders/patterns/fretwork_random.h"

namespace kolvo::product {
namespace fretwork_cells_test {

using geometry::Point;
using geometry::Polygon;

// The reference values are java.util.Random's: new Random(seed) scrambles the
// seed with 0x5DEECE66D, so seed 0 is state 0x5DEECE66D.
TEST(FretworkRandom, MatchesJavaUtilRandom) {
  // Each case starts two generators from the same state because a draw advances it, and both
  // columns are first draws. The second state is seed 42: 0x5DEECE66D ^ 0x2A = 0x5DEECE647.
  const struct {
    std::uint64_t state;
    double unit;
    std::int32_t next32;
  } cases[] = {
      {0x5DEECE66Dull, 0.730967787376657, -1155484576},
      {0x5DEECE647ull, 0.7275636800328681, -1170105035},
  };
  for (const auto& c : cases) {
    FretworkRandom a(c.state);
    EXPECT_DOUBLE_EQ(a.unit(), c.unit);
    FretworkRandom b(c.state);
    EXPECT_EQ(static_cast<std::int32_t>(b.next(32)), c.next32);
  }
  FretworkRandom r(0x5DEECE66Dull);
  std::vector<std::int32_t> draws;
  for (int k = 0; k < 5; ++k) draws.push_back(r.below(10));
  EXPECT_EQ(draws, (std::vector<std::int32_t>{0, 8, 9, 7, 5}));

  // The styles' fixed states are the seeds 306, 384, 338 and 154.
  EXPECT_EQ(kStarfieldState, 306u ^ FretworkRandom::kMultiplier);
  EXPECT_EQ(kPebblesState, 384u ^ FretworkRandom::kMultiplier);
  EXPECT_EQ(kNetworkState, 338u ^ FretworkRandom::kMultiplier);
  EXPECT_EQ(kCircuitState, 154u ^ FretworkRandom::kMultiplier);
}

TEST(FretworkRandom, BelowStaysInRangeForPowersOfTwoAndOthers) {
  FretworkRandom r(kCircuitState);
  // Java's nextInt treats powers of two apart from other bounds, so both kinds appear; 0x7FFFFFFF
  // is the largest bound an int32 can hold.
  for (std::int32_t n : {1, 2, 7, 8, 1 << 30, 0x7FFFFFFF}) {
    for (int k = 0; k < 200; ++k) {
      const std::int32_t v = r.below(n);
      ASSERT_GE(v, 0);
      ASSERT_LT(v, n);
    }
  }
  // Java's nextInt(16) for seed 0 is 11 (the top bits of next(31)).
  FretworkRandom p(0x5DEECE66Dull);
  EXPECT_EQ(p.below(16), 11);
}

// The number of occupancy rows is passed apart from the lane count, so a test can leave a lane
// without a row. The origin is off zero and the pitch is not 1, so a mix-up of cell numbers and
// positions shows.
CircuitGrid empty_grid(std::int32_t lanes, std::int32_t steps, std::int32_t rows) {
  CircuitGrid grid;
  grid.lanes = lanes;
  grid.steps = steps;
  grid.pitch = 2.0;
  grid.origin = {10, 20};
  grid.occupancy.assign(static_cast<std::size_t>(rows), std::vector<std::uint8_t>(static_cast<std::size_t>(steps), 0));
  return grid;
}

TEST(ScatterGridPads, EveryThirdStepAtCertaintyAndOneDrawPerCell) {
  // Lane 2 has no occupancy row: it takes a pad at every step.
  CircuitGrid grid = empty_grid(3, 10, 2);
  FretworkRandom random(kCircuitState);
  auto pads = scatter_grid_pads(grid, random, 1.0, 1.0);
  ASSERT_TRUE(pads) << pads.error().message;
  // Lanes 0 and 1 take pads at steps 0, 3, 6 and 9. With a cell claimed on either side of each pad
  // these fill the whole row of ten, as the occupancy check below confirms.
  ASSERT_EQ(pads->size(), 4u + 4u + 10u);
  for (std::size_t k = 0; k < 4; ++k) {
    const Point expected = grid.point(0, static_cast<std::int64_t>(3 * k));
    EXPECT_NEAR((*pads)[k].bounds().min_x, expected.x - 0.5, 1e-12);
    EXPECT_NEAR((*pads)[k].bounds().min_y, expected.y - 0.5, 1e-12);
  }
  EXPECT_EQ(grid.occupancy[0], (std::vector<std::uint8_t>(10, 1)));

  CircuitGrid untouched = empty_grid(3, 10, 3);
  // At probability 0 nothing is placed, yet 3 lanes × 10 steps still cost 30 draws. The reference
  // generator makes 30 draws of its own, and equal states show that the counts agree; a skipped
  // draw would shift later results.
  FretworkRandom counted(kCircuitState), reference(kCircuitState);
  auto none = scatter_grid_pads(untouched, counted, 0.0, 1.0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  for (int k = 0; k < 30; ++k) reference.unit();
  EXPECT_EQ(counted.state(), reference.state());

  CircuitGrid bad = empty_grid(1, 2, 1);
  FretworkRandom r(kCircuitState);
  auto failed = scatter_grid_pads(bad, r, 1.0, 0.0);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message.find("radius must be > 0, got 0"), std::string::npos);
}

TEST(CircuitTrace, WalksTwoToFifteenStepsAndClaimsItsCells) {
  for (std::uint64_t seed = 0; seed < 60; ++seed) {
    CircuitGrid grid = empty_grid(4, 40, 4);
    FretworkRandom random(seed ^ FretworkRandom::kMultiplier);
    auto trace = circuit_trace(grid, 1, 5, random, 1.0, 1.2);
    ASSERT_TRUE(trace) << trace.error().message;
    ASSERT_TRUE(trace->has_value()) << seed;  // an empty grid always leaves room
    // The cells it claimed: one before its start, its walk, one after its end.
    int last = -1;
    // Steps form the outer loop, so last ends as the highest claimed step in whichever lane the
    // trace finished. It includes the extra cell after the end, hence last - 1 below: from step 5
    // the walk ends between 7 and 20.
    for (int k = 0; k < 40; ++k) {
      for (int g = 0; g < 4; ++g) {
        if (grid.occupancy[static_cast<std::size_t>(g)][static_cast<std::size_t>(k)]) last = k;
      }
    }
    EXPECT_TRUE(grid.taken(1, 4));
    EXPECT_GE(last - 1, 5 + 2) << seed;
    EXPECT_LE(last - 1, 5 + 15) << seed;
    // The same state and grid give the same trace.
    CircuitGrid again = empty_grid(4, 40, 4);
    FretworkRandom same(seed ^ FretworkRandom::kMultiplier);
    auto repeat = circuit_trace(again, 1, 5, same, 1.0, 1.2);
    ASSERT_TRUE(repeat && repeat->has_value());
    // The first dereference opens the Result, the second the optional inside it.
    EXPECT_EQ(**repeat, **trace);
    EXPECT_EQ(again.occupancy, grid.occupancy);
    EXPECT_EQ(same.state(), random.state());
  }
}

TEST(CircuitTrace, NoRoomGivesNothingAndMarksNothing) {
  CircuitGrid grid = empty_grid(2, 20, 2);
  FretworkRandom random(kCircuitState);
  const std::uint64_t before = random.state();
  // A two-lane grid has lanes 0 and 1 only, so lane 2 is outside.
  auto outside = circuit_trace(grid, 2, 3, random, 1.0, 1.0);
  ASSERT_TRUE(outside);
  EXPECT_FALSE(outside->has_value());
  EXPECT_EQ(random.state(), before);  // no draw for a lane outside the grid

  grid.occupancy[0][4] = 1;
  auto beside = circuit_trace(grid, 0, 3, random, 1.0, 1.0);
  ASSERT_TRUE(beside);
  EXPECT_FALSE(beside->has_value());

  // Blocked after one step: lane 0 of a one-lane grid, a taken cell 3 ahead.
  CircuitGrid short_grid = empty_grid(1, 20, 1);
  short_grid.occupancy[0][3] = 1;
  const auto occupancy = short_grid.occupancy;
  FretworkRandom r(kCircuitState);
  auto blocked = circuit_trace(short_grid, 0, 0, r, 1.0, 1.0);
  ASSERT_TRUE(blocked);
  EXPECT_FALSE(blocked->has_value());
  // Giving up part of the way must leave no claims behind, or later traces would be blocked by a
  // trace that was not drawn.
  EXPECT_EQ(short_grid.occupancy, occupancy);
}

TEST(NetworkCell, TriangleLessDiscsWithinTheField) {
  NetworkNodes nodes;
  nodes.points = {{{0, 0}, {40, 0}, {20, 30}}};
  nodes.radii = {{3, 3, 3}};
  auto field = Polygon::rect(-50, -50, 200, 200);
  ASSERT_TRUE(field);
  const std::vector<Polygon> whole{*field};
  // Clockwise references are turned round.
  auto cell = network_cell(nodes, {NodeRef{0, 0}, NodeRef{0, 2}, NodeRef{0, 1}}, 2.0, whole);
  ASSERT_TRUE(cell) << cell.error().message;
  ASSERT_EQ(cell->size(), 1u);
  // 600 mm² before the web and the discs come off. The positive area shows the winding was
  // corrected, and the 0.9 shows that a real part was removed.
  const double triangle = 0.5 * 40 * 30;
  EXPECT_GT((*cell)[0].signed_area(), 0);
  EXPECT_LT((*cell)[0].signed_area(), triangle * 0.9);

  // The triangle's inscribed circle has a radius of about 10.7, so even half of a 40 web leaves
  // nothing. That is an empty result, not an error.
  auto vanished = network_cell(nodes, {NodeRef{0, 0}, NodeRef{0, 1}, NodeRef{0, 2}}, 40.0, whole);
  ASSERT_TRUE(vanished);
  EXPECT_TRUE(vanished->empty());

  // The other two nodes lie 40 and about 36.1 from the first, so a single disc of radius 40 covers
  // the triangle.
  NetworkNodes big = nodes;
  big.radii = {{40, 40, 40}};
  auto covered = network_cell(big, {NodeRef{0, 0}, NodeRef{0, 1}, NodeRef{0, 2}}, 2.0, whole);
  ASSERT_TRUE(covered);
  EXPECT_TRUE(covered->empty());

  // There is only node row 0, so the reference to row 1 ends in the zero-radius error and not in
  // an empty cell.
  auto missing = network_cell(nodes, {NodeRef{0, 0}, NodeRef{0, 1}, NodeRef{1, 0}}, 2.0, whole);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("radius must be > 0, got 0"), std::string::npos);
}

}  // namespace
}  // namespace kolvo::product
