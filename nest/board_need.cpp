// The board-need bound: each part's claimed area (its outline grown by half
// the least gap) over the usable area less the keep-outs, and the count of
// large rectangles no two of which share a board.
#include "nest/board_need.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numeric.h"
#include "nest/search/part_shape.h"

namespace kolvo::nest {
namespace {

double extent_x(const geometry::Rect& b) { return b.max_x - b.min_x; }
double extent_y(const geometry::Rect& b) { return b.max_y - b.min_y; }

// A length that is not a positive number counts as none.
double length_or_zero(double v) { return v > 0 ? v : 0; }

// Whether a w x h box fits within u x v unturned or, when allowed, turned a quarter.
bool fits_within(double w, double h, bool may_turn, double u, double v) {
  constexpr double kSlack = 1e-6;
  return (w <= u + kSlack && h <= v + kSlack) || (may_turn && h <= u + kSlack && w <= v + kSlack);
}

// The outline is an axis-parallel rectangle: four straight edges enclosing
// its whole bounding box.
bool is_rectangle(const geometry::Polygon& outline) {
  if (outline.size() != 4 || outline.has_arcs()) return false;
  const double box = extent_x(outline.bounds()) * extent_y(outline.bounds());
  return box > 0 && std::fabs(outline.signed_area()) >= box * (1 - 1e-9);
}

// The area the part claims on a board: its outline grown by r, half the least
// gap any neighbour keeps. A rectangle grows by its perimeter times r plus the
// round corners; any other connected outline by at least 2r along each row
// (or each column) through it, plus the caps beyond its extreme points. With
// `notches`, a non-rectangle takes grown_area_bound's rows and columns bound,
// which also counts notches too narrow for any neighbour.
double claimed_area(const NestPart& part, double r, OutlineAreaBound* notches) {
  const geometry::Rect& b = part.outline->bounds();
  const double w = extent_x(b), h = extent_y(b);
  const bool rectangle = is_rectangle(*part.outline);
  const double grown = rectangle ? 2 * r * (w + h) : 2 * r * std::fmax(w, h);
  const double plain = std::fabs(part.outline->signed_area()) + grown + M_PI * r * r;
  if (rectangle || notches == nullptr) return plain;
  return std::fmax(plain, notches->of(part.outline));
}

// The area of the union of the keep-outs within the rectangle [x0, x1] x [y0, y1].
double keep_out_area_within(const std::vector<KeepOut>& keep_outs, double x0, double y0, double x1, double y1) {
  std::vector<double> xs{x0, x1}, ys{y0, y1};
  struct Box {
    double x0, y0, x1, y1;
  };
  std::vector<Box> boxes;
  // Past 64 keep-outs the rest are left out: the blocked area only shrinks,
  // so the bound stays a bound, and the count of cells stays small.
  for (const KeepOut& k : keep_outs) {
    if (boxes.size() == 64) break;
    const Box c{std::fmax(k.x, x0), std::fmax(k.y, y0), std::fmin(k.x + k.width, x1), std::fmin(k.y + k.length, y1)};
    if (!(c.x1 > c.x0 && c.y1 > c.y0)) continue;
    boxes.push_back(c);
    xs.insert(xs.end(), {c.x0, c.x1});
    ys.insert(ys.end(), {c.y0, c.y1});
  }
  if (boxes.empty()) return 0;
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  double area = 0;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i)
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      const double cx = (xs[i] + xs[i + 1]) / 2, cy = (ys[j] + ys[j + 1]) / 2;
      const bool covered = std::any_of(boxes.begin(), boxes.end(), [&](const Box& c) {
        return cx > c.x0 && cx < c.x1 && cy > c.y0 && cy < c.y1;
      });
      if (covered) area += (xs[i + 1] - xs[i]) * (ys[j + 1] - ys[j]);
    }
  return area;
}

}  // namespace

