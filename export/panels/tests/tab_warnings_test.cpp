#include "export/panels/tab_warnings.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "export/panels/tests/tab_shapes.h"

namespace kolvo::exporting {
namespace tab_warnings_test {

using namespace test_shapes;
using part::EdgeMark;
using part::PartGeometry;

constexpr double kPi = std::numbers::pi;

TEST(OutlinePerimeter, ArcExact) {
  const Polygon half_disc = arcs({{10, 0}, {-10, 0}}, {EdgeArc::arc({0, 0}, false), EdgeArc::straight()});
  const Polygon clockwise_half = arcs({{-10, 0}, {10, 0}}, {EdgeArc::straight(), EdgeArc::arc({0, 0}, true)});
  EXPECT_NEAR(outline_perimeter(two_arc_circle(0, 0, 10)), 20 * kPi, 1e-12);
  EXPECT_NEAR(outline_perimeter(four_arc_circle(5, 5, 10)), 20 * kPi, 1e-12);
  EXPECT_EQ(outline_perimeter(rect(0, 0, 100, 50)), 300.0);
  EXPECT_NEAR(outline_perimeter(half_disc), 10 * kPi + 20, 1e-12);
  EXPECT_NEAR(outline_perimeter(clockwise_half), 10 * kPi + 20, 1e-12);
  // An arc whose ends coincide counts as a full turn.
  const Polygon loop = arcs({{10, 0}, {10, 0}}, {EdgeArc::arc({0, 0}, false), EdgeArc::straight()});
  EXPECT_NEAR(outline_perimeter(loop), 20 * kPi, 1e-12);
  EXPECT_NEAR(outline_perimeter(obround(0, 0, 40, 10)), 80 + 20 * kPi, 1e-12);
}

// A 100 x 50 part whose bottom edge (edge 0) lies on a scale line and whose top
// edge (edge 2) lies on a plain line.
std::shared_ptr<const PartGeometry> scaled_part(const std::string& name, double line_off = 0.0) {
  auto part = std::make_shared<PartGeometry>(name, rect(0, 0, 100, 50), 6.0);
  part->edge_marks.push_back(EdgeMark{{0, -line_off}, {100, -line_off}, true, true});
  part->edge_marks.push_back(EdgeMark{{0, 50}, {100, 50}, true, false});
  return part;
}

struct Board {
  job::JobNest job;
  std::vector<TabbedPanel> panels;
};

Board board_of(std::vector<part::JobPart> parts, std::vector<std::int32_t> placed, std::vector<PieceTabs> holders) {
  Board b;
  b.job.parts = std::move(parts);
  nest::NestBoard board;
  for (const std::int32_t p : placed) board.placements.push_back(nest::Placement{0, 0, p, 0});
  b.job.boards.push_back(board);
  TabbedPanel panel;
  panel.holders = std::move(holders);
  b.panels.push_back(std::move(panel));
  return b;
}

PieceTabs holder(std::vector<OutlineSpot> tabs, bool well_held, std::string note = {}) {
  PieceTabs h;
  h.tabs = std::move(tabs);
  h.well_held = well_held;
  h.held = true;
  h.note = std::move(note);
  return h;
}

TEST(TabsOnFlaggedEdges, NotesAndScaleEdgePieces) {
  const std::vector<part::JobPart> parts{
      {"i", "0/left_side#0", scaled_part("left_side"), nullptr},
      {"i", "2/lid#1", scaled_part("lid"), nullptr},
      {"i", "not a piece id", scaled_part("base"), nullptr},
      {"i", "3/shelf#0", scaled_part("shelf", 1e-4), nullptr},
      {"i", "3/shelf#1", scaled_part("shelf", 2e-4), nullptr},
  };
  const Board b = board_of(parts, {0, 1, 2, 3, 4, 0},
                           {holder({{0, 0.2}, {0, 0.8}, {1, 0.5}}, true), holder({{2, 0.5}, {1, 0.5}}, false, "weak"),
                            holder({{0, 0.5}}, false, "loose"), holder({{0, 0.5}}, true), holder({{0, 0.5}}, true)});
  const auto reports = tabs_on_flagged_edges(b.job, b.panels, 0, 4);
  ASSERT_TRUE(reports.has_value()) << reports.error().message;
  // Only five holders for six placements; the panel is numbered 0 + 4 + 1;
  // parts named as people read them, and the item's two shelves told apart
  // as the panel's instructions number them (the one lid is just the lid).
  EXPECT_EQ(reports->notes, (std::vector<std::string>{"panel 5, item 3, lid: weak", "panel 5, item 1, base: loose"}));
  EXPECT_EQ(reports->scale_edge_pieces,
            (std::vector<std::string>{"panel 5, item 1, left side", "panel 5, item 1, base", "panel 5, item 4, shelf (4-1)"}));
  EXPECT_EQ(tab_warnings(*reports),
            (std::vector<std::string>{
                "panel 5, item 3, lid: weak", "panel 5, item 1, base: loose",
                "panel 5, item 1, left side: tabbed on a scale edge, having no other; sand the nib flush after cutting",
                "panel 5, item 1, base: tabbed on a scale edge, having no other; sand the nib flush after cutting",
                "panel 5, item 4, shelf (4-1): tabbed on a scale edge, having no other; sand the nib flush after cutting"}));
  EXPECT_TRUE(tab_warnings(TabReports{}).empty());
}

// A stock's own notes that open with their board number on after the boards
// of the stocks before it; other texts, and a "panel" that is no board's
// number, are left as they are.
TEST(TabsOnFlaggedEdges, TheJobsNotesNumberTheirBoardsOn) {
  const std::pair<std::string, std::string> cases[] = {
      {"panel 1: order 7 has no room for its number", "panel 5: order 7 has no room for its number"},
      {"panel 12, item 3, side: no room on the skeleton", "panel 16, item 3, side: no room on the skeleton"},
      {"panels 1 and 2 are thin", "panels 1 and 2 are thin"},
      {"panel 2x: odd", "panel 2x: odd"},
      {"panel : none", "panel : none"},
      {"two-sided job with no alignment pin row", "two-sided job with no alignment pin row"},
  };
  for (const auto& [text, numbered] : cases) EXPECT_EQ(with_panel_offset(text, 4), numbered) << text;
  EXPECT_EQ(with_panel_offset("panel 3: x", 0), "panel 3: x");
}

TEST(TabsOnFlaggedEdges, BoardsPastTheEndAndMissingParts) {
  const std::vector<part::JobPart> parts{{"i", "0/side#0", scaled_part("side"), nullptr}};
  const Board b = board_of(parts, {0}, {holder({{0, 0.5}}, false, "loose")});
  for (const std::size_t board : {1u, 7u}) {
    const auto none = tabs_on_flagged_edges(b.job, b.panels, board, 0);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(*none, TabReports{});
  }
  // A board the panels have but the job lacks.
  std::vector<TabbedPanel> two = b.panels;
  two.push_back(b.panels[0]);
  EXPECT_EQ(*tabs_on_flagged_edges(b.job, two, 1, 0), TabReports{});

  for (const std::int32_t bad : {1, -1}) {
    const Board broken = board_of(parts, {0, bad}, {holder({}, true), holder({}, true)});
    const auto failed = tabs_on_flagged_edges(broken.job, broken.panels, 0, 0);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), nest::NestError::input("no part " + std::to_string(bad)));
  }
}

}  // namespace
}  // namespace kolvo::exporting
