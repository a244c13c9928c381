/*
 * Plans the tabs of all pieces in stages over lists that share the piece index. Stock tabs fill
 * the chosen sites first, bridges then link further pieces to those already held, and held pieces
 * are strengthened before each piece is assessed. Later stages work on the chosen sites left by
 * earlier ones, so the order matters. Tabs on holes are worked out separately during the
 * assessment.
 */
#include "export/panels/holding_tabs.h"

#include <algorithm>

#include "export/panels/bridges.h"
#include "export/panels/contour_tabs.h"
#include "export/panels/stock_tabs.h"
#include "export/panels/strengthen.h"
#include "export/panels/tab_candidates.h"
#include "export/panels/tab_selection.h"
#include "part/board_pieces.h"

namespace kolvo::exporting {

namespace {

// A token list may be shorter than the hole list; holes past its end count as 0.
std::uint8_t token_at(const std::vector<std::uint8_t>& tokens, std::size_t j) { return j < tokens.size() ? tokens[j] : 0; }

bool is_occupied(const geometry::Polygon& hole, const std::vector<geometry::Polygon>& occupied) {
  return std::find(occupied.begin(), occupied.end(), hole) != occupied.end();
}

PieceTabs assess(const part::PartGeometry& piece, const std::vector<TabSite>& sites, const TabGoal& goal, bool held,
                 const std::vector<geometry::Polygon>& occupied, double d) {
  PieceTabs out;
  // Being linked to the stock is not enough: a piece without sites is reported as not held.
  out.held = held && !sites.empty();
  out.well_held = out.held && hold_test(sites, goal);
  if (!out.well_held) out.note = out.held ? kWeaklyHeldNote : kNoStockNote;
  out.tabs = sorted_site_positions(sites);
  for (std::size_t j = 0; j < piece.holes.size(); ++j) {
    // One entry is pushed per hole, even an empty one, so inner_tabs keeps the index of
    // piece.holes.
    out.inner_tabs.push_back(hole_tab_positions(piece, j, is_occupied(piece.holes[j], occupied), d));
  }
  return out;
}

}  // namespace

std::vector<OutlineSpot> hole_tab_positions(const part::PartGeometry& piece, std::size_t j, bool occupied,
                                            double d) {
  const geometry::Polygon& hole = piece.holes[j];
  // This comes before the token tests, so an occupied hole gets its sites whatever its tokens say.
  if (occupied) {
    const std::vector<TabSite> candidates = tab_site_candidates(hole, {}, kArcCandidates, d, nullptr);
    std::vector<TabSite> chosen;
    select_tab_sites(chosen, candidates, piece_tab_goal(hole));
    return sorted_site_positions(chosen);
  }
  if (token_at(piece.glyph_tokens, j) != 0) return {};
  if (token_at(piece.block_tokens, j) != 0) {
    const WidthOrientation o = min_width_orientation(hole.vertices());
    // Stricter than the width test in contour_tab_positions: a 30 by 40 hole is wide enough there
    // but stops here, as 40 is below 52.5, while 20 by 40 goes on.
    if (o.length < 30.0 || o.length < 1.75 * o.width) return {};
  }
  const bool handle = j < piece.holes_groups.size() && piece.holes_groups[j] == "handle";
  // Four takes the general selection in contour_tab_positions, two the long-axis ends.
  return contour_tab_positions(hole, d, handle ? 4 : 2);
}

std::vector<PieceTabs> plan_holding_tabs(std::span<const part::PartGeometry> pieces, const PanelContext& panel,
                                         double d, bool arrays) {
  const std::size_t n = pieces.size();
  std::vector<TabGoal> goals;
  std::vector<std::vector<TabSite>> candidates;
  std::vector<std::vector<TabSite>> chosen;
  for (const part::PartGeometry& piece : pieces) {
    StockTabs tabs = stock_tabs_of_piece(piece, panel, d);
    goals.push_back(tabs.goal);
    candidates.push_back(std::move(tabs.candidates));
    chosen.push_back(std::move(tabs.chosen));
  }
  const std::vector<Bridge> bridges = board_bridges(pieces, d, arrays);
  // Needs the stock sites already in chosen, since a piece with at least one is what ties a chain
  // of bridges to the stock.
  const HeldPieces held = connect_held_pieces(bridges, chosen, goals, arrays);
  // Pieces left out of held_order are not strengthened, but still reach assess, which gives them
  // kNoStockNote.
  for (const std::size_t i : held.held_order) strengthen_held_piece(i, goals, candidates, chosen, bridges);
  const std::vector<std::vector<geometry::Polygon>> occupied = part::occupied_holes(pieces);
  std::vector<PieceTabs> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(assess(pieces[i], chosen[i], goals[i], held.held[i], occupied[i], d));
  }
  return out;
}

}  // namespace kolvo::exporting
