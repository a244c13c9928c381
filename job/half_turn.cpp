/*
 * Nests a job on the board turned by half a turn, brings the result back into the real board's
 * frame, and picks the better of two layouts. Parts and keep-outs are turned first, the ordinary
 * order nest runs on them, and placements, block outlines and labels are then mapped back using
 * the unturned parts. The choice compares counts first and only on equal counts measures free
 * rectangles, which is the costly step. Both layouts must be in the real board's frame by then,
 * because they are measured against the same keep-outs.
 */
#include "job/half_turn.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "base/cancellation.h"
#include "job/order_nest.h"
#include "mark_base/art_transform.h"
#include "part/polygon_moves.h"
#include "part/polygon_parts.h"

namespace kolvo::job {

using geometry::Polygon;
using nest::NestError;
using nest::NestPart;
using nest::Placement;

namespace {

// The first part of each id.
std::unordered_map<std::int32_t, const NestPart*> parts_by_id(const std::vector<NestPart>& parts) {
  // The map points into `parts`, so the vector must outlive it and not be resized meanwhile.
  // emplace ignores a repeated id, which is what keeps the first part.
  std::unordered_map<std::int32_t, const NestPart*> index;
  for (const NestPart& p : parts) index.emplace(p.id, &p);
  return index;
}

// The extents of the placed part's bounds, exchanged for an odd turn.
std::pair<double, double> placed_extent(const NestPart& part, std::int32_t turns) {
  const geometry::Rect& b = part.outline->bounds();
  double w = b.max_x - b.min_x, h = b.max_y - b.min_y;
  // Comparing the remainder with 0 rather than 1 also catches negative odd turns, since -1 % 2 is
  // -1 in C++.
  if (turns % 2 != 0) std::swap(w, h);
  return {w, h};
}

Result<Polygon, NestError> half_turned(const Polygon& polygon) {
  return nest::nest_result(part::turned_quarters(polygon, 2));
}

}  // namespace

Result<std::vector<NestPart>, NestError> half_turned_parts(const std::vector<NestPart>& parts) {
  std::vector<NestPart> out;
  out.reserve(parts.size());
  for (const NestPart& p : parts) {
    auto outline = half_turned(*p.outline);
    if (!outline) return fail(outline.error());
    // A part with no hole list comes out with an empty one, not a null pointer.
    std::vector<Polygon> holes;
    if (p.holes)
      for (const Polygon& hole : *p.holes) {
        auto turned = half_turned(hole);
        if (!turned) return fail(turned.error());
        holes.push_back(std::move(*turned));
      }
    // The copy shares its polygons with the input part, so both pointers are replaced rather than
    // the polygons changed in place.
    NestPart turned = p;
    turned.outline = std::make_shared<const Polygon>(std::move(*outline));
    turned.holes = std::make_shared<const std::vector<Polygon>>(std::move(holes));
    out.push_back(std::move(turned));
  }
  return out;
}

std::vector<nest::KeepOut> half_turned_keep_outs(const std::vector<nest::KeepOut>& keep_outs, double W, double L) {
  std::vector<nest::KeepOut> out;
  out.reserve(keep_outs.size());
  // The corner furthest from the origin becomes the nearest one, hence the size is subtracted too:
  // x 0 and width 20 on a 300 wide board give x 280.
  for (const nest::KeepOut& k : keep_outs) out.push_back({W - k.x - k.width, L - k.y - k.length, k.width, k.length});
  return out;
}

Result<void, NestError> turn_layout_back(OrderNestResult& layout, const std::vector<NestPart>& parts, double W,
                                         double L) {
  const auto index = parts_by_id(parts);
  for (nest::NestBoard& board : layout.boards)
    for (Placement& p : board.placements) {
      const auto found = index.find(p.part);
      if (found == index.end()) continue;
      const auto [w, h] = placed_extent(*found->second, p.turns);
      // x and y are the low corner of the placed bounds, so the extent is subtracted as well: on W
      // 300, x 10 with width 50 becomes 240, leaving the same 10 on the other side. The turns stay
      // as they are, because the half turn of the part and the half turn of the board add up to a
      // full one.
      p.x = W - p.x - w;
      p.y = L - p.y - h;
    }
  // Takes (x, y) to (W - x, L - y): on a 300 by 200 board (10, 20) becomes (290, 180).
  const mark_base::Affine half_turn{-1, 0, 0, -1, W, L};
  for (std::vector<OrderBlock>& blocks : layout.order_blocks)
    for (OrderBlock& block : blocks) {
      auto outline = nest::nest_result(mark_base::transform_polygon(block.outline, half_turn));
      if (!outline) return fail(outline.error());
      block.outline = std::move(*outline);
      // The label keeps reading the same way: moved so that its box lands
      // where the half turn takes the box.
      double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
      bool any = false;
      for (const geometry::Path& path : block.label)
        for (const geometry::Point& v : path.vertices) {
          any = true;
          min_x = std::fmin(min_x, v.x);
          min_y = std::fmin(min_y, v.y);
          max_x = std::fmax(max_x, v.x);
          max_y = std::fmax(max_y, v.y);
        }
      // Without a vertex the box is still infinite and the shift below would be NaN, so such a
      // label is emptied. Otherwise the shift mirrors the box only: x from 10 to 30 on W 300 moves
      // by 260 to 270 to 290, the mirror of that span.
      if (!any) {
        block.label.clear();
        continue;
      }
      for (geometry::Path& path : block.label)
        path = part::translated_path(path, W - min_x - max_x, L - min_y - max_y);
    }
  return {};
}

Result<OrderNestResult, NestError> half_turned_layout(const std::vector<NestPart>& parts,
                                                      const std::vector<PartOrder>& part_orders,
                                                      const OrderNestOptions& options) {
  auto turned = half_turned_parts(parts);
  if (!turned) return fail(turned.error());
  OrderNestOptions turned_options = options;
  // Only the keep-outs need changing, as a half turn leaves the board's width and length as they
  // were. The part orders also still match, since the turned parts keep their ids and sequence.
  turned_options.keep_outs = half_turned_keep_outs(options.keep_outs, options.board_width, options.board_length);
  auto layout = nest_orders(*turned, part_orders, turned_options);
  if (!layout) return fail(layout.error());
  // The original parts serve here because a half turn does not alter the extents of a part's
  // bounds.
  auto back = turn_layout_back(*layout, parts, options.board_width, options.board_length);
  if (!back) return fail(back.error());
  return layout;
}

Result<double, NestError> largest_free_area(const std::vector<Placement>& placements,
                                            const std::vector<NestPart>& parts,
                                            const std::vector<nest::KeepOut>& keep_outs, double W, double L) {
  // Parts join the keep-outs as plain boxes, so room inside a hole or a hollow of an outline
  // counts as taken.
  std::vector<nest::KeepOut> rects = keep_outs;
  const auto index = parts_by_id(parts);
  for (const Placement& p : placements) {
    const auto found = index.find(p.part);
    if (found == index.end()) continue;
    const auto [w, h] = placed_extent(*found->second, p.turns);
    rects.push_back({p.x, p.y, w, h});
  }

  auto grid_lines = [&](double extent, auto start, auto size) {
    std::vector<double> lines = {0, extent};
    for (const nest::KeepOut& r : rects) {
      // Clamping keeps the grid on the board; a rectangle wholly beyond an edge adds just that
      // edge's line again, which the duplicate removal drops.
      lines.push_back(std::clamp(start(r), 0.0, extent));
      lines.push_back(std::clamp(start(r) + size(r), 0.0, extent));
    }
    // A rectangle with a NaN side covers no cell; its NaN lines are dropped
    // rather than left to poison the runs next to them.
    std::erase_if(lines, [](double v) { return std::isnan(v); });
    // strong_order sorts -0.0 before 0.0, while the == in unique then merges the two, so they
    // cannot form a cell of no width.
    std::sort(lines.begin(), lines.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    lines.erase(std::unique(lines.begin(), lines.end(), [](double a, double b) { return a == b; }), lines.end());
    return lines;
  };
  const std::vector<double> xs = grid_lines(W, [](const nest::KeepOut& r) { return r.x; },
                                            [](const nest::KeepOut& r) { return r.width; });
  const std::vector<double> ys = grid_lines(L, [](const nest::KeepOut& r) { return r.y; },
                                            [](const nest::KeepOut& r) { return r.length; });
  // A zero extent collapses to a single line and has no cells.
  if (xs.size() < 2 || ys.size() < 2) return 0.0;
  const std::size_t columns = xs.size() - 1, rows = ys.size() - 1;

  // The cells each rectangle covers (centre strictly inside), as the column
  // and row ranges whose centres pass the test, marked through a difference
  // array row by row.
  std::vector<double> cx(columns), cy(rows);
  for (std::size_t c = 0; c < columns; ++c) cx[c] = std::midpoint(xs[c], xs[c + 1]);
  for (std::size_t r = 0; r < rows; ++r) cy[r] = std::midpoint(ys[r], ys[r + 1]);
  auto strictly_inside = [](const std::vector<double>& centres, double low, double high) {
    // [first centre > low, first centre >= high); empty for NaN bounds.
    if (std::isnan(low) || std::isnan(high)) return std::pair<std::size_t, std::size_t>{0, 0};
    const auto first = static_cast<std::size_t>(std::upper_bound(centres.begin(), centres.end(), low) - centres.begin());
    const auto last = static_cast<std::size_t>(std::lower_bound(centres.begin(), centres.end(), high) - centres.begin());
    return std::pair<std::size_t, std::size_t>{first, std::max(first, last)};
  };
  // The extra column takes the closing mark of a rectangle reaching the last column. One covering
  // columns 1 and 2 adds 1 at column 1 and takes 1 off at column 3, so the running sum is raised
  // on 1 and 2 alone.
  std::vector<std::vector<std::int32_t>> marks(rows, std::vector<std::int32_t>(columns + 1, 0));
  for (const nest::KeepOut& k : rects) {
    const auto [c0, c1] = strictly_inside(cx, k.x, k.x + k.width);
    const auto [r0, r1] = strictly_inside(cy, k.y, k.y + k.length);
    if (c0 >= c1) continue;
    for (std::size_t r = r0; r < r1; ++r) {
      ++marks[r][c0];
      --marks[r][c1];
    }
  }

  // Row by row, the height of the free run ending at the row in each column
  // (row heights added in order since the column's last covered cell), and
  // the largest rectangle under those heights: for each column the widest
  // span of columns at least as high. The span's free run is its lowest
  // column's height, bit for bit, so this is the best run of every pair of
  // x lines.
  std::vector<double> height(columns, 0.0);
  std::vector<std::size_t> left(columns), right(columns), stack;
  stack.reserve(columns);
  double best = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    if (current_token_cancelled()) return fail(NestError::cancelled());
    std::int32_t cover = 0;
    const double row_height = ys[r + 1] - ys[r];
    for (std::size_t c = 0; c < columns; ++c) {
      cover += marks[r][c];
      // Overlapping rectangles raise the sum above 1, and one covering is enough to reset the run.
      height[c] = cover == 0 ? height[c] + row_height : 0.0;
    }
    stack.clear();
    // The stack holds columns of strictly rising height. After the pops its top is the nearest
    // lower column to the left, and the span starts just after it: for heights 3, 5, 4 the starts
    // are 0, 1, 1.
    for (std::size_t c = 0; c < columns; ++c) {
      while (!stack.empty() && height[stack.back()] >= height[c]) stack.pop_back();
      left[c] = stack.empty() ? 0 : stack.back() + 1;
      stack.push_back(c);
    }
    stack.clear();
    // The same scan from the right gives the exclusive end of each span: 3, 2, 3 for heights 3, 5,
    // 4. With columns 10 wide the candidates are 30 x 3, 10 x 5 and 20 x 4, so 90 wins.
    for (std::size_t c = columns; c-- > 0;) {
      while (!stack.empty() && height[stack.back()] >= height[c]) stack.pop_back();
      right[c] = stack.empty() ? columns : stack.back();
      stack.push_back(c);
    }
    for (std::size_t c = 0; c < columns; ++c)
      best = std::fmax(best, (xs[right[c]] - xs[left[c]]) * height[c]);  // a NaN candidate is ignored
  }
  return best;
}

Result<OrderNestResult, NestError> choose_layout(OrderNestResult first, OrderNestResult second,
                                                 const std::vector<NestPart>& parts,
                                                 const std::vector<nest::KeepOut>& keep_outs, double W, double L) {
  if (first.unplaced.size() != second.unplaced.size())
    return second.unplaced.size() < first.unplaced.size() ? std::move(second) : std::move(first);
  if (first.boards.size() != second.boards.size())
    return second.boards.size() < first.boards.size() ? std::move(second) : std::move(first);
  auto free_sum = [&](const OrderNestResult& layout) -> Result<double, NestError> {
    // Adding to -0.0 returns the other operand exactly, signed zeros included. A layout without
    // boards keeps -0.0, which compares equal to 0.
    double sum = -0.0;
    for (const nest::NestBoard& board : layout.boards) {
      if (current_token_cancelled()) return fail(NestError::cancelled());
      auto area = largest_free_area(board.placements, parts, keep_outs, W, L);
      if (!area) return fail(area.error());
      sum += *area;
    }
    return sum;
  };
  auto a = free_sum(first);
  if (!a) return fail(a.error());
  auto b = free_sum(second);
  if (!b) return fail(b.error());
  // The strict comparison is false for a tie and for a NaN on either side, which is how the first
  // layout wins both.
  return *b > *a ? std::move(second) : std::move(first);
}

}  // namespace kolvo::job
