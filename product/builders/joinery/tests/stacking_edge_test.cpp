/*
 * Checks the builder that turns a panel's size and four lists of edge features into one
 * counter-clockwise outline, and the helpers that make such features. A feature has a position, a
 * width, a signed depth and an end flag; positive depth cuts into the panel and negative depth
 * stands out as a tab. stacking_edge_profile takes the lists in the order bottom, top, left end,
 * right end, refuses those that do not fit, and walks each edge in sorted order. Most expected
 * outlines and messages are compared exactly, so vertex order and wording are fixed here too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "product/builders/joinery/stacking_edge.h"
#include "definition/spec_table.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace stacking_edge_test {

using geometry::Point;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Fills the struct directly instead of going through StackingNotch::create, so NaN and infinite
// values can reach the checks in stacking_edge_profile.
StackingNotch notch(double at, double width, double depth, bool at_end = false) {
  return StackingNotch{at, width, depth, at_end};
}

// Works on both outcomes: an outline that was built gives "built", so a test that expected a
// refusal fails with a readable text instead of reading an error that is not there.
std::string failure(const Result<geometry::Polygon>& r) { return r ? "built" : r.error().message; }

TEST(StackingEdge, TabRowGrowsOutOfTheBottomBetweenTheCorners) {
  // A row's height counts outwards and a feature's depth inwards, so height 4 becomes depth -4.
  // The tab spans 50 ∓ 10 and drops to y = -4.
  auto tabs = edge_features_at(PositionRow{{50}, 20}, 4).value();
  ASSERT_EQ(tabs, (std::vector<StackingNotch>{{50, 20, -4, false}}));
  auto outline = stacking_edge_profile(100, 30, 5, PanelEdges{tabs, {}, {}, {}}).value();
  EXPECT_EQ(outline.vertices(), (std::vector<Point>{
                                    {0, 0}, {40, 0}, {40, -4}, {60, -4}, {60, 0}, {100, 0}, {100, 30}, {0, 30}}));
  // A positive signed area means counter-clockwise; the tab adds 20 × 4 = 80 to the 100 × 30
  // panel.
  EXPECT_DOUBLE_EQ(outline.signed_area(), 3000 + 80);
  // Board-end joints carry the same rows with at_end set; a negative height notches.
  EXPECT_EQ(end_features_at(PositionRow{{3, 9}, 2}, -1).value(),
            (std::vector<StackingNotch>{{3, 2, 1, true}, {9, 2, 1, true}}));
}

TEST(StackingEdge, EachEdgeRunsCounterClockwiseWhateverTheGivenOrder) {
  // Notches 1 deep on every edge of a 100 × 40 panel, listed out of order.
  PanelEdges edges{{notch(70, 10, 1), notch(30, 10, 1)},
                   {notch(30, 10, 1), notch(70, 10, 1)},
                   {notch(10, 4, 1), notch(30, 4, 1)},
                   {notch(30, 4, 1), notch(10, 4, 1)}};
  // The walk goes up in x along the bottom, up in y on the right end, down in x along the top and
  // down in y on the left end. Each list above is given the opposite way round, so an unsorted
  // walk would double back on itself.
  auto outline = stacking_edge_profile(100, 40, 5, edges).value();
  EXPECT_EQ(outline.vertices(),
            (std::vector<Point>{{0, 0},    {25, 0},   {25, 1},   {35, 1},   {35, 0},   {65, 0},   {65, 1},
                                {75, 1},   {75, 0},   {100, 0},  {100, 8},  {99, 8},   {99, 12},  {100, 12},
                                {100, 28}, {99, 28},  {99, 32},  {100, 32}, {100, 40}, {75, 40},  {75, 39},
                                {65, 39},  {65, 40},  {35, 40},  {35, 39},  {25, 39},  {25, 40},  {0, 40},
                                {0, 32},   {1, 32},   {1, 28},   {0, 28},   {0, 12},   {1, 12},   {1, 8},
                                {0, 8}}));
  // Bottom and top lose four notches of 10 × 1 and the ends four of 4 × 1, which leaves 3944.
  EXPECT_DOUBLE_EQ(outline.signed_area(), 4000 - 4 * 10 - 4 * 4);
  // Stable: equal positions keep their given order both ways.
  std::vector<StackingNotch> same{notch(5, 1, 1), notch(5, 2, 1), notch(1, 3, 1)};
  EXPECT_EQ(sorted_edge_features(same, false), (std::vector<StackingNotch>{same[2], same[0], same[1]}));
  // Descending order is not the ascending result reversed: that would put same[1] before same[0].
  EXPECT_EQ(sorted_edge_features(same, true), (std::vector<StackingNotch>{same[0], same[1], same[2]}));
}

TEST(StackingEdge, ChecksRefuseFeaturesThatDoNotFit) {
  struct Case {
    const char* what;
    double span, height, t;
    PanelEdges edges;
    std::string expected;  // empty: accepted
  };
  // Depth must stay below height - t, here 30 - 5 = 25; on the ends the span takes the height's
  // place. A plain feature keeps t clear of both corners, while at_end lets it reach them but not
  // pass. Neighbours may touch: 20 + 5 meets 30 - 5, but a width of 10.01 reaches 25.005 and
  // overlaps. A tab of -100 passes, yet -inf, which is also below 25, is refused, so the depth
  // comparison alone is not enough.
  const std::vector<Case> cases{
      {"a notch leaving exactly the web", 100, 30, 5, {{notch(50, 10, 25)}, {}, {}, {}},
       "bottom edge feature at 50.000 mm (depth 25.000 mm) leaves no material: depth must be < 25.000 mm "
       "(height 30.000 mm less the 5.000 mm web)"},
      {"a notch just short of it", 100, 30, 5, {{notch(50, 10, 24.999)}, {}, {}, {}}, ""},
      {"a deep tab", 100, 30, 5, {{notch(50, 10, -100)}, {}, {}, {}}, ""},
      {"touching features", 100, 30, 5, {{}, {notch(20, 10, 2), notch(30, 10, 2)}, {}, {}}, ""},
      {"overlapping features", 100, 30, 5, {{}, {notch(30, 10, 2), notch(20, 10.01, 2)}, {}, {}},
       "top edge features at 20.000 mm and 30.000 mm overlap"},
      {"a feature at a corner", 100, 30, 5, {{}, {}, {notch(2.5, 5, 2)}, {}},
       "left end edge feature at 2.500 mm (width 5.000 mm) falls outside [5.000, 25.000] mm on a 30.000 mm span "
       "(interval [0.000, 5.000]); it needs a material thickness of board beside it at each end"},
      {"a board-end joint at the corner", 100, 30, 5, {{}, {}, {notch(2.5, 5, 2, true)}, {}}, ""},
      {"a feature off the edge", 100, 30, 5, {{}, {}, {}, {notch(29, 4, 2, true)}},
       "right end edge feature at 29.000 mm (width 4.000 mm) straddles off the 30.000 mm span "
       "(interval [27.000, 31.000])"},
      // The right end's reach is the span: 60 − 5 leaves the web.
      {"an end notch against the span", 60, 30, 5, {{}, {}, {}, {notch(15, 4, 55)}},
       "right end edge feature at 15.000 mm (depth 55.000 mm) leaves no material: depth must be < 55.000 mm "
       "(height 60.000 mm less the 5.000 mm web)"},
      {"no span", 0, 30, 5, {{notch(-50, 10, 99)}, {}, {}, {}}, "span, height, and t must be > 0"},
      {"a negative thickness", 100, 30, -5, {}, "span, height, and t must be > 0"},
      // Not-a-number sizes and features fail like their plain counterparts
      // rather than giving an outline of NaN points.
      {"a NaN span", kNaN, 30, 5, {}, "span, height, and t must be > 0"},
      {"a NaN height", 100, kNaN, 5, {}, "span, height, and t must be > 0"},
      {"a NaN thickness", 100, 30, kNaN, {}, "span, height, and t must be > 0"},
      {"a NaN position", 100, 30, 5, {{notch(kNaN, 10, 2)}, {}, {}, {}},
       "bottom edge feature at NaN mm (width 10.000 mm) straddles off the 100.000 mm span (interval [NaN, NaN])"},
      {"an infinite width", 100, 30, 5, {{notch(50, kInf, 2, true)}, {}, {}, {}},
       "bottom edge feature at 50.000 mm (width inf mm) straddles off the 100.000 mm span (interval [-inf, inf])"},
      {"a NaN depth", 100, 30, 5, {{}, {notch(50, 10, kNaN)}, {}, {}},
       "top edge feature at 50.000 mm (depth NaN mm) leaves no material: depth must be < 25.000 mm "
       "(height 30.000 mm less the 5.000 mm web)"},
      {"an infinite tab", 100, 30, 5, {{}, {notch(50, 10, -kInf)}, {}, {}},
       "top edge feature at 50.000 mm (depth -inf mm) leaves no material: depth must be < 25.000 mm "
       "(height 30.000 mm less the 5.000 mm web)"},
  };
  // Refusals are compared through failure() rather than error(), so a row that is wrongly accepted
  // shows "built" and the loop carries on with the rest.
  for (const Case& c : cases) {
    auto outline = stacking_edge_profile(c.span, c.height, c.t, c.edges);
    if (c.expected.empty()) {
      EXPECT_TRUE(outline.has_value()) << c.what << ": " << failure(outline);
    } else {
      EXPECT_EQ(failure(outline), c.expected) << c.what;
    }
  }
  // The edges are checked bottom, top, left end, right end: the first fault wins.
  PanelEdges two_faults{{}, {notch(1, 1, 1)}, {notch(1, 1, 1)}, {}};
  // Both notches span 0.5 to 1.5, within the 5 mm kept at a corner, so either list alone would be
  // refused; the prefix tells which was met first.
  EXPECT_EQ(failure(stacking_edge_profile(100, 30, 5, two_faults)).substr(0, 8), "top edge");
}

TEST(StackingEdge, BoardEndJointAtTheCornerStartsOnIt) {
  auto outline = stacking_edge_profile(100, 30, 5, PanelEdges{{notch(2.5, 5, 2, true)}, {}, {}, {}}).value();
  ASSERT_GE(outline.size(), 3u);
  EXPECT_EQ(outline.vertices()[0], (Point{0, 0}));
  // The joint spans 2.5 ∓ 2.5, so its start falls on the corner and the outline keeps (0, 0)
  // twice. Code that takes directions from neighbouring vertices meets a zero-length edge here.
  EXPECT_EQ(outline.vertices()[1], (Point{0, 0}));
  EXPECT_EQ(outline.vertices()[2], (Point{0, 2}));
}

TEST(StackingEdge, FeatureRowsRefuseAWidthOrHeightThatMakesNoFeature) {
  struct Case {
    PositionRow row;
    double height;
    std::string expected;
  };
  const std::vector<Case> cases{
      {{{10}, 0}, 3, "width must be > 0, got 0"},
      {{{10}, -2.5}, 3, "width must be > 0, got -2.5"},
      {{{10}, kNaN}, 3, "width must be > 0, got NaN"},
      {{{10, 20}, 4}, 0, "depth must be non-zero"},
  };
  // Each row goes through both makers, so a check or wording changed in one but not the other
  // shows up.
  for (const Case& c : cases) {
    auto made = edge_features_at(c.row, c.height);
    ASSERT_FALSE(made.has_value()) << c.expected;
    EXPECT_EQ(made.error().message, c.expected);
    EXPECT_EQ(end_features_at(c.row, c.height).error().message, c.expected);
  }
  // No positions: no features and nothing to refuse.
  EXPECT_TRUE(edge_features_at(PositionRow{{}, 0}, 0).value().empty());
}

// Every outline over a sweep of sizes and feature mixes is closed, counter-
// clockwise, finite and valid to Boost.Geometry.
TEST(StackingEdge, OutlinesOverASweepAreSound) {
  for (double span : {40.0, 120.0, 333.3}) {
    for (double height : {12.0, 30.0}) {
      for (double t : {3.0, 6.0}) {
        // Features sit at the quarter points, with the width capped at half the pitch to keep them
        // apart. For span 40 the pitch is 10 and the width 5: the first runs from 7.5 to 12.5,
        // clear of the 6 mm corner margin of the thicker board.
        const double pitch = span / 4;
        PositionRow row{{pitch, 2 * pitch, 3 * pitch}, std::min(10.0, pitch / 2)};
        auto tabs = edge_features_at(row, t).value();
        // The negative height makes notches of half the depth limit: 3 for height 12 and t 6,
        // where the limit is 6.
        auto notches = edge_features_at(row, -(height - t) / 2).value();
        PositionRow end_row{{height / 2}, height / 3};
        // The end flag is needed on the smallest panel: with height 12 and t 6 the tab runs from 4
        // to 8, which the margin for plain features would refuse.
        auto end_tabs = end_features_at(end_row, t).value();
        for (const PanelEdges& edges : {PanelEdges{tabs, notches, end_tabs, end_tabs},
                                        PanelEdges{notches, tabs, {}, end_tabs}, PanelEdges{}}) {
          auto outline = stacking_edge_profile(span, height, t, edges);
          ASSERT_TRUE(outline.has_value()) << failure(outline);
          const std::string where =
              std::to_string(span) + " " + std::to_string(height) + " " + std::to_string(t);
          testing::expect_sound_ring(*outline, where);
          EXPECT_NEAR(outline->signed_area(), reference::signed_area(reference::ring_of(*outline)), 1e-6) << where;
        }
      }
    }
  }
}

TEST(StackingEdgeFeatures, CheckedConstructionTestsTheWidthFirst) {
  EXPECT_EQ(StackingNotch::create(4, 2, -1, true).value(), (StackingNotch{4, 2, -1, true}));
  struct Case {
    double width, depth;
    const char* message;
  };
  // The first row breaks both values and reports the width, which shows the order of the tests.
  // Negative zero compares equal to 0, so it is refused like it.
  for (const Case& c : {Case{0, 0, "width must be > 0, got 0"}, Case{kNaN, 1, "width must be > 0, got NaN"},
                        Case{-2.5, 0, "width must be > 0, got -2.5"}, Case{1, 0, "depth must be non-zero"},
                        Case{1, -0.0, "depth must be non-zero"}}) {
    auto made = StackingNotch::create(10, c.width, c.depth, false);
    ASSERT_FALSE(made.has_value()) << c.message;
    EXPECT_EQ(made.error().message, c.message);
  }
  // The tab rows take the same check and messages.
  EXPECT_EQ(edge_features_at(PositionRow{{1}, kNaN}, 0).error().message, "width must be > 0, got NaN");
}

// The 200 runs between the walls' outer faces: 8.5 - 2.5 = 6 and 203.5 + 2.5 = 206.
TEST(StackingEdgeFeatures, GridBarNotchesStraddleBothWalls) {
  // t 5, lift 0.2, walls 200 apart: a 212 bar, notches centred on each wall.
  EXPECT_EQ(grid_wall_notches(5, 0.2, 200).value(),
            (std::vector<StackingNotch>{{8.5, 5.2, 15, true}, {203.5, 5.2, 15, true}}));
  // The notch width is t + lift, so a lift of -5 brings it to 0. The depth is 3t, so in the next
  // check, with t 0, the width of 0.2 passes and the depth fails.
  EXPECT_EQ(grid_wall_notches(5, -5, 200).error().message, "width must be > 0, got 0");
  EXPECT_EQ(grid_wall_notches(0, 0.2, 200).error().message, "depth must be non-zero");
  // The bar 5t high keeps 2t above each notch, and the notches may reach the ends.
  auto bar = stacking_edge_profile(212, 25, 5, PanelEdges{grid_wall_notches(5, 0.2, 200).value(), {}, {}, {}});
  EXPECT_TRUE(bar.has_value()) << failure(bar);
}

TEST(StackingEdgeFeatures, EndTabOnlyWhereTheDividerHasRoom) {
  // The width is the length less t and the 0.1 gap at each side, 20 - 10 - 0.2 = 9.8, centred at
  // 10. The depth is t less the recess, 5 - 1 = 4, negative because it is a tab.
  EXPECT_EQ(tray_end_tab(5, 0.1, 1, 20).value(), (std::vector<StackingNotch>{{10, 9.8, -4, false}}));
  EXPECT_TRUE(tray_end_tab(5, 0.1, 1, 14).value().empty());  // 3.8 wide, below t: none, no error
  // There is room for 100 - 10.2 = 89.8, but the width stops at 15, three times t here.
  EXPECT_EQ(tray_end_tab(5, 0.1, 1, 100).value().at(0).width, 15);
  // Exactly t wide still gets its tab.
  EXPECT_EQ(tray_end_tab(5, 0, 0, 15).value(), (std::vector<StackingNotch>{{7.5, 5, -5, false}}));
  // A tab recess of the whole thickness leaves a tab of no depth.
  EXPECT_EQ(tray_end_tab(5, 0.1, 5, 20).error().message, "depth must be non-zero");
}

TEST(StackingEdgeFeatures, FloorTabsAndCrossingSlots) {
  // Positions keep the order given; stacking_edge_profile sorts them later.
  EXPECT_EQ(floor_tabs({30, 10}, 4).value(),
            (std::vector<StackingNotch>{{30, 15, -4, false}, {10, 15, -4, false}}));
  // A depth of 0 is refused only when there is a feature to carry it, so an empty row passes.
  EXPECT_TRUE(floor_tabs({}, 0).value().empty());
  EXPECT_EQ(floor_tabs({30, 10}, 0).error().message, "depth must be non-zero");

  // One slot with both flags set; the last index elsewhere leaves only the first flag.
  EXPECT_EQ(crossing_slots({50}, 5.2, 10, true, 0, true).value(), (std::vector<StackingNotch>{{50, 5.2, 10, true}}));
  EXPECT_EQ(crossing_slots({50}, 5.2, 10, true, 3, true).value(), (std::vector<StackingNotch>{{50, 5.2, 10, true}}));
  EXPECT_EQ(crossing_slots({50}, 5.2, 10, false, 3, true).value(),
            (std::vector<StackingNotch>{{50, 5.2, 10, false}}));
  // Index 2 picks the slot at 95; the one at 5 stays plain because the first flag is false.
  EXPECT_EQ(crossing_slots({5, 50, 95}, 5.2, 10, false, 2, true).value(),
            (std::vector<StackingNotch>{{5, 5.2, 10, false}, {50, 5.2, 10, false}, {95, 5.2, 10, true}}));
  EXPECT_EQ(crossing_slots({5, 50}, kNaN, 10, false, 1, false).error().message, "width must be > 0, got NaN");
}

TEST(StackingEdgeFeatures, GridTextReadsOnlyTexts) {
  definition::TomlTable entries{{"long", definition::TomlValue::integer(3), {}}, {"cross", definition::TomlValue::string("jig_cross"), {}}};
  const definition::SpecTable grid = definition::SpecTable::from_pairs("assembly_grid", entries).value();
  EXPECT_EQ(assembly_grid_text(grid, "cross").value(), "jig_cross");
  // An entry of the wrong type reads as missing: the integer under long gives the same kind of
  // message as walls, which is not in the table at all.
  EXPECT_EQ(assembly_grid_text(grid, "long").error().message, "assembly_grid has no long");
  EXPECT_EQ(assembly_grid_text(grid, "walls").error().message, "assembly_grid has no walls");
}

}  // namespace
}  // namespace kolvo::product
