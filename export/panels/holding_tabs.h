// The holding-tab planner: for all pieces of one board at once, where the
// router leaves tabs so that every piece stays attached until the job ends,
// either to the stock that survives around the pieces or, through a bridge,
// to a held neighbour; tabs on the holes' contours; and a hold report for
// every piece. Runs on the calling thread and keeps nothing between calls.
//
// Cost: the bridge search asks every pair of pieces whose boxes may face each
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

// One record per piece, in piece order. `pieces` are the board's placed pieces
// in board coordinates, in placement order; d is the cutter diameter; `arrays`
// keeps more bridges between copies nested closer than other pieces. Never
// fails: a piece that cannot be held says so in its record.
std::vector<PieceTabs> plan_holding_tabs(std::span<const part::PartGeometry> pieces, const PanelContext& panel,
                                         double d, bool arrays);

// The tab positions on hole j of a piece: `occupied` when the hole holds
// another piece of the board (its tabs keep that stock joined to the host).
std::vector<OutlineSpot> hole_tab_positions(const part::PartGeometry& piece, std::size_t j, bool occupied,
                                            double d);

}  // namespace kolvo::exporting
