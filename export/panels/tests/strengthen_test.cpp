#include "export/panels/strengthen.h"

#include <gtest/gtest.h>

#include <vector>

#include "export/panels/tests/tab_shapes.h"

namespace kolvo::exporting {
namespace strengthen_test {

using geometry::Point;
using test_shapes::site;

const TabGoal kGoal{{0, 0}, {100, 100}, 30, 3};

TEST(HoldTest, Cases) {
  struct Case {
    const char* name;
    std::vector<TabSite> sites;
    bool holds;
  };
  const Case cases[] = {
      {"none", {}, false},
      {"one", {site(100, 50, Side::PlusX, 1)}, false},
      {"two opposed", {site(100, 50, Side::PlusX, 1), site(0, 50, Side::MinusX, 3)}, true},
      {"two at right angles", {site(100, 50, Side::PlusX, 1), site(50, 100, Side::PlusY, 2)}, false},
      {"three sides, no hull", {site(50, 50, Side::PlusX, 1), site(50, 50, Side::PlusY, 2), site(50, 50, Side::MinusY, 0)}, true},
      {"three collinear on one side",
       {site(100, 10, Side::PlusX, 1, 0.1), site(100, 50, Side::PlusX, 1, 0.5), site(100, 90, Side::PlusX, 1, 0.9)},
       false},
      {"two sides filling 0.72",
       {site(100, 0, Side::PlusX, 1, 0), site(100, 100, Side::PlusX, 1, 1), site(0, 100, Side::PlusY, 2, 1),
        site(0, 10, Side::PlusY, 2, 0.1)},
       true},
      {"two sides filling 0.5", {site(100, 0, Side::PlusX, 1, 0), site(100, 100, Side::PlusX, 1, 1), site(0, 100, Side::PlusY, 2)}, false},
      {"an opposed pair among three", {site(100, 0, Side::PlusX, 1), site(100, 10, Side::PlusX, 1, 0.6), site(0, 5, Side::MinusX, 3)}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(hold_test(c.sites, kGoal), c.holds) << c.name;
}

TEST(StrengthenHeldPiece, OpposedPairNeedsNothing) {
  // The candidate is 20 from a chosen site of its side: too near for the
  // selection, near enough for a coverage pass, which the hold test stops.
  const std::vector<std::vector<TabSite>> candidates{{site(100, 70, Side::PlusX, 1, 0.7)}};
  std::vector<std::vector<TabSite>> opposed{{site(100, 50, Side::PlusX, 1), site(0, 50, Side::MinusX, 3)}};
  strengthen_held_piece(0, {kGoal}, candidates, opposed, {});
  EXPECT_EQ(opposed[0].size(), 2u);
  std::vector<std::vector<TabSite>> square{{site(100, 50, Side::PlusX, 1), site(50, 100, Side::PlusY, 2)}};
  strengthen_held_piece(0, {kGoal}, candidates, square, {});
  ASSERT_EQ(square[0].size(), 3u);
  EXPECT_EQ(square[0][2], candidates[0][0]);
  // The selection may add the third itself: an arc on the free side.
  std::vector<std::vector<TabSite>> topped{{site(100, 50, Side::PlusX, 1), site(0, 50, Side::MinusX, 3)}};
  strengthen_held_piece(0, {kGoal}, {{site(50, 0, Side::MinusY, 0, 0.5, SiteKind::Arc)}}, topped, {});
  EXPECT_EQ(topped[0].size(), 3u);
}

TEST(StrengthenHeldPiece, BridgePassTakesTheFarSide) {
  // Piece 0 has one stock tab on its left; a bridge to piece 1 leaves from its right.
  std::vector<std::vector<TabSite>> chosen{{site(0, 50, Side::MinusX, 3)}, {}};
  const Bridge bridge{0, 1, site(100, 50, Side::PlusX, 1), site(106, 50, Side::MinusX, 3)};
  strengthen_held_piece(0, {kGoal, kGoal}, {{}, {}}, chosen, {bridge});
  ASSERT_EQ(chosen[0].size(), 2u);
  EXPECT_EQ(chosen[0][1], bridge.site_a);
  EXPECT_EQ(chosen[1], std::vector<TabSite>{bridge.site_b});
}

TEST(StrengthenHeldPiece, FullEdgeBridgeOnlyInACoveragePass) {
  // Three chosen sites on edge 1; the bridge's own site (piece 1 here is
  // piece_b) lies on that edge too, beyond them.
  const TabGoal goal{{0, 0}, {100, 200}, 30, 5};
  std::vector<std::vector<TabSite>> chosen{
      {}, {site(100, 10, Side::PlusX, 1, 0.05), site(100, 50, Side::PlusX, 1, 0.25), site(100, 90, Side::PlusX, 1, 0.45)}};
  const Bridge bridge{0, 1, site(94, 190, Side::MinusX, 7), site(100, 190, Side::PlusX, 1, 0.95)};
  strengthen_held_piece(1, {goal, goal}, {{}, {}}, chosen, {bridge});
  ASSERT_EQ(chosen[1].size(), 4u);
  EXPECT_EQ(chosen[1][3], bridge.site_b);
  EXPECT_EQ(chosen[0], std::vector<TabSite>{bridge.site_a});
}

TEST(StrengthenHeldPiece, CoverageEligibilityAtHalfTheSpacing) {
  // Half the spacing is 15: a candidate 12 away (0.4) is not eligible, 15 away
  // is, on the same side. Neither fits beside for the selection.
  for (const auto& [gap, taken] : {std::pair{12.0, false}, std::pair{15.0, true}}) {
    std::vector<std::vector<TabSite>> chosen{{site(100, 50, Side::PlusX, 1, 0.5)}};
    const std::vector<std::vector<TabSite>> candidates{{site(100, 50 + gap, Side::PlusX, 1, 0.5 + gap / 100)}};
    strengthen_held_piece(0, {kGoal}, candidates, chosen, {});
    EXPECT_EQ(chosen[0].size(), taken ? 2u : 1u) << gap;
  }
}

TEST(StrengthenHeldPiece, AtCountAndFailingStaysAsItIs) {
  const TabGoal two{{0, 0}, {100, 100}, 30, 2};
  std::vector<std::vector<TabSite>> chosen{{site(100, 10, Side::PlusX, 1, 0.1), site(100, 90, Side::PlusX, 1, 0.9)}};
  const std::vector<std::vector<TabSite>> candidates{{site(0, 50, Side::MinusX, 3)}};
  const Bridge bridge{0, 1, site(50, 100, Side::PlusY, 2), site(50, 106, Side::MinusY, 0)};
  strengthen_held_piece(0, {two, two}, candidates, chosen, {bridge});
  EXPECT_EQ(chosen[0].size(), 2u);
  EXPECT_FALSE(hold_test(chosen[0], two));
}

}  // namespace
}  // namespace kolvo::exporting
