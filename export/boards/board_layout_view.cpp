/*
 * Sets the boards out on a grid and gives each placement the matrix that carries its part's
 * coordinates to the sheet. The grid comes first because the total height enters every matrix
 * through the y flip. Boards and placements are then walked in order, and the first failure ends
 * the walk.
 */
#include "export/boards/board_layout_view.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "part/part_geometry.h"

namespace kolvo::exporting {

using nest::NestError;

namespace {

// The linear part of each quarter turn, the y flip into the sheet included.
constexpr SvgMatrix kTurns[4] = {
    {1, 0, 0, -1, 0, 0},
    {0, -1, -1, 0, 0, 0},
    {-1, 0, 0, 1, 0, 0},
    {0, 1, 1, 0, 0, 0},
};

}  // namespace

SheetGrid sheet_grid(std::uint64_t boards) {
  // The truncated root is a first guess that the loops below settle in integers: 5 boards start at
  // 2, rise to 3, and get (5 + 2) / 3 = 2 rows.
  std::uint64_t cols = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(boards)));
  if (cols < 1) cols = 1;
  while (cols * cols < boards) ++cols;
  while (cols > 1 && (cols - 1) * (cols - 1) >= boards) --cols;
  // Zero boards still give one row, as an unsigned rows - 1 in the caller would wrap at 0.
  const std::uint64_t rows = boards == 0 ? 1 : (boards + cols - 1) / cols;
  return {cols, rows};
}

Result<std::vector<PartPlacement>, NestError> board_layout_view(std::span<const part::JobPart> pieces,
                                                                std::span<const nest::NestBoard> boards,
                                                                double width, double length, double spacing) {
  const SheetGrid grid = sheet_grid(boards.size());
  const double height = static_cast<double>(grid.rows) * length + static_cast<double>(grid.rows - 1) * spacing;

  // The turned outline's least corner per part and turn: copies share their
  // part's geometry, so each is turned once.
  std::map<std::pair<const part::PartGeometry*, std::uint32_t>, geometry::Point> corners;
  std::vector<PartPlacement> out;
  for (std::size_t k = 0; k < boards.size(); ++k) {
    const double col = static_cast<double>(k % grid.cols);
    const double row = static_cast<double>(k / grid.cols);
    for (const nest::Placement& p : boards[k].placements) {
      if (p.part < 0 || static_cast<std::size_t>(p.part) >= pieces.size() ||
          pieces[static_cast<std::size_t>(p.part)].geometry == nullptr)
        return fail(NestError::input("no part " + std::to_string(p.part)));
      const part::JobPart& piece = pieces[static_cast<std::size_t>(p.part)];
      const part::PartGeometry& part = *piece.geometry;
      // The low two bits reduce turns modulo 4, negatives included: 5 acts as 1, -1 as 3.
      const std::uint32_t turns = static_cast<std::uint32_t>(p.turns) & 3u;
      auto corner = corners.find({&part, turns});
      if (corner == corners.end()) {
        KOLVO_TRY(part::PartGeometry turned, nest::nest_result(part.turned(turns)));
        const geometry::Rect& tb = turned.outline.bounds();
        corner = corners.emplace(std::pair{&part, turns}, geometry::Point{tb.min_x, tb.min_y}).first;
      }
      SvgMatrix affine = kTurns[turns];
      // Subtracting the turned corner puts it on (p.x, p.y): with a corner x of -15 and p.x 10 in
      // column 0, e is 25.
      affine.e = col * (width + spacing) + p.x - corner->second.x;
      affine.f = height - (row * (length + spacing) + p.y - corner->second.y);
      const geometry::Rect& own = part.outline.bounds();
      // The extents come from the unturned outline, so a 100 x 50 part reports 100 x 50 at any
      // turn.
      out.push_back({part.name, piece.item, own.max_x - own.min_x, own.max_y - own.min_y, affine, p.part});
    }
  }
  return out;
}

}  // namespace kolvo::exporting