BoardNeed board_need(const std::vector<NestPart>& request_parts, const SearchSettings& settings,
                     const std::vector<KeepOut>& keep_outs) {
  if (request_parts.empty()) return {0, 1};
  const double e = settings.edge_clearance > 0 ? settings.edge_clearance : 0;
  const double u = settings.area_width - 2 * e, v = settings.area_length - 2 * e;
  // Array cells of flagged parts may stand the second gap apart instead.
  double spacing = length_or_zero(settings.spacing);
  for (const NestPart& p : request_parts)
    if (p.spacing_b_x || p.spacing_b_y) spacing = std::fmin(spacing, length_or_zero(settings.spacing_b));
  // Every two parts stay the spacing apart, so the parts grown by half of it
  // (less the layout's tolerance) do not overlap and stay within the usable
  // area grown as much, off the keep-outs. A hole counts as its part's own
  // area: a true bound for parts without holes and, with holes, the target the
  // search is content with, as boards saved by parts in holes seldom repay its
  // passes.
  const double r = length_or_zero(spacing / 2 - 1e-3);

  // Parts that fit no board in any turn never take one.
  std::vector<const NestPart*> placeable;
  for (const NestPart& p : request_parts) {
    const geometry::Rect& b = p.outline->bounds();
    if (fits_within(extent_x(b), extent_y(b), p.may_quarter_turn, u, v)) placeable.push_back(&p);
  }
  if (placeable.empty()) return {1, 1};

  // The fill the order walk reads is that of the plain claims, notches not
  // counted, which its thresholds (kBoardWalkFill) are measured on.
  double volume = 0, plain_volume = 0;
  OutlineAreaBound notches(r);
  for (const NestPart* p : placeable) {
    volume += claimed_area(*p, r, &notches);
    plain_volume += claimed_area(*p, r, nullptr);
  }
  const double x0 = e - r, y0 = e - r, x1 = settings.area_width - e + r, y1 = settings.area_length - e + r;
  const double usable = (x1 - x0) * (y1 - y0) - keep_out_area_within(keep_outs, x0, y0, x1, y1);
  if (!(usable > 0)) return {1, 1};  // no part can be placed: no board opens
  const auto by_area = saturating_cast<std::int32_t>(std::ceil(volume / usable - 1e-6));
  const auto by_plain_area = saturating_cast<std::int32_t>(std::ceil(plain_volume / usable - 1e-6));

  // Hole-free rectangles longer than half the usable length and, the spacing
  // added, wider than half its width, in every turn they may take: no two
  // share a board, as side by side their lengths overlap and one above the
  // other their widths leave no room for the gap. The same across.
  auto large_count = [&](bool along_x) {
    std::int64_t n = 0;
    auto large_as = [&](double a, double b) {
      const double along = along_x ? a : b, across = along_x ? b : a;
      const double room_along = along_x ? u : v, room_across = along_x ? v : u;
      return 2 * along > room_along + 1e-3 && 2 * across + spacing > room_across + 1e-3;
    };
    for (const NestPart* p : placeable) {
      if (!is_rectangle(*p->outline) || (p->holes && !p->holes->empty())) continue;
      const double w = extent_x(p->outline->bounds()), h = extent_y(p->outline->bounds());
      if (large_as(w, h) && (!p->may_quarter_turn || large_as(h, w))) ++n;
    }
    return n;
  };
  const std::int64_t large = std::max(large_count(true), large_count(false));
  auto boards_of = [&](std::int64_t by) {
    const std::int64_t fewest = std::max<std::int64_t>({by, large, 1});
    return static_cast<std::uint32_t>(std::min<std::int64_t>(fewest, std::numeric_limits<std::int32_t>::max()));
  };
  return {boards_of(by_area), plain_volume / (usable * static_cast<double>(boards_of(by_plain_area)))};
}

std::uint32_t min_boards_for(const std::vector<NestPart>& request_parts, const SearchSettings& settings,
                             const std::vector<KeepOut>& keep_outs) {
  return board_need(request_parts, settings, keep_outs).fewest;
}

}  // namespace kolvo::nest
