/*
 * Builds one machining panel per nested board by running the planning stages in a fixed order. The
 * pieces are placed first, then the island plan names the web windows, which shape the stock
 * regions; those fill the context the tab planner reads, and the web cuts come last. A failure at
 * any stage ends the whole build, and no state outlives the call.
 */
#include "export/panels/tabbed_panels.h"

#include <cmath>
#include <string>

#include "base/cancellation.h"
#include "base/float_text.h"
#include "export/panels/holding_tabs.h"
#include "export/panels/island_plan.h"
#include "export/panels/stock_regions.h"
#include "export/panels/window_tabs.h"
#include "part/board_pieces.h"
#include "part/polygon_parts.h"

namespace kolvo::exporting {
namespace {

using geometry::Polygon;
using nest::NestError;
using part::PartGeometry;

Result<std::vector<PartGeometry>, NestError> place_board(const job::JobNest& job, const nest::NestBoard& board) {
  std::vector<PartGeometry> placed;
  placed.reserve(board.placements.size());
  for (const nest::Placement& p : board.placements) {
    if (current_token_cancelled()) return fail(NestError::cancelled());
    // The range test has to come before the lookup in `parts`, and a part without geometry fails
    // with the same message as a missing one.
    if (p.part < 0 || static_cast<std::size_t>(p.part) >= job.parts.size() || !job.parts[p.part].geometry) {
      return fail(NestError::input("no part " + std::to_string(p.part)));
    }
    // The remainder of a negative number is negative in C++, so 4 is added and the remainder taken
    // again: -1 gives 3, and 5 gives 1.
    const part::PiecePlacement at{p.x, p.y, p.part, static_cast<std::uint32_t>(((p.turns % 4) + 4) % 4)};
    auto piece = job.parts[p.part].geometry->placed(at);
    if (!piece) return fail(nest::error_from_display(piece.error()));
    placed.push_back(std::move(*piece));
  }
  return placed;
}

// Per piece, the holes that hold another piece, less the web windows: the
// waste round a piece in a web window is pocketed, not kept as stock.
std::vector<std::vector<Polygon>> occupied_windows(std::span<const PartGeometry> pieces,
                                                   std::span<const Polygon> web_windows) {
  std::vector<std::vector<Polygon>> occupied = part::occupied_holes(pieces);
  for (std::vector<Polygon>& holes : occupied) {
    // Only the inner lists shrink. The outer vector keeps one entry per piece, so index i still
    // means piece i when it is handed on.
    std::erase_if(holes, [&](const Polygon& hole) {
      for (const Polygon& web : web_windows) {
        if (part::bit_equal(hole, web)) return true;
      }
      return false;
    });
  }
  return occupied;
}

Result<TabbedPanel, NestError> build_panel(const job::JobNest& job, const nest::NestBoard& board, double d) {
  const job::SheetLayout& sheet = job.sheet;
  KOLVO_TRY(const std::vector<PartGeometry> pieces, place_board(job, board));
  std::vector<Polygon> outlines;
  outlines.reserve(pieces.size());
  for (const PartGeometry& piece : pieces) outlines.push_back(piece.outline);
  // Comes before the stock regions because its web windows are needed twice: to filter the
  // occupied holes and again in the classification itself.
  KOLVO_TRY(IslandPlan plan, plan_islands(pieces, d));
  const std::vector<std::vector<Polygon>> occupied = occupied_windows(pieces, plan.web_windows);
  KOLVO_TRY(StockRegions regions,
            classify_stock_regions(sheet.width, sheet.length, d, outlines, occupied, plan.web_windows));

  // The context fields are filled before the tab planner is called, as it receives this same
  // panel. Only `host_area` is moved out of the plan here; its links and islands are still needed
  // below.
  TabbedPanel panel;
  panel.stock = std::move(regions.stock);
  panel.enclosed_waste = std::move(regions.enclosed_waste);
  panel.window_hosts = std::move(plan.host_area);
  panel.board_w = sheet.width;
  panel.board_l = sheet.length;
  panel.twice_cutter = 2 * d;
  panel.edge_stock = sheet.edge_stock_on;

  // Only WEB_REMOVAL "arrays" sets the copies of an array closer than the part spacing.
  const bool arrays = sheet.keep_stock > sheet.array_gap;
  panel.holders = plan_holding_tabs(pieces, panel, d, arrays);
  // Has to follow the assignment of the holders, since it is given that list together with the
  // window links.
  window_tab_lists(plan.links, pieces, panel.holders);
  KOLVO_TRY(WebCuts web,
            web_cut_polygons(plan.islands, panel.enclosed_waste, pieces, d, sheet.keep_stock, arrays));
  panel.web_cuts = std::move(web.web_cuts);
  panel.loose_waste = std::move(web.loose_waste);
  return panel;
}

}  // namespace

Result<std::vector<TabbedPanel>, NestError> build_tabbed_panels(const job::JobNest& job, double d) {
  // Written as the negation of the accepted range, so NaN and infinities are refused along with
  // values outside it. Both limits themselves are accepted.
  if (!(std::isfinite(d) && d >= kLeastCutter && d <= kGreatestCutter)) {
    return fail(NestError::input("the cutter diameter must be a number from 0.5 to 12.7 mm, got " +
                                 format_display(d)));
  }
  std::vector<TabbedPanel> panels;
  panels.reserve(job.boards.size());
  for (const nest::NestBoard& board : job.boards) {
    // A board that fails returns from here, and the panels finished before it are dropped with the
    // vector.
    KOLVO_TRY(TabbedPanel panel, build_panel(job, board, d));
    panels.push_back(std::move(panel));
  }
  return panels;
}

}  // namespace kolvo::exporting
