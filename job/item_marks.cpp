/*
 * Engraves next to each placed piece an arrow pointing at it and a label, on the board material
 * left between the pieces. For each board the free area is worked out once from the cut regions,
 * the edge band and the order blocks. The pieces are then taken in placement order, and the first
 * candidate that fits is kept. Its boxes join the list to avoid, so earlier pieces limit the
 * choices of later ones. A piece with no fitting candidate is reported by name and does not fail
 * the run; geometry failures and cancellation do.
 */
#include "job/item_marks.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "base/cancellation.h"
#include "geometry/boolean_ops.h"
#include "geometry/offset.h"
#include "geometry/point_location.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "job/order_block.h"
#include "mark_base/line_font.h"
#include "part/board_pieces.h"
#include "part/part_geometry.h"
#include "part/piece_name.h"
#include "part/polygon_moves.h"

namespace kolvo::job {

using geometry::Location;
using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;
using nest::NestError;

namespace {

// The search, in the order tried.
constexpr std::array<double, 3> kHeights = {2.5, 2.0, 1.5};
// The way the arrow points. {1, 0} comes first, so the arrow standing at the piece's low x side is
// the first tried.
constexpr std::array<Point, 4> kDirections = {Point{1, 0}, Point{-1, 0}, Point{0, 1}, Point{0, -1}};
// Fractions along the piece's side, the middle first and the places near the corners last.
constexpr std::array<double, 5> kPositions = {0.5, 0.25, 0.75, 0.1, 0.9};
// Which side of the shaft the label stands on.
constexpr std::array<double, 2> kSides = {-1, 1};
// Distance between tip trials, in mm.
constexpr double kAnchorStep = 0.25;
// How far beyond the cut width a tip is looked for, measured from the side of the piece's bounds.
constexpr double kAnchorReachPastCut = 1.5;
constexpr double kTipBandPastCut = 0.75;  // the band round a piece where an arrow tip may sit
constexpr double kHead = 0.28;            // arrowhead length and half width, in label heights
constexpr double kLabelGap = 0.6;         // between arrowhead and label
constexpr double kClearance = 0.5;        // from keep-outs, earlier marks, order borders and labels
constexpr double kFitArea = 1e-6;         // mm² of a box allowed outside the mark area

// Built on the first call and shared afterwards. Round joins keep the grown outline at the same
// distance round corners as along edges.
const geometry::OffsetOptions& one_thread_offset() {
  static const geometry::OffsetOptions options{geometry::ThreadCount::one(), 2.0, false, geometry::JoinType::Round};
  return options;
}

template <class T>
Result<T, NestError> from_geometry(geometry::GeometryResult<T> result) {
  if (!result) return nest::fail(nest::error_from_display(result.error()));
  return std::move(result).value();
}

template <class T>
Result<T, NestError> from_base(Result<T> result) {
  return nest::nest_result(std::move(result));
}

// A braced vector would have to copy the polygon out of its initializer list; push_back moves it.
std::vector<Polygon> one(Polygon polygon) {
  std::vector<Polygon> v;
  v.push_back(std::move(polygon));
  return v;
}

// The board's placements as the part layer's placements.
std::vector<part::PiecePlacement> piece_placements(const nest::NestBoard& board) {
  // The target's turns are unsigned, so negative counts are first brought into 0 to 3: -1 becomes
  // 3 and -6 becomes 2.
  std::vector<part::PiecePlacement> out;
  out.reserve(board.placements.size());
  for (const nest::Placement& p : board.placements)
    out.push_back({p.x, p.y, p.part, static_cast<std::uint32_t>(((p.turns % 4) + 4) % 4)});
  return out;
}

// The regions a board's order blocks keep free of item marks: each outline's
// band from 0.5 inside to 0.5 outside, and each label stroke's box grown by
// 0.5. A stroke without a point reserves nothing.
Result<std::vector<PolygonSet>, NestError> order_block_clearances(const std::vector<OrderBlock>& blocks) {
  std::vector<PolygonSet> out;
  for (const OrderBlock& block : blocks) {
    // The ring is the outline grown by the clearance minus the outline shrunk by it, so marks stay
    // possible within a block but not on its border.
    const PolygonSet outline = PolygonSet::create(one(block.outline.clone()));
    auto outer = from_geometry(geometry::offset_polygon_set_checked(outline, kClearance, one_thread_offset()));
    if (!outer) return nest::fail(outer.error());
    auto inner = from_geometry(geometry::offset_polygon_set_checked(outline, -kClearance, one_thread_offset()));
    if (!inner) return nest::fail(inner.error());
    auto band = from_geometry(geometry::polygon_difference(*outer, inner->polygons()));
    if (!band) return nest::fail(band.error());
    out.push_back(std::move(*band));
    for (const geometry::Path& stroke : block.label) {
      double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
      for (const Point& v : stroke.vertices) {
        min_x = std::fmin(min_x, v.x);
        min_y = std::fmin(min_y, v.y);
        max_x = std::fmax(max_x, v.x);
        max_y = std::fmax(max_y, v.y);
      }
      // A stroke without points leaves min at infinity and max at minus infinity and is skipped
      // here. A single point passes and reserves a 1 by 1 box.
      if (!(min_x <= max_x) || !(min_y <= max_y)) continue;
      auto box = from_geometry(Polygon::rect(min_x - kClearance, min_y - kClearance, max_x - min_x + 2 * kClearance,
                                             max_y - min_y + 2 * kClearance));
      if (!box) return nest::fail(box.error());
      out.push_back(PolygonSet::create(one(std::move(*box))));
    }
  }
  return out;
}

// The skeleton inside the edge band, less the order blocks' clearances. An
// edge band that leaves no board gives an empty area.
Result<PolygonSet, NestError> mark_area(std::span<const part::JobPart> parts,
                                        std::span<const part::PiecePlacement> placements,
                                        const std::vector<Polygon>& outlines, double width, double length,
                                        double cut_width, double edge_stock, const std::vector<OrderBlock>* blocks) {
  auto regions = from_base(part::board_cut_regions(parts, placements));
  if (!regions) return nest::fail(regions.error());
  auto area = from_base(part::board_skeleton(outlines, *regions, width, length, cut_width));
  if (!area) return nest::fail(area.error());
  // An edge stock of 0 or less means no band. With 5 on a 300 wide board, marks are limited to x
  // from 5 to 295.
  if (edge_stock > 0) {
    auto inside = Polygon::rect(edge_stock, edge_stock, width - 2 * edge_stock, length - 2 * edge_stock);
    if (!inside) return PolygonSet();  // the clamped band covers the whole board
    auto clipped = from_geometry(geometry::polygon_intersection(*area, PolygonSet::create(one(std::move(*inside)))));
    if (!clipped) return nest::fail(clipped.error());
    area = std::move(*clipped);
  }
  if (blocks != nullptr && !blocks->empty()) {
    auto clearances = order_block_clearances(*blocks);
    if (!clearances) return nest::fail(clearances.error());
    // Blocks may exist and still reserve nothing, in which case there is nothing to unite or
    // subtract.
    if (!clearances->empty()) {
      auto united = from_geometry(geometry::polygon_union_all(*clearances, geometry::FillRule::NonZero));
      if (!united) return nest::fail(united.error());
      auto rest = from_geometry(geometry::polygon_difference(*area, united->polygons()));
      if (!rest) return nest::fail(rest.error());
      area = std::move(*rest);
    }
  }
  return area;
}

// An axis-aligned box by its low corner and size, in board millimetres.
struct Box {
  double x = 0, y = 0, w = 0, h = 0;
};

// The smallest box round the points; with no points its size is minus infinity, which box_fits
// refuses.
Box box_of(std::initializer_list<Point> points) {
  double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
  for (const Point& p : points) {
    min_x = std::fmin(min_x, p.x);
    min_y = std::fmin(min_y, p.y);
    max_x = std::fmax(max_x, p.x);
    max_y = std::fmax(max_y, p.y);
  }
  return {min_x, min_y, max_x - min_x, max_y - min_y};
}

// Both axes have to be closer than the clearance for a conflict. A keep-out ending at x 10
// conflicts with a box starting at 10.4, provided they also meet in y, but not with one starting
// at 10.5.
bool comes_near(const nest::KeepOut& r, const Box& b) {
  return r.x + r.width + kClearance > b.x && b.x + b.w + kClearance > r.x && r.y + r.length + kClearance > b.y &&
         b.y + b.h + kClearance > r.y;
}

// Whether the box lies on the mark area, clear of everything avoided. A box
// without width or height never fits.
bool box_fits(const Box& b, const std::vector<nest::KeepOut>& avoid, const PolygonSet& area) {
  // Written as negated comparisons so that a NaN size is refused too.
  if (!(b.w > 0) || !(b.h > 0)) return false;
  for (const nest::KeepOut& r : avoid)
    if (comes_near(r, b)) return false;
  for (const Point& c : {Point{b.x, b.y}, Point{b.x + b.w, b.y}, Point{b.x, b.y + b.h}, Point{b.x + b.w, b.y + b.h}})
    if (geometry::locate_point(area, c.x, c.y) == Location::Outside) return false;
  // The corner test above is a cheap filter; it misses a hole or gap between the corners, which
  // the difference below finds. Only polygons whose bounds touch the box take part, which keeps
  // that operation small.
  std::vector<Polygon> near;
  for (const Polygon& p : area.polygons()) {
    const geometry::Rect& r = p.bounds();
    if (b.x + b.w >= r.min_x && r.max_x >= b.x && b.y + b.h >= r.min_y && r.max_y >= b.y) near.push_back(p.clone());
  }
  auto rect = Polygon::rect(b.x, b.y, b.w, b.h);
  if (!rect) return false;
  auto outside = geometry::polygon_difference(PolygonSet::create(one(std::move(*rect))), near);
  // A failed boolean counts as not fitting, so the search moves on to the next candidate instead
  // of ending the run.
  if (!outside) return false;
  double sum = 0;
  for (const Polygon& p : outside->polygons()) sum += p.signed_area();
  // The tolerance lets through the slivers that rounding can leave along a shared edge.
  return std::fabs(sum) < kFitArea;
}

// One candidate: the arrow's two strokes and the label's, with their boxes.
struct Candidate {
  std::vector<geometry::Path> paths;  // shaft, head, label strokes
  Box arrow;
  Box label;
};

// Lays out an arrow of length h ending at the tip and pointing along d, with the label beside its
// shaft. Along is measured in the arrow's direction and across at right angles to it. At h 2.5 the
// head reaches 0.7 back and 0.7 to each side, so the arrow's box is 2.5 by 1.4. Whether it fits is
// for the caller to test.
Candidate make_candidate(Point tip, Point d, double h, double side, std::string_view label) {
  const Point p{-d.y, d.x};
  auto at = [&](double along, double across) { return Point{tip.x + along * d.x + across * p.x, tip.y + along * d.y + across * p.y}; };
  Candidate c;
  const Point tail = at(-h, 0), head_left = at(-kHead * h, kHead * h), head_right = at(-kHead * h, -kHead * h);
  c.paths.push_back(part::path_from_points({tail, tip}));
  c.paths.push_back(part::path_from_points({head_left, tip, head_right}));
  c.arrow = box_of({tail, tip, head_left, head_right});

  const mark_base::LineFont& font = mark_base::line_font();
  const double text_width = mark_base::line_text_width(font, label, h);
  // From the shaft to the label's centre: half the text, the half width of the head, and the gap.
  // The label therefore starts 0.6 beyond the head, whatever its length.
  const double u = text_width / 2 + kHead * h + kLabelGap;
  const Point centre = at(-h / 2, side * u);
  const bool horizontal = d.x != 0;
  // The text runs across the arrow, so beside a horizontal one it is turned and its box is h wide
  // and as tall as the text is long.
  const double bw = horizontal ? h : text_width, bh = horizontal ? text_width : h;
  c.label = {centre.x - bw / 2, centre.y - bh / 2, bw, bh};
  // The quarter turn puts the text's height on the negative x side of its origin, so turned
  // strokes are shifted by a further h to land in the box.
  for (geometry::Path& stroke : mark_base::stroke_text_paths(font, label, 0, h, h)) {
    if (horizontal)
      c.paths.push_back(part::translated_path(turned_path(stroke, 1), c.label.x + h, c.label.y));
    else
      c.paths.push_back(part::translated_path(stroke, c.label.x, c.label.y));
  }
  return c;
}

// The first point stepping out from the piece's side, up to the reach, that
// lies inside the mark area; it must also lie inside the tip band.
std::optional<Point> anchor(const geometry::Rect& piece, Point d, double f, double reach, const PolygonSet& area,
                            const PolygonSet& tip_band) {
  const bool horizontal = d.x != 0;
  const double fixed = horizontal ? piece.min_y + f * (piece.max_y - piece.min_y)
                                  : piece.min_x + f * (piece.max_x - piece.min_x);
  // The arrow points at the piece, so it starts from the side facing its tail: pointing to +x it
  // begins at min_x and steps towards lower x.
  const double start = horizontal ? (d.x > 0 ? piece.min_x : piece.max_x) : (d.y > 0 ? piece.min_y : piece.max_y);
  for (int i = 0;; ++i) {
    const double c = i * kAnchorStep;
    // The negated comparison also ends the loop for a NaN reach. With a cut width of 0.2 the reach
    // is 1.7, and the trials run from 0 to 1.5, seven in all.
    if (!(c <= reach)) return std::nullopt;
    const Point t = horizontal ? Point{start - c * d.x, fixed} : Point{fixed, start - c * d.y};
    // Points still on the piece, in the cut or on the area's border are stepped over.
    if (geometry::locate_point(area, t.x, t.y) != Location::Inside) continue;
    // The steps start at the bounds, which can lie well away from a hollow or slanted outline. A
    // tip outside the band would seem to point at nothing, so this position is given up.
    if (geometry::locate_point(tip_band, t.x, t.y) != Location::Inside) return std::nullopt;
    return t;
  }
}

std::string text_of(const std::vector<std::string>& labels, std::int32_t id) {
  return id >= 0 && static_cast<std::size_t>(id) < labels.size() ? labels[static_cast<std::size_t>(id)] : "1";
}

// Whether the board's pieces belong to two or more orders (by number).
bool holds_several_orders(const nest::NestBoard& board, const std::vector<PartOrder>& part_orders) {
  // An id outside the order list is left out of the count, and pieces with the same order number
  // count once.
  std::set<std::string, std::less<>> numbers;
  for (const nest::Placement& p : board.placements)
    if (p.part >= 0 && static_cast<std::size_t>(p.part) < part_orders.size())
      numbers.insert(part_orders[static_cast<std::size_t>(p.part)].number);
  return numbers.size() >= 2;
}

// The item marks of one board, appended to `marks`; unmarked pieces named.
Result<void, NestError> mark_board(std::size_t board_index, const nest::NestBoard& board,
                                   std::span<const part::JobPart> parts, const std::vector<std::string>& labels,
                                   std::vector<nest::KeepOut> avoid, const PolygonSet& area,
                                   const std::vector<Polygon>& outlines, double cut_width,
                                   std::vector<document::BoardMark>& marks, std::vector<std::string>& unmarked) {
  // Shown and written panel numbers start at 1.
  const std::size_t B = board_index + 1;
  const double reach = cut_width + kAnchorReachPastCut;
  for (std::size_t k = 0; k < outlines.size(); ++k) {
    if (current_token_cancelled()) return nest::fail(NestError::cancelled());
    // Outlines and placements run in parallel: outline k has to belong to placement k.
    const std::int32_t id = board.placements[k].part;
    const bool named = id >= 0;
    const bool known = named && static_cast<std::size_t>(id) < parts.size();
    // Item numbers start at 1 as well. Widening before the addition keeps the largest item index
    // from wrapping, and a label that does not parse leaves item 1.
    std::uint64_t item = 1;
    if (known)
      if (auto name = part::parse_piece_id(parts[static_cast<std::size_t>(id)].label)) item = std::uint64_t{name->item} + 1;
    const std::string label = named ? text_of(labels, id) : "1";
    // The placement index k keeps several pieces of one item apart. Board 0, item index 2,
    // placement 4 and path 1 give panel-1-item-3-4-1.
    const std::string prefix = "panel-" + std::to_string(B) + "-item-" + std::to_string(item) + "-" + std::to_string(k);

    const Polygon& piece = outlines[k];
    auto tip_band = from_geometry(geometry::offset_polygon_set_checked(PolygonSet::create(one(piece.clone())),
                                                                       cut_width + kTipBandPastCut,
                                                                       one_thread_offset()));
    if (!tip_band) return nest::fail(tip_band.error());
    const geometry::Rect& bounds = piece.bounds();

    // Height is the outermost loop, so all 40 combinations of direction, position and side are
    // tried at 2.5 before the label shrinks to 2.0. The order of the loops is thus the order of
    // preference.
    std::optional<Candidate> found;
    if (reach >= 0)
      for (double h : kHeights) {
        for (const Point& d : kDirections) {
          for (double f : kPositions) {
            const auto tip = anchor(bounds, d, f, reach, area, *tip_band);
            if (!tip) continue;
            for (double side : kSides) {
              Candidate c = make_candidate(*tip, d, h, side, label);
              if (box_fits(c.arrow, avoid, area) && box_fits(c.label, avoid, area)) {
                found = std::move(c);
                break;
              }
            }
            if (found) break;
          }
          if (found) break;
        }
        if (found) break;
      }

    // A placement naming no known part has no geometry to take a name from, so it is reported by
    // its position, counted from 1.
    if (!found) {
      if (known)
        unmarked.push_back("panel " + std::to_string(B) + ", item " + std::to_string(item) + ", " +
                           part::shown_part_name(parts[static_cast<std::size_t>(id)].geometry->name));
      else
        unmarked.push_back("panel " + std::to_string(B) + ", placement " + std::to_string(k + 1));
      continue;
    }
    // Later pieces on this board must keep clear of these boxes. The list is this call's own copy,
    // so the next board starts again with the keep-outs alone.
    avoid.push_back({found->arrow.x, found->arrow.y, found->arrow.w, found->arrow.h});
    avoid.push_back({found->label.x, found->label.y, found->label.w, found->label.h});
    for (std::size_t j = 0; j < found->paths.size(); ++j)
      marks.push_back(document::BoardMark::create(std::move(found->paths[j]), 0, prefix + "-" + std::to_string(j),
                                                "engrave", "engrave score"));
  }
  return {};
}

}  // namespace

Result<ItemMarks, NestError> add_item_marks(const std::vector<std::vector<document::BoardMark>>& existing_marks,
                                            const std::vector<nest::NestBoard>& boards,
                                            std::span<const part::JobPart> parts,
                                            const std::vector<std::string>& full_labels,
                                            const std::vector<std::string>& plain_labels,
                                            const std::vector<PartOrder>& part_orders,
                                            std::vector<nest::KeepOut> keep_outs, double width, double length,
                                            double cut_width, double edge_stock,
                                            const std::vector<std::vector<OrderBlock>>& order_blocks) {
  ItemMarks result;
  result.board_marks.reserve(existing_marks.size());
  // The result has one entry for each list of existing marks. An index without a board gets its
  // marks back with nothing added.
  for (std::size_t i = 0; i < existing_marks.size(); ++i) {
    if (current_token_cancelled()) return nest::fail(NestError::cancelled());
    std::vector<document::BoardMark> marks;
    if (i < boards.size()) {
      const nest::NestBoard& board = boards[i];
      // The choice is made per board: full labels appear just where pieces of different orders lie
      // together.
      const std::vector<std::string>& labels =
          holds_several_orders(board, part_orders) ? full_labels : plain_labels;
      // Outlines and mark area are both derived from this one list, which keeps the order of the
      // board's placements that mark_board relies on.
      const std::vector<part::PiecePlacement> placements = piece_placements(board);
      auto outlines = from_base(part::board_piece_outlines(parts, placements));
      if (!outlines) return nest::fail(outlines.error());
      auto area = mark_area(parts, placements, *outlines, width, length, cut_width, edge_stock,
                            i < order_blocks.size() ? &order_blocks[i] : nullptr);
      if (!area) return nest::fail(area.error());
      auto marked = mark_board(i, board, parts, labels, keep_outs, *area, *outlines, cut_width, marks,
                               result.unmarked_pieces);
      if (!marked) return nest::fail(marked.error());
    }
    // Existing marks stay first and the new ones follow.
    result.board_marks.push_back(document::concat_board_marks(existing_marks[i], std::move(marks)));
  }
  return result;
}

}  // namespace kolvo::job
