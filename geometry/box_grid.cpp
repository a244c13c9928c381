/*
 * Builds a uniform grid over the padded bounding boxes of polygons, so that a cell leads to the
 * polygons whose boxes touch it. build pads the boxes, takes their common extent, has with_extent
 * size an empty grid, then inserts each box under its polygon's index. A cell holds the head of a
 * linked list threaded through entry_item and entry_next, which grow in step.
 */
#include "geometry/box_grid.h"

#include <cmath>

#include "base/numeric.h"
#include "geometry/polygon.h"

namespace kolvo::geometry {
namespace {

// Saturating before clamping keeps a huge value from overflowing the conversion: 5e9 ends at `hi`.
std::uint32_t clamped_count(double value, std::int32_t lo, std::int32_t hi) {
  return static_cast<std::uint32_t>(kolvo::clamp(saturating_cast<std::int32_t>(value), lo, hi));
}

// Edge tolerance of a ring: the clip engine's 1e-9 spread over short edges
// and arcs, so the padded box holds every point the engine may call on the ring.
double padding_of(const Polygon& polygon) {
  double m = 0;
  const auto& v = polygon.vertices();
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point& p = v[i];
    const Point& q = v[(i + 1) % n];
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double len2 = dx * dx + dy * dy;
    // The padding grows as edges shrink: a length of 0.001 gives 1e-6. Edges shorter than 1e-9 are
    // skipped, which also avoids dividing by zero.
    if (len2 >= 1e-18) m = std::fmax(m, 1e-9 / std::sqrt(len2));
  }
  for (const EdgeSegment& s : polygon.segments()) {
    if (s.is_arc()) m = std::fmax(m, (2 + s.radius) * 1e-9);
  }
  return 2 * (m + 1e-9);
}

}  // namespace

// Aims at roughly square cells, about one per item: 200 by 100 with 8 items gives sqrt(16) = 4
// columns and 8 / 4 = 2 rows, each cell 50 by 50. No items count as one.
GridDimensions grid_dimensions(double width, double height, std::uint64_t item_count) {
  const double e = static_cast<double>(std::max<std::uint64_t>(std::min<std::uint64_t>(item_count, 0xFFFFFFFFu), 1));
  GridDimensions d;
  const auto side = static_cast<std::int32_t>(BoxGrid::kMaxSide);
  if (width > 0) d.cols = clamped_count(height > 0 ? std::ceil(std::sqrt(width * e / height)) : e, 1, side);
  if (height > 0) d.rows = clamped_count(std::ceil(e / d.cols), 1, side);
  // A flat extent gets an inverse of 0 instead of a division by zero.
  d.inv_cell_width = width > 0 ? d.cols / width : 0;
  d.inv_cell_height = height > 0 ? d.rows / height : 0;
  return d;
}

BoxGrid BoxGrid::with_extent(double min_x, double min_y, double width, double height,
                             std::uint64_t item_count) {
  const GridDimensions d = grid_dimensions(width, height, item_count);
  BoxGrid grid;
  grid.min_x = min_x;
  grid.min_y = min_y;
  grid.cols = d.cols;
  grid.rows = d.rows;
  grid.inv_cell_width = d.inv_cell_width;
  grid.inv_cell_height = d.inv_cell_height;
  grid.cells.assign(static_cast<std::size_t>(d.cols) * d.rows, kNone);
  return grid;
}

BoxGrid BoxGrid::build(std::span<const Polygon> polygons) {
  std::vector<Rect> boxes;
  boxes.reserve(polygons.size());
  for (const Polygon& polygon : polygons) {
    const Rect& b = polygon.bounds();
    const double h = padding_of(polygon);
    boxes.push_back(Rect{b.min_x - h, b.min_y - h, b.max_x + h, b.max_y + h});
  }
  double lo_x = 0, lo_y = 0, hi_x = 0, hi_y = 0;
  if (!boxes.empty()) {
    // Starting from the first box, not from zero, keeps the origin out of the extent when all
    // boxes lie far from it.
    lo_x = boxes[0].min_x, lo_y = boxes[0].min_y, hi_x = boxes[0].max_x, hi_y = boxes[0].max_y;
    for (const Rect& b : boxes) {
      lo_x = ieee_min(lo_x, b.min_x);
      lo_y = ieee_min(lo_y, b.min_y);
      hi_x = ieee_max(hi_x, b.max_x);
      hi_y = ieee_max(hi_y, b.max_y);
    }
  }
  BoxGrid grid = with_extent(lo_x, lo_y, hi_x - lo_x, hi_y - lo_y, polygons.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Rect& b = boxes[i];
    grid.insert(b.min_x, b.min_y, b.max_x, b.max_y, static_cast<std::uint32_t>(i));
  }
  // Moved only after the loop above has read them; ids in the cells index this array.
  grid.boxes = std::move(boxes);
  return grid;
}

// The corners may come in either order. A box over 2 columns and 3 rows adds 6 entries, so one id
// can turn up in several cells.
void BoxGrid::insert(double x0, double y0, double x1, double y1, std::uint32_t id) {
  const std::uint32_t c0 = col_of(std::fmin(x0, x1)), c1 = col_of(std::fmax(x0, x1));
  const std::uint32_t r0 = row_of(std::fmin(y0, y1)), r1 = row_of(std::fmax(y0, y1));
  for (std::uint32_t r = r0; r <= r1; ++r) {
    for (std::uint32_t c = c0; c <= c1; ++c) {
      const std::size_t cell = c + static_cast<std::size_t>(r) * cols;
      if (cell >= cells.size()) continue;
      const std::size_t index = entry_item.size();
      entry_item.push_back(id);
      // The new entry links to the cell's old head and then replaces it, so the latest insert
      // comes first in the list.
      entry_next.push_back(cells[cell]);
      cells[cell] = index >= kNone ? kNone : static_cast<std::uint32_t>(index);
    }
  }
}

}  // namespace kolvo::geometry
