/*
 * Builds the border round an order's placed parts and finds a spot for its number label.
 * build_order_block places the outlines, has order_outline grow and join them into one border,
 * then searches for the label inside that border and, failing that, close to the parts.
 * write_order_block turns and moves the label's strokes to the spot found. Outlines and strokes
 * follow one placement rule: quarter turns first, then a shift that brings the turned bounds'
 * lower corner to the placement's x and y.
 */
#include "job/order_block.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "geometry/boolean_ops.h"
#include "geometry/offset.h"
#include "geometry/polygon_set.h"
#include "job/place_one_part.h"
#include "mark_base/line_font.h"
#include "part/polygon_moves.h"
#include "part/polygon_parts.h"

namespace kolvo::job {

using geometry::Polygon;
using geometry::PolygonSet;
using nest::NestError;
using nest::NestPart;
using nest::Placement;

namespace {

// Carries a geometry failure over into the nest's error type by its display text; a success is
// moved out.
template <class T>
Result<T, NestError> from_geometry(geometry::GeometryResult<T> r) {
  if (!r) return fail(nest::error_from_display(r.error()));
  return std::move(*r);
}

PolygonSet set_of(Polygon polygon) {
  std::vector<Polygon> polygons;
  polygons.push_back(std::move(polygon));
  return PolygonSet::create(std::move(polygons));
}

// Offsets every outline by the distance, a negative one shrinking it. order_outline relies on both
// directions using these same options.
Result<PolygonSet, NestError> grown(const PolygonSet& set, double distance) {
  geometry::OffsetOptions options;
  options.threads = geometry::ThreadCount::one();
  options.miter_limit = 2.0;
  options.check = false;
  options.join = geometry::JoinType::Round;
  auto out = geometry::offset_polygon_set_checked(set, distance, options);
  if (!out) return fail(nest::error_from_display(out.error()));
  return std::move(*out);
}

// Counts separate pieces: an outer ring has a positive signed area, so holes are not counted.
std::size_t outer_count(const PolygonSet& set) {
  return static_cast<std::size_t>(
      std::count_if(set.polygons().begin(), set.polygons().end(), [](const Polygon& p) { return p.signed_area() > 0; }));
}

// Holes are dropped first, so a lone ring with holes counts as one piece. With no outer ring left,
// the failure is that of largest_outline_piece.
Result<Polygon, NestError> single_or_largest(const std::vector<Polygon>& polygons) {
  std::vector<Polygon> outer = outer_pieces(polygons);
  if (outer.size() == 1) return std::move(outer.front());
  return largest_outline_piece(outer);
}

// The mask brings any turn count into 0 to 3, negative ones included: -1 becomes 3 and 5 becomes
// 1.
Result<Polygon, NestError> turned_polygon(const Polygon& polygon, std::int32_t turns) {
  return nest::nest_result(part::turned_quarters(polygon, static_cast<unsigned>(turns & 3)));
}

// The rectangle clipped to the board's usable area; none when nothing of
// positive width and length is left.
std::optional<BoardRect> clipped_to_board(const BoardRect& r, nest::BoardSize board, double margin) {
  const double x0 = std::max(r.x, margin), y0 = std::max(r.y, margin);
  const double x1 = std::min(r.x + r.width, board.width - margin);
  const double y1 = std::min(r.y + r.length, board.length - margin);
  // Written as negated comparisons so that a NaN difference is refused along with zero and
  // negative ones. With a margin of 5, a rectangle from x = -2 to 8 keeps 5 to 8, while one from
  // -2 to 4 leaves nothing.
  if (!(x1 - x0 > 0) || !(y1 - y0 > 0)) return std::nullopt;
  return BoardRect{x0, y0, x1 - x0, y1 - y0};
}

// The limit of three characters also keeps the padding count in order_label_text from going below
// 1.
bool is_short_digit_run(std::string_view number) {
  return !number.empty() && number.size() <= 3 &&
         std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

geometry::Path turned_path(const geometry::Path& path, std::int32_t n) {
  geometry::Path out = path;
  for (std::int32_t i = 0; i < (n & 3); ++i) out = part::rotated_quarter_path(out);
  return out;
}

// Turning comes first because the bounds change with it. If the turned outline's left edge is at
// -20 and the placement's x is 100, the outline moves by 120.
Result<Polygon, NestError> placed_outline(const Polygon& outline, const Placement& placement) {
  auto turned = turned_polygon(outline, placement.turns);
  if (!turned) return fail(turned.error());
  const geometry::Rect& b = turned->bounds();
  return nest::nest_result(part::translated_polygon(*turned, placement.x - b.min_x, placement.y - b.min_y));
}

Result<std::vector<Polygon>, NestError> placed_outlines(const std::vector<Placement>& placements,
                                                       const std::vector<NestPart>& parts) {
  std::vector<Polygon> out;
  out.reserve(placements.size());
  for (const Placement& p : placements) {
    // A placement refers to its shape by index into parts, so the sign is checked before the cast
    // to an unsigned size. One bad index fails the whole call.
    if (p.part < 0 || static_cast<std::size_t>(p.part) >= parts.size())
      return fail(NestError::input("no shape " + std::to_string(p.part)));
    auto placed = placed_outline(*parts[static_cast<std::size_t>(p.part)].outline, p);
    if (!placed) return fail(placed.error());
    out.push_back(std::move(*placed));
  }
  return out;
}

std::vector<Polygon> outer_pieces(const std::vector<Polygon>& polygons) {
  std::vector<Polygon> out;
  for (const Polygon& p : polygons)
    if (p.signed_area() > 0) out.push_back(p.clone());
  return out;
}

// Areas compare by absolute value, so ring direction does not matter here, and of equal areas the
// last wins. An empty list is a failure, not an empty outline.
Result<Polygon, NestError> largest_outline_piece(const std::vector<Polygon>& polygons) {
  const Polygon* best = nullptr;
  for (const Polygon& p : polygons)
    if (best == nullptr || std::fabs(p.signed_area()) >= std::fabs(best->signed_area())) best = &p;
  if (best == nullptr) return fail(NestError::from_message("an order has no outline to border"));
  return best->clone();
}

// Pads numbers of one to three digits to four: "7" gives "#0007" and "123" gives "#0123". Longer
// numbers and those with other characters stay as they are, so "A1" gives "#A1".
std::string order_label_text(std::string_view number) {
  std::string text = "#";
  if (is_short_digit_run(number)) text.append(4 - number.size(), '0');
  text.append(number);
  return text;
}

// Grows each outline by the distance and unites the results. If that leaves one outer ring it is
// the border, without its holes; otherwise the gaps are bridged.
Result<Polygon, NestError> order_outline(const std::vector<Polygon>& polygons, double distance) {
  std::vector<PolygonSet> pieces;
  pieces.reserve(polygons.size());
  for (const Polygon& p : polygons) {
    auto g = grown(set_of(p.clone()), distance);
    if (!g) return fail(g.error());
    pieces.push_back(std::move(*g));
  }
  auto united = geometry::polygon_union_all(pieces, geometry::FillRule::NonZero);
  if (!united) return fail(nest::error_from_display(united.error()));
  const PolygonSet& u = *united;
  {
    std::vector<Polygon> outer = outer_pieces(u.polygons());
    if (outer.size() == 1) return std::move(outer.front());
  }

  // Bridge the pieces: grow the union until it is one piece, then shrink it
  // back by as much and keep the union with the grown parts, so only the gaps
  // between them are filled. Not positive, NaN or an extent that is not
  // finite would never end the doubling: such a search stops at once.
  const geometry::Rect& b = u.bounds();
  const double extent = (b.max_x - b.min_x) + (b.max_y - b.min_y);
  // With a distance of 5 and a gap of 30 between two grown parts, steps of 5 and 10 close at most
  // 10 and 20, and the step of 20 joins them. Each step starts again from the union u, so growth
  // does not add up from step to step.
  for (double a = distance;; a *= 2) {
    const bool bounded = std::isfinite(a) && a > 0 && std::isfinite(extent);
    std::optional<PolygonSet> g;
    if (bounded) {
      auto grown_union = grown(u, a);
      if (!grown_union) return fail(grown_union.error());
      g = std::move(*grown_union);
    }
    // The order of the tests matters: g is set only when bounded holds, so it is read last.
    // Passing the extent ends the search even if the pieces never became one.
    if (!bounded || a > extent || outer_count(*g) == 1) {
      std::vector<Polygon> shrunk;
      if (bounded) {
        auto back = grown(*g, -a);
        if (!back) return fail(back.error());
        shrunk = back->polygons();
      }
      // The union with u keeps the grown parts whole where shrinking did not give their shape back
      // exactly.
      auto joined = geometry::polygon_union(shrunk, u.polygons());
      if (!joined) return fail(nest::error_from_display(joined.error()));
      // If several pieces still remain, only the largest is bordered.
      return single_or_largest(joined->polygons());
    }
  }
}

OrderBlock write_order_block(const PartOrder& order, std::string_view label_text, const NestPart& label_part,
                             Polygon outline, const Placement& label_placement) {
  // The label part's rectangle turns without failing (it was built); should
  // the library refuse it anyway, the strokes stay where the rectangle is.
  double lx = 0, ly = 0;
  // Applies the rule of placed_outline to the strokes, which are turned in the same frame as the
  // label's rectangle. The shift must come from the rectangle's bounds, not the strokes' own, or
  // the text would sit off the spot the search reserved. With a turned left edge at -3 and a
  // placement x of 50, the strokes move by 53.
  if (auto t = turned_polygon(*label_part.outline, label_placement.turns)) {
    lx = t->bounds().min_x;
    ly = t->bounds().min_y;
  }
  std::vector<geometry::Path> strokes =
      mark_base::stroke_text_paths(mark_base::line_font(), label_text, 0, kOrderLabelHeight, kOrderLabelHeight);
  for (geometry::Path& path : strokes)
    path = part::translated_path(turned_path(path, label_placement.turns), label_placement.x - lx,
                                    label_placement.y - ly);
  return OrderBlock{order.placing, order.number, std::move(outline), std::move(strokes)};
}

// Finding no room for the label is not a failure: the block then keeps its number and border but
// has no strokes. Failures come only from placing, the geometry steps, the label search or too
// many parts.
Result<OrderBlock, NestError> build_order_block(const PartOrder& order, const std::vector<Placement>& placements,
                                                const std::vector<Placement>& obstacles,
                                                const std::vector<NestPart>& parts, nest::BoardSize board,
                                                double spacing, double margin, double border_offset) {
  auto outlines = placed_outlines(placements, parts);
  if (!outlines) return fail(outlines.error());
  auto outline = order_outline(*outlines, border_offset);
  if (!outline) return fail(outline.error());
  if (order.number.empty()) return OrderBlock{order.placing, {}, std::move(*outline), {}};

  if (parts.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return fail(NestError::input("number too large to fit in target type"));
  // The label takes the id just past the last part, so it matches no index in parts; the check
  // above makes sure that id fits.
  const auto label_id = static_cast<std::int32_t>(parts.size());
  const std::string text = order_label_text(order.number);
  const double width = mark_base::line_text_width(mark_base::line_font(), text, kOrderLabelHeight);
  auto rect = from_geometry(Polygon::rect(0, 0, width, kOrderLabelHeight));
  if (!rect) return fail(rect.error());
  const NestPart label = nest::nest_part_from_polygon(label_id, std::move(*rect), true);

  // Inside the border: the box of the border less the border is where the
  // label must not go.
  const geometry::Rect& ob = outline->bounds();
  auto box = from_geometry(Polygon::rect(ob.min_x, ob.min_y, ob.max_x - ob.min_x, ob.max_y - ob.min_y));
  if (!box) return fail(box.error());
  // What is left of the box is the corners and notches outside the border, passed to the search as
  // forbidden areas. A border that fills its box leaves none.
  auto outside = geometry::polygon_difference(set_of(std::move(*box)), std::vector<Polygon>{outline->clone()});
  if (!outside) return fail(nest::error_from_display(outside.error()));
  const BoardRect inside{ob.min_x, ob.min_y, ob.max_x - ob.min_x, ob.max_y - ob.min_y};
  auto placed = place_one_part(label, parts, obstacles, spacing, inside, outer_pieces(outside->polygons()));
  if (!placed) return fail(placed.error());
  // The label lies within the border, so the outline is used unchanged.
  if (*placed) return write_order_block(order, text, label, std::move(*outline), **placed);

  // Beside the parts: their box padded by half the spacing, then the same
  // with a band above for the label, each within the board's margins. The
  // band holds the label a whole spacing above the parts and half a spacing
  // below its top edge, where the search keeps it: 4h + 6 over the parts.
  // (3h + 6 leaves the band h short, so a positive spacing never fits there.)
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  // Starting from infinities lets the first outline set all four limits. These are the bounds of
  // the bare parts, not of the border, which is already grown by border_offset.
  for (const Polygon& p : *outlines) {
    const geometry::Rect& r = p.bounds();
    x0 = std::fmin(x0, r.min_x);
    y0 = std::fmin(y0, r.min_y);
    x1 = std::fmax(x1, r.max_x);
    y1 = std::fmax(y1, r.max_y);
  }
  const double h = spacing / 2;
  // With a spacing of 8, h is 4. For parts 50 long the first box is 58 long and the second 72, its
  // top 18 above the parts: 8 of spacing, 6 of label and 4 to the edge.
  const BoardRect candidates[] = {
      {x0 - h, y0 - h, (x1 - x0) + 2 * h, (y1 - y0) + 2 * h},
      {x0 - h, y0 - h, (x1 - x0) + 2 * h, (y1 - y0) + 4 * h + kOrderLabelHeight},
  };
  // The tighter box is tried first, so a label that fits among the parts adds no band above them.
  for (const BoardRect& candidate : candidates) {
    const std::optional<BoardRect> usable = clipped_to_board(candidate, board, margin);
    if (!usable) continue;
    auto beside = place_one_part(label, parts, obstacles, spacing, *usable, {});
    if (!beside) return fail(beside.error());
    if (!*beside) continue;
    // Moving the outlines away is fine here, as every path from this point returns and no later
    // candidate needs them.
    std::vector<Polygon> with_label = std::move(*outlines);
    auto label_outline = placed_outline(*label.outline, **beside);
    if (!label_outline) return fail(label_outline.error());
    with_label.push_back(std::move(*label_outline));
    // The border is built anew with the label as one more outline, so it encloses the label too
    // and bridges any gap to it.
    auto grown_outline = order_outline(with_label, border_offset);
    if (!grown_outline) return fail(grown_outline.error());
    return write_order_block(order, text, label, std::move(*grown_outline), **beside);
  }
  return OrderBlock{order.placing, order.number, std::move(*outline), {}};
}

}  // namespace kolvo::job
