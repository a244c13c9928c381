// The holding-tab planner: for all pieces of a board at once, where the router
// leaves tabs so every piece stays attached to the surviving stock or, by a
// bridge, a held neighbour, with a hold report per piece. Calling thread; no
// state. Cost: the bridge search asks every pair whose boxes may face each
// other; every other step visits each piece once.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "export/panels/tabbed_panel.h"
#include "part/part_geometry.h"

namespace kolvo::exporting {

inline constexpr std::string_view kNoStockNote =
    "no surviving stock to hold to — every edge faces another part's cut; nest so an edge faces uncut stock, or add "
    "a manual tab";
inline constexpr std::string_view kWeaklyHeldNote =
    "weakly held — the tabs span too little of the part; nest with a neighbour or stock along another edge, or add a "
    "manual tab";

// One record per piece, in piece order. `pieces` in board coordinates and
// placement order; d the cutter diameter; `arrays` keeps more bridges between
// copies nested closer than other pieces. A piece that cannot be held says so
// in its record.
std::vector<PieceTabs> plan_holding_tabs(std::span<const part::PartGeometry> pieces, const PanelContext& panel,
                                         double d, bool arrays);

// On hole j: `occupied` when it holds another piece of the board (its tabs
// keep that stock joined to the host).
std::vector<OutlineSpot> hole_tab_positions(const part::PartGeometry& piece, std::size_t j, bool occupied,
                                            double d);

}  // namespace kolvo::exporting
