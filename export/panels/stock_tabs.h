// The first step of the holding-tab planner for one placed piece: its goal
// (how many tabs, how far apart, over which bounds), its candidate sites that
// reach the holding stock, and its first tabs to that stock. A circular outline
// gets equally spaced spots when some turn of the pattern reaches stock at
// every spot.
//
// Conventions: millimetres in board coordinates, radians measured like atan2.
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
  std::vector<TabSite> candidates;  // every candidate that reaches stock, scale-edge copies included
  std::vector<TabSite> chosen;      // the tabs to the stock; later steps append to it
};

StockTabs stock_tabs_of_piece(const part::PartGeometry& piece, const PanelContext& panel, double d);

// Whether every edge of the outline is an arc about one centre (within 1e-6
// of the previous edge's).
bool is_circular_outline(const geometry::Polygon& outline);

// goal.count spots equally spaced in angle, spot 0 of the first attempt at the
// top, each kept clear of the arcs' ends; of 24 turns of the pattern by a 24th
// of its step, the first whose every spot reaches stock. None when none does.
std::optional<std::vector<TabSite>> arc_spot_sites(const geometry::Polygon& outline, const TabGoal& goal,
                                                   const PanelContext& panel, double d);

}  // namespace kolvo::exporting
