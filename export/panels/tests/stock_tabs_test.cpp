#include "export/panels/stock_tabs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "export/panels/tests/tab_shapes.h"
#include "geometry/polygon_set.h"

namespace kolvo::exporting {
namespace stock_tabs_test {

using namespace test_shapes;
using part::EdgeMark;
using part::PartGeometry;

constexpr double kPi = std::numbers::pi;

TEST(PieceTabGoal, CountAndSpacing) {
  struct Case {
    const char* name;
    Polygon contour;
    std::uint64_t count;
    double spacing;
  };
  const Case cases[] = {
      {"100 x 50: perimeter 300", rect(0, 0, 100, 50), 3, 30},
      {"100 x 51: 302", rect(0, 0, 100, 51), 4, 30},
      {"200 x 100: 600", rect(0, 0, 200, 100), 4, 30},
      {"200 x 175: 750", rect(0, 0, 200, 175), 5, 30},
      {"300 x 225: 1050", rect(0, 0, 300, 225), 7, 30},
      {"300 x 300: 1200", rect(0, 0, 300, 300), 8, 30},
      {"800 x 1200: 4000", rect(0, 0, 800, 1200), 8, 30},
      {"20 x 10", rect(0, 0, 20, 10), 3, 6},
      {"a circle of radius 40: about 251", two_arc_circle(50, 50, 40), 3, 24},
  };
  for (const Case& c : cases) {
    const TabGoal g = piece_tab_goal(c.contour);
    EXPECT_EQ(g.count, c.count) << c.name;
    EXPECT_DOUBLE_EQ(g.spacing, c.spacing) << c.name;
    EXPECT_EQ(g.min.x, c.contour.bounds().min_x) << c.name;
    EXPECT_EQ(g.max.y, c.contour.bounds().max_y) << c.name;
  }
}

TEST(IsCircularOutline, Cases) {
  EXPECT_TRUE(is_circular_outline(two_arc_circle(0, 0, 10)));
  EXPECT_TRUE(is_circular_outline(four_arc_circle(0, 0, 10)));
  EXPECT_FALSE(is_circular_outline(rounded_rect(0, 0, 100, 60, 10)));
  EXPECT_FALSE(is_circular_outline(obround(0, 0, 40, 10)));
  EXPECT_FALSE(is_circular_outline(rect(0, 0, 10, 10)));
  // Two arcs about centres 2e-6 apart: a lens, not a circle.
  EXPECT_FALSE(is_circular_outline(
      arcs({{10, 0}, {-10, 0}}, {EdgeArc::arc({0, 0}, false), EdgeArc::arc({0, 2e-6}, false)})));
  EXPECT_TRUE(is_circular_outline(
      arcs({{10, 0}, {-10, 0}}, {EdgeArc::arc({0, 0}, false), EdgeArc::arc({0, 5e-7}, false)})));
}

// Stock all round a circle of radius 40 about (100, 100), 5 mm from it.
PanelContext ring_stock() {
  PanelContext p;
  p.stock = geometry::PolygonSet({rect(0, 0, 200, 200), four_arc_circle(100, 100, 45).reversed()});
  p.board_w = 200;
  p.board_l = 200;
  p.twice_cutter = 12;
  return p;
}

TEST(ArcSpotSites, ThreeSpotsFromTheTop) {
  const Polygon circle = two_arc_circle(100, 100, 40);
  const TabGoal goal = piece_tab_goal(circle);
  const auto spots = arc_spot_sites(circle, goal, ring_stock(), 6);
  ASSERT_TRUE(spots.has_value());
  ASSERT_EQ(spots->size(), 3u);
  const double degrees[] = {90, 210, 330};
  const std::size_t edges[] = {0, 1, 1};
  const double ts[] = {0.5, 1.0 / 6, 5.0 / 6};
  for (std::size_t k = 0; k < 3; ++k) {
    const TabSite& s = (*spots)[k];
    const double a = degrees[k] * kPi / 180;
    EXPECT_EQ(s.edge, edges[k]) << k;
    EXPECT_NEAR(s.t, ts[k], 1e-12) << k;
    EXPECT_NEAR(s.point.x, 100 + 40 * std::cos(a), 1e-9) << k;
    EXPECT_NEAR(s.point.y, 100 + 40 * std::sin(a), 1e-9) << k;
    EXPECT_NEAR(s.normal.x, std::cos(a), 1e-12) << k;
    EXPECT_NEAR(s.edge_length, 40 * kPi, 1e-12);
    EXPECT_EQ(s.kind, SiteKind::Arc);
    EXPECT_TRUE(s.holds);
  }
  EXPECT_EQ((*spots)[0].side, Side::PlusY);
  EXPECT_EQ((*spots)[1].side, Side::MinusX);
  EXPECT_EQ((*spots)[2].side, Side::PlusX);
}

TEST(ArcSpotSites, SeamsTurnThePattern) {
  // On a circle of four arcs the top lies on a seam: attempt 0 fails there and
  // attempt 1, turned by 5 degrees, places all three.
  const Polygon circle = four_arc_circle(100, 100, 40);
  const auto spots = arc_spot_sites(circle, piece_tab_goal(circle), ring_stock(), 6);
  ASSERT_TRUE(spots.has_value());
  ASSERT_EQ(spots->size(), 3u);
  const std::size_t edges[] = {1, 2, 3};
  const double ts[] = {5.0 / 90, 35.0 / 90, 65.0 / 90};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ((*spots)[k].edge, edges[k]) << k;
    EXPECT_NEAR((*spots)[k].t, ts[k], 1e-12) << k;
  }
  // A clockwise circle: the same spots, t measured the arc's way from each start.
  const auto reversed = arc_spot_sites(circle.reversed(), piece_tab_goal(circle), ring_stock(), 6);
  ASSERT_TRUE(reversed.has_value());
  for (std::size_t k = 0; k < 3; ++k) {
    const double a = (95.0 + 120.0 * k) * kPi / 180;
    EXPECT_NEAR((*reversed)[k].point.x, 100 + 40 * std::cos(a), 1e-9) << k;
    EXPECT_NEAR((*reversed)[k].normal.y, std::sin(a), 1e-12) << k;
  }
}

TEST(StockTabsOfPiece, CirclesWithoutReachFallBackToTheSelection) {
  // Stock on the right of the circle only: some spot of every attempt faces
  // away from it, so the tabs come from the holding arc candidates.
  PartGeometry disc("disc", two_arc_circle(100, 100, 40), 6);
  PanelContext right = ring_stock();
  right.stock = geometry::PolygonSet({rect(145, 0, 55, 200)});
  EXPECT_FALSE(arc_spot_sites(disc.outline, piece_tab_goal(disc.outline), right, 6).has_value());
  const StockTabs tabs = stock_tabs_of_piece(disc, right, 6);
  ASSERT_FALSE(tabs.chosen.empty());
  for (const TabSite& s : tabs.candidates) EXPECT_TRUE(s.holds);
  for (const TabSite& s : tabs.chosen) {
    EXPECT_EQ(s.kind, SiteKind::Arc);
    EXPECT_GT(s.point.x, 130);
  }
  // With stock all round, the equal spots.
  const StockTabs round = stock_tabs_of_piece(disc, ring_stock(), 6);
  EXPECT_EQ(round.chosen, *arc_spot_sites(disc.outline, round.goal, ring_stock(), 6));
  // A rounded rectangle is no circle: its tabs come from the selection, one
  // per side (perimeter 302.8: four), on a board whose edge stock holds everything.
  const PartGeometry rounded("r", rounded_rect(0, 0, 80, 80, 10), 6);
  PanelContext edges;
  edges.board_w = 80;
  edges.board_l = 80;
  edges.twice_cutter = 12;
  edges.edge_stock = true;
  const StockTabs r = stock_tabs_of_piece(rounded, edges, 6);
  ASSERT_EQ(r.chosen.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(r.chosen[k].kind, SiteKind::Prime);
    EXPECT_EQ(r.chosen[k].edge % 2, 0u);  // the straight sides
  }
}

TEST(StockTabsOfPiece, ScaleEdgeSitesAndDroppedCandidates) {
  // A 100 x 50 piece with stock below and to the right; its bottom edge lies on
  // a scale line that allows no tab.
  PanelContext p;
  p.stock = geometry::PolygonSet({rect(0, 0, 200, 15), rect(125, 0, 75, 100)});
  p.board_w = 200;
  p.board_l = 100;
  p.twice_cutter = 12;
  PartGeometry piece("p", rect(20, 20, 100, 50), 6);
  piece.edge_marks.push_back(EdgeMark{{20, 20}, {120, 20}, false, true});
  const StockTabs tabs = stock_tabs_of_piece(piece, p, 6);
  std::size_t scale = 0;
  for (const TabSite& s : tabs.candidates) {
    EXPECT_TRUE(s.holds);
    EXPECT_TRUE(s.side == Side::PlusX || s.side == Side::MinusY) << s.edge;
    if (s.edge == 0) {
      EXPECT_EQ(s.kind, SiteKind::ScaleEdge);
      ++scale;
    }
  }
  EXPECT_EQ(scale, 3u);
  // The scale side is covered only because no other site faces down.
  ASSERT_EQ(tabs.chosen.size(), 2u);
  EXPECT_EQ(tabs.chosen[0].side, Side::PlusX);
  EXPECT_EQ(tabs.chosen[1].kind, SiteKind::ScaleEdge);

  // A plain line that allows no tab forbids for good.
  piece.edge_marks[0].scale = false;
  for (const TabSite& s : stock_tabs_of_piece(piece, p, 6).candidates) EXPECT_NE(s.edge, 0u);
}

}  // namespace
}  // namespace kolvo::exporting
