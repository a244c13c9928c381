// A uniform grid over axis-aligned boxes, for point location and the
// triangulator's tests. Cells hold singly linked entry lists in flat arrays;
// the grid only grows. y up; cells row-major (col + row * cols); points outside
// fall into the border cells, so every query touches one valid cell.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "base/numeric.h"
#include "geometry/rect.h"

namespace kolvo::geometry {

class Polygon;

// The grid's shape for items whose boxes span width x height, aiming at about
// one item per cell with roughly square cells; each side holds 1 to 2048 cells.
struct GridDimensions {
  std::uint32_t cols = 1;
  std::uint32_t rows = 1;
  double inv_cell_width = 0;   // 0 in a direction without extent
  double inv_cell_height = 0;
};
GridDimensions grid_dimensions(double width, double height, std::uint64_t item_count);

struct BoxGrid {
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;  // end of a list / empty cell
  static constexpr std::uint32_t kMaxSide = 2048;

  std::vector<Rect> boxes;               // item boxes by id; empty for grids that test items themselves
  std::vector<std::uint32_t> cells;      // head entry of each cell, kNone when empty
  std::vector<std::uint32_t> entry_next; // next entry of the same cell, kNone at the end
  std::vector<std::uint32_t> entry_item; // item id of each entry
  double min_x = 0;
  double min_y = 0;
  double inv_cell_width = 0;
  double inv_cell_height = 0;
  std::uint32_t cols = 1;
  std::uint32_t rows = 1;

  // One empty cell at the origin.
  BoxGrid() : cells(1, kNone) {}

  // An empty grid with origin (min_x, min_y) sized for item_count items over
  // width x height; no boxes are stored.
  static BoxGrid with_extent(double min_x, double min_y, double width, double height,
                             std::uint64_t item_count);

  // The grid over the polygons' boxes, padded by the tolerance their edges need;
  // item id = position in the list. Fills each polygon's cache.
  static BoxGrid build(std::span<const Polygon> polygons);

  // Lists the item in every cell that the box overlaps (corners in either order).
  void insert(double x0, double y0, double x1, double y1, std::uint32_t id);

  // The cell of a point, always valid (clamped to the border cells; NaN maps to 0).
  // Inline: the clip engine's result tracing calls them for every point and edge.
  std::uint32_t cell_of(double x, double y) const { return col_of(x) + row_of(y) * cols; }
  std::uint32_t col_of(double x) const { return clamped_index((x - min_x) * inv_cell_width, cols); }
  std::uint32_t row_of(double y) const { return clamped_index((y - min_y) * inv_cell_height, rows); }

  // Calls visit(item id) for each entry of the cell, newest first.
  template <class Visit>
  void for_each_in_cell(std::uint32_t cell, Visit&& visit) const {
    if (cell >= cells.size()) return;
    for (std::uint32_t e = cells[cell]; e != kNone && e < entry_item.size(); e = entry_next[e]) {
      visit(entry_item[e]);
    }
  }

  // Calls visit(item id) for the entries of every cell that the box overlaps; an
  // item spanning several of those cells is visited once per cell.
  template <class Visit>
  void for_each_in_box(double x0, double y0, double x1, double y1, Visit&& visit) const {
    const std::uint32_t c0 = col_of(x0 < x1 ? x0 : x1), c1 = col_of(x0 < x1 ? x1 : x0);
    const std::uint32_t r0 = row_of(y0 < y1 ? y0 : y1), r1 = row_of(y0 < y1 ? y1 : y0);
    for (std::uint32_t r = r0; r <= r1; ++r) {
      for (std::uint32_t c = c0; c <= c1; ++c) for_each_in_cell(c + r * cols, visit);
    }
  }

  // Calls visit(item id) for each item of the point's cell whose stored box
  // contains the point (bounds included) and whose id is below item_count.
  template <class Visit>
  void for_each_candidate(double x, double y, std::size_t item_count, Visit&& visit) const {
    for_each_in_cell(cell_of(x, y), [&](std::uint32_t id) {
      if (id >= item_count || id >= boxes.size()) return;
      const Rect& b = boxes[id];
      if (b.min_x <= x && x <= b.max_x && b.min_y <= y && y <= b.max_y) visit(id);
    });
  }

 private:
  // floor(c) clamped to [0, count − 1], NaN as 0; truncation agrees with floor
  // from 0 up, and below 0 the answer is 0 either way.
  static std::uint32_t clamped_index(double c, std::uint32_t count) {
    if (!(c >= 0.0)) return 0;
    const double last = static_cast<double>(count - 1);
    if (c >= last) return count - 1;
    return static_cast<std::uint32_t>(c);
  }
};

}  // namespace kolvo::geometry
