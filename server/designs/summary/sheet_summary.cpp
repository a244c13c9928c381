#include "server/designs/summary/sheet_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "base/parallel_map.h"

#include "geometry/offset.h"
#include "job/layout_check.h"
#include "geometry/polygon_set.h"
#include "product/part/board_pieces.h"
#include "product/part/piece_placement.h"

namespace kolvo::server {

namespace {

constexpr std::uint64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

std::int32_t capped(std::uint64_t count) { return static_cast<std::int32_t>(std::min(count, kMaxCount)); }
std::int32_t capped_sum(std::int32_t a, std::int32_t b) {
  return capped(static_cast<std::uint64_t>(std::max(a, 0)) + static_cast<std::uint64_t>(std::max(b, 0)));
}

bool same_bounds(const geometry::Rect& a, const geometry::Rect& b) {
  return a.min_x == b.min_x && a.min_y == b.min_y && a.max_x == b.max_x && a.max_y == b.max_y;
}

// The absolute area of the polygon offset by `distance` (0 keeps its size).
Result<double> offset_area(const geometry::Polygon& polygon, double distance) {
  geometry::GeometryResult<geometry::PolygonSet> grown =
      geometry::offset_polygon_set_checked(geometry::PolygonSet({polygon}), distance, geometry::OffsetOptions{});
  if (!grown) return fail(grown.error().to_error());
  double sum = 0.0;
  for (const geometry::Polygon& ring : grown->polygons()) sum += ring.signed_area();
  return std::abs(sum);
}

bool carries_back_marks(const job::JobNest& nest, std::int32_t piece) {
  if (piece < 0 || static_cast<std::size_t>(piece) >= nest.parts.size()) return false;
  const auto& geometry = nest.parts[static_cast<std::size_t>(piece)].geometry;
  return geometry != nullptr && geometry->back != nullptr;
}

// The share of the sheet the board's pieces use.
Result<double> board_use(const job::JobNest& nest, const nest::NestBoard& board) {
  std::vector<product::PiecePlacement> placements;
  placements.reserve(board.placements.size());
  for (const nest::Placement& p : board.placements)
    placements.push_back({p.x, p.y, p.part, static_cast<std::uint32_t>(std::max(p.turns, 0))});
  KOLVO_TRY(const std::vector<product::PartGeometry> placed, product::place_pieces(nest.parts, placements));
  const std::vector<std::vector<geometry::Polygon>> occupied = product::occupied_holes(placed);
  const double half_gap = nest.sheet.keep_stock / 2.0;

  double used = 0.0;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    KOLVO_TRY(const double outline, offset_area(placed[i].outline, half_gap));
    used += outline;
    for (const geometry::Polygon& hole : placed[i].holes) {
      const bool holds_a_piece = std::any_of(occupied[i].begin(), occupied[i].end(), [&](const geometry::Polygon& o) {
        return same_bounds(o.bounds(), hole.bounds());
      });
      KOLVO_TRY(const double cut_out, offset_area(hole, holds_a_piece ? 0.0 : -half_gap));
      used -= cut_out;
    }
  }
  return used / (nest.sheet.width * nest.sheet.length);
}

}  // namespace

Result<api_model::SheetSummary> stock_sizing_summary(const PartList& parts, const job::JobNest& nest) {
  api_model::SheetSummary summary;
  summary.parts = capped(parts.size());
  std::uint64_t pieces = 0;
  for (const product::CutListEntry& entry : parts) pieces = std::min(pieces + entry.quantity, kMaxCount);
  summary.pieces = capped(pieces);
  // A manual layout nests nothing: its pieces on no board wait in the Layout
  // tab's palette.
  const std::uint64_t unplaced = nest.unplaced.size() + job::manual_pieces_not_placed(nest);
  summary.unplaced = capped(unplaced);
  summary.fits = unplaced == 0;
  for (std::size_t i = 0; i < nest.boards.size(); ++i) {
    const auto& placements = nest.boards[i].placements;
    if (std::any_of(placements.begin(), placements.end(),
                    [&](const nest::Placement& p) { return carries_back_marks(nest, p.part); }))
      summary.back_boards.push_back(capped(i + 1));
  }
  // Boards apart on the program's one worker budget, results in board order.
  KOLVO_TRY(const std::vector<Result<double>> uses,
            parallel_map(std::span<const nest::NestBoard>(nest.boards),
                         [&nest](const nest::NestBoard& board) { return board_use(nest, board); }));
  for (const Result<double>& use : uses) {
    if (!use) return fail(use.error());
    summary.board_use.push_back(*use);
  }
  return summary;
}

std::optional<api_model::SheetSummary> design_sheet_summary(const product::OrderedMap<NestSlot>& slots) {
  std::optional<api_model::SheetSummary> merged;
  for (const auto& [stock_id, slot] : slots) {
    if (slot.last_good == nullptr) continue;
    Result<api_model::SheetSummary> stock = stock_sizing_summary(slot.parts, *slot.last_good);
    if (!stock) continue;
    if (!merged) merged = api_model::SheetSummary{};
    const std::int32_t boards_before = capped(merged->board_use.size());
    merged->parts = capped_sum(merged->parts, stock->parts);
    merged->pieces = capped_sum(merged->pieces, stock->pieces);
    merged->unplaced = capped_sum(merged->unplaced, stock->unplaced);
    merged->fits = merged->fits && stock->fits;
    for (const std::int32_t board : stock->back_boards) merged->back_boards.push_back(capped_sum(board, boards_before));
    merged->board_use.insert(merged->board_use.end(), stock->board_use.begin(), stock->board_use.end());
  }
  return merged;
}

}  // namespace kolvo::server
