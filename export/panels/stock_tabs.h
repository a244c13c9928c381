// The holding-tab planner's first step for one piece: its goal, its candidate
// sites reaching stock, and its first tabs to the stock. A circular outline
// gets equally spaced spots when some turn of the pattern reaches stock at
// every spot. Millimetres in board coordinates, radians as atan2.
#pragma once

#include <optional>
#include <vector>

#include "export/panels/tab_sites.h"
#include "export/panels/tabbed_panel.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"

namespace kolvo::exporting {

// Bounds from the contour's box; spacing min(0.3 x the larger side, 30); 3
// tabs up to a perimeter of 300 mm, 4 up to 600, then one more per 150 mm up to 8.
TabGoal piece_tab_goal(const geometry::Polygon& contour);

struct StockTabs {
  TabGoal goal;
  std::vector<TabSite> candidates;  // those reaching stock, scale-edge copies included
  std::vector<TabSite> chosen;      // tabs to the stock; later steps append
};

StockTabs stock_tabs_of_piece(const part::PartGeometry& piece, const PanelContext& panel, double d);

// Every edge an arc about one centre (within 1e-6 of the previous edge's).
bool is_circular_outline(const geometry::Polygon& outline);

// goal.count spots equally spaced in angle, clear of the arcs' ends, spot 0 of
// the first attempt at the top; of 24 turns by a 24th of the step, the first
// whose every spot reaches stock, else none.
std::optional<std::vector<TabSite>> arc_spot_sites(const geometry::Polygon& outline, const TabGoal& goal,
                                                   const PanelContext& panel, double d);

}  // namespace kolvo::exporting
