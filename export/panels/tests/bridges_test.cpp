/*
 * Checks how bridges between neighbouring pieces are found, thinned and recorded, on rectangles
 * whose numbers can be worked out by hand. The bridges found feed the connecting step, which takes
 * one site list and one goal per piece and appends to the lists in place, so their sizes
 * afterwards show which bridges were used. The sort by bounds area is checked on its own, with
 * ties and a negative zero.
 */
#include "export/panels/bridges.h"

#include <gtest/gtest.h>

#include <vector>

#include "export/panels/stock_tabs.h"
#include "export/panels/tests/tab_shapes.h"

namespace kolvo::exporting {
namespace bridges_test {

using namespace test_shapes;
using part::PartGeometry;

PartGeometry piece(const Polygon& outline) { return PartGeometry("p", outline, 6); }

// Meant for a rectangle whose left side lies at x: edge 3, halfway along, facing -x. At (0, 50) it
// is the middle of a 100 mm side.
TabSite stock_tab(double x, double y) { return TabSite{{x, y}, {-1, 0}, 3, 0.5, 100, SiteKind::Prime, Side::MinusX, true}; }

// Goals stand in piece order, because bridges and site lists refer to pieces by that index.
std::vector<TabGoal> goals_of(const std::vector<PartGeometry>& pieces) {
  std::vector<TabGoal> goals;
  for (const PartGeometry& p : pieces) goals.push_back(piece_tab_goal(p.outline));
  return goals;
}

TEST(BoardBridges, FacingPairAndThinning) {
  // Two 100 x 100 pieces 6 mm apart: a 56 mm span, two bridges.
  const std::vector<PartGeometry> pair{piece(rect(0, 0, 100, 100)), piece(rect(106, 0, 100, 100))};
  for (const bool arrays : {false, true}) {
    const std::vector<Bridge> bridges = board_bridges(pair, 6, arrays);
    ASSERT_EQ(bridges.size(), 2u) << arrays;
    // The sites lie 22 mm in from the ends of the facing sides, at 22 and 100 - 22 = 78, which
    // leaves the 56 mm span.
    EXPECT_EQ(bridges[0].site_a.point, (Point{100, 22}));
    EXPECT_EQ(bridges[1].site_a.point, (Point{100, 78}));
    EXPECT_EQ(bridges[0].piece_a, 0u);
    EXPECT_EQ(bridges[0].piece_b, 1u);
  }
  // 170 mm edges: five bridges, thinned with `arrays` to the first and the last.
  const std::vector<PartGeometry> tall{piece(rect(0, 0, 100, 170)), piece(rect(106, 0, 100, 170)),
                                       piece(rect(0, 176, 100, 40))};
  const std::vector<Bridge> all = board_bridges(tall, 6, false);
  ASSERT_EQ(all.size(), 7u);  // five between 0 and 1, two between 0 and 2
  const std::vector<Bridge> thin = board_bridges(tall, 6, true);
  ASSERT_EQ(thin.size(), 4u);
  // Thinning works per pair of pieces. Entries 0 and 4 are the ends of the run of five, while 5
  // and 6 are a run of two and so already its first and last.
  EXPECT_EQ(thin[0], all[0]);
  EXPECT_EQ(thin[1], all[4]);
  EXPECT_EQ(thin[2], all[5]);
  EXPECT_EQ(thin[3], all[6]);
  // One piece, or pieces too far apart, have none.
  EXPECT_TRUE(board_bridges(std::vector<PartGeometry>{pair[0]}, 6, false).empty());
  // The gap is 113 - 100 = 13 mm, just over twice the 6 mm cutter.
  EXPECT_TRUE(board_bridges(std::vector<PartGeometry>{pair[0], piece(rect(113, 0, 100, 100))}, 6, false).empty());
}

TEST(ConnectHeldPieces, RecordedBridges) {
  const std::vector<PartGeometry> pair{piece(rect(0, 0, 100, 100)), piece(rect(106, 0, 100, 100))};
  const std::vector<TabGoal> goals = goals_of(pair);
  struct Case {
    const char* name;
    bool first_has_tab;
    bool second_has_tab;
    bool arrays;
    std::size_t first_size, second_size;  // chosen sites afterwards
    bool held;
  };
  // The sizes count the stock tab plus one site per recorded bridge. With arrays and only the
  // first piece tabbed that is 1 + 2 = 3 and 0 + 2 = 2; without arrays it is 1 + 1 = 2 and 0 + 1 =
  // 1.
  const Case cases[] = {
      {"one held piece, no arrays: the first bridge only", true, false, false, 2, 1, true},
      {"one held piece, arrays: both", true, false, true, 3, 2, true},
      {"both held, no arrays: no bridge", true, true, false, 1, 1, true},
      {"both held, arrays: both bridges", true, true, true, 3, 3, true},
      {"no stock tab in the group: nothing", false, false, false, 0, 0, false},
      {"no stock tab in the group, arrays: nothing", false, false, true, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<TabSite>> chosen(2);
    if (c.first_has_tab) chosen[0].push_back(stock_tab(0, 50));
    if (c.second_has_tab) chosen[1].push_back(TabSite{{206, 50}, {1, 0}, 1, 0.5, 100, SiteKind::Prime, Side::PlusX, true});
    // `chosen` is both input and output: it carries the stock tabs in and comes back with the
    // bridge sites added.
    const HeldPieces held = connect_held_pieces(board_bridges(pair, 6, c.arrays), chosen, goals, c.arrays);
    EXPECT_EQ(chosen[0].size(), c.first_size);
    EXPECT_EQ(chosen[1].size(), c.second_size);
    EXPECT_EQ(held.held, (std::vector<bool>{c.held, c.held}));
    EXPECT_EQ(held.held_order.size(), c.held ? 2u : 0u);
  }
  // One piece: held exactly when it has stock tabs.
  for (const bool tabbed : {false, true}) {
    // With no bridges to follow, the verdict can come only from the piece's own list.
    std::vector<std::vector<TabSite>> chosen(1);
    if (tabbed) chosen[0].push_back(stock_tab(0, 50));
    EXPECT_EQ(connect_held_pieces({}, chosen, {goals[0]}, false).held, std::vector<bool>{tabbed});
  }
}

TEST(ConnectHeldPieces, ChainsThroughNeighbours) {
  // A row of four pieces, only the last with a stock tab; the first joined to
  // nothing. Without arrays each link gets its first bridge.
  const std::vector<PartGeometry> row{piece(rect(0, 0, 100, 100)), piece(rect(300, 0, 100, 100)),
                                      piece(rect(406, 0, 100, 100)), piece(rect(512, 0, 100, 100))};
  std::vector<std::vector<TabSite>> chosen(4);
  chosen[3].push_back(TabSite{{612, 50}, {1, 0}, 1, 0.5, 100, SiteKind::Prime, Side::PlusX, true});
  const std::vector<Bridge> bridges = board_bridges(row, 6, false);
  // Two bridges for each of the two facing pairs. The first piece ends at x = 100 and the next
  // starts at 300, so that pair has none.
  ASSERT_EQ(bridges.size(), 4u);
  const HeldPieces held = connect_held_pieces(bridges, chosen, goals_of(row), false);
  EXPECT_EQ(held.held, (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(chosen[0].size(), 0u);
  EXPECT_EQ(chosen[1].size(), 1u);
  // The middle piece gets a site for each neighbour, while the last has its stock tab plus one
  // bridge site.
  EXPECT_EQ(chosen[2].size(), 2u);
  EXPECT_EQ(chosen[3].size(), 2u);
  // The held pieces come out as 1, 2, 3 although the only stock tab is on piece 3, and the unheld
  // piece 0 is left out.
  EXPECT_EQ(held.held_order, (std::vector<std::size_t>{1, 2, 3}));
}

TEST(SortPiecesByBoundsArea, StableAscending) {
  // The bounds areas are 400, 100, 100 and, for the last goal, 0 x -0 = -0. Goals 1 and 2 tie
  // although they lie in different places.
  const std::vector<TabGoal> goals{{{0, 0}, {20, 20}, 6, 3}, {{0, 0}, {10, 10}, 3, 3}, {{5, 5}, {15, 15}, 3, 3},
                                   {{0, 0}, {0, -0.0}, 0, 3}};
  std::vector<std::size_t> order{0, 1, 2};
  sort_pieces_by_bounds_area(order, goals);
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 2, 0}));
  std::vector<std::size_t> many;
  // Repeats the four indices over thirty entries, because a sort that is not stable may still keep
  // ties in order on a short list.
  for (std::size_t k = 0; k < 30; ++k) many.push_back(k % 4);
  sort_pieces_by_bounds_area(many, goals);
  // The -0 area first, the equal areas of 1 and 2 in their input order, then 0.
  std::vector<std::size_t> want(7, 3);
  // Among the thirty entries 1 occurs eight times and 2 seven times, always in turn, so a stable
  // sort leaves fifteen alternating entries that begin and end with 1.
  for (std::size_t k = 0; k < 15; ++k) want.push_back(k % 2 == 0 ? 1 : 2);
  want.insert(want.end(), 8, 0);
  EXPECT_EQ(many, want);
}

}  // namespace
}  // namespace kolvo::exporting
