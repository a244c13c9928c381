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

// How many of a part's solid boxes the pair test takes, largest first: the
// test costs the cube of the boxes' pairs, and fewer boxes only weaken it.
constexpr std::size_t kSolidBoxes = 5;
// Parts put to the pair test, largest first: those beyond never raise the
// bound past what the largest already show.
constexpr std::size_t kPairParts = 48;
// The point tests (point against refused box) all pairs together may take:
// a few milliseconds.
constexpr std::int64_t kPairTests = 20'000'000;
// The steps the search for the largest clique may take.
constexpr std::int64_t kCliqueSteps = 100'000;

struct Box {
  double x0, y0, x1, y1;
};

// Corners past which a rectilinear part's grid of cells costs more than the
// bound saves.
constexpr std::size_t kGridCorners = 256;

// Boxes wholly inside the part's material (its outline less its holes), in
// the frame where its bounding box starts at the origin, largest first. For
// an outline and holes of axis-parallel straight edges: the grid of cells
// between their corners' coordinates, each inside or not (even-odd), and
// each row's and each column's runs of inside cells grown across as far as
// the run stays inside. For another hole-free outline of straight edges, its
// core (inner_box). Otherwise none.
std::vector<Box> solid_boxes(const NestPart& part) {
  const geometry::Rect& b = part.outline->bounds();
  std::vector<const geometry::Polygon*> rings{part.outline.get()};
  if (part.holes)
    for (const geometry::Polygon& h : *part.holes) rings.push_back(&h);
  bool rectilinear = true;
  std::size_t corners = 0;
  for (const geometry::Polygon* r : rings) {
    if (r->has_arcs() || r->size() < 3) return {};
    const auto& v = r->vertices();
    corners += v.size();
    for (std::size_t i = 0; i < v.size() && rectilinear; ++i) {
      const geometry::Point& p = v[i];
      const geometry::Point& q = v[(i + 1) % v.size()];
      rectilinear = p.x == q.x || p.y == q.y;
    }
  }
  std::vector<Box> out;
  if (!rectilinear || corners > kGridCorners) {
    if (rings.size() > 1) return {};
    const Bounds core = inner_box(part.outline->vertices());
    if (core.max_x > core.min_x && core.max_y > core.min_y)
      out.push_back({core.min_x - b.min_x, core.min_y - b.min_y, core.max_x - b.min_x, core.max_y - b.min_y});
    return out;
  }
  std::vector<double> xs, ys;
  for (const geometry::Polygon* r : rings)
    for (const geometry::Point& p : r->vertices()) {
      xs.push_back(p.x);
      ys.push_back(p.y);
    }
  for (auto* values : {&xs, &ys}) {
    std::sort(values->begin(), values->end());
    values->erase(std::unique(values->begin(), values->end()), values->end());
  }
  if (xs.size() < 2 || ys.size() < 2) return {};
  const std::size_t nx = xs.size() - 1, ny = ys.size() - 1;
  std::vector<char> inside(nx * ny, 0);  // cell (i, j) at j * nx + i
  for (std::size_t j = 0; j < ny; ++j) {
    const double mid = (ys[j] + ys[j + 1]) / 2;
    std::vector<double> crossings;  // where vertical edges cross the row
    for (const geometry::Polygon* r : rings) {
      const auto& v = r->vertices();
      for (std::size_t k = 0; k < v.size(); ++k) {
        const geometry::Point& p = v[k];
        const geometry::Point& q = v[(k + 1) % v.size()];
        if (p.x == q.x && (mid < p.y) != (mid < q.y)) crossings.push_back(p.x);
      }
    }
    if (crossings.size() % 2 != 0) return {};  // not a closed ring: no box is sure to lie inside
    for (std::size_t i = 0; i < nx; ++i) {
      const double cx = (xs[i] + xs[i + 1]) / 2;
      inside[j * nx + i] =
          static_cast<char>(std::count_if(crossings.begin(), crossings.end(), [&](double c) { return c > cx; }) % 2);
    }
  }
  auto at = [&](std::size_t i, std::size_t j) { return inside[j * nx + i] != 0; };
  // Cells [i0, i1) x [j0, j1) all inside.
  auto all_inside = [&](std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) {
    for (std::size_t j = j0; j < j1; ++j)
      for (std::size_t i = i0; i < i1; ++i)
        if (!at(i, j)) return false;
    return true;
  };
  auto add = [&](std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) {
    const Box box{xs[i0] - b.min_x, ys[j0] - b.min_y, xs[i1] - b.min_x, ys[j1] - b.min_y};
    if (std::none_of(out.begin(), out.end(), [&](const Box& o) {
          return o.x0 == box.x0 && o.y0 == box.y0 && o.x1 == box.x1 && o.y1 == box.y1;
        }))
      out.push_back(box);
  };
  for (std::size_t j = 0; j < ny; ++j)
    for (std::size_t i = 0; i < nx;) {
      if (!at(i, j)) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < nx && at(end, j)) ++end;
      std::size_t j0 = j, j1 = j + 1;
      while (j0 > 0 && all_inside(i, end, j0 - 1, j0)) --j0;
      while (j1 < ny && all_inside(i, end, j1, j1 + 1)) ++j1;
      add(i, end, j0, j1);
      i = end;
    }
  for (std::size_t i = 0; i < nx; ++i)
    for (std::size_t j = 0; j < ny;) {
      if (!at(i, j)) {
        ++j;
        continue;
      }
      std::size_t end = j;
      while (end < ny && at(i, end)) ++end;
      std::size_t i0 = i, i1 = i + 1;
      while (i0 > 0 && all_inside(i0 - 1, i0, j, end)) --i0;
      while (i1 < nx && all_inside(i1, i1 + 1, j, end)) ++i1;
      add(i0, i1, j, end);
      j = end;
    }
  std::sort(out.begin(), out.end(), [](const Box& a, const Box& c) {
    return (a.x1 - a.x0) * (a.y1 - a.y0) > (c.x1 - c.x0) * (c.y1 - c.y0);
  });
  if (out.size() > kSolidBoxes) out.resize(kSolidBoxes);
  return out;
}

// The boxes of a part w x h turned `turns` quarter turns (within its own
// bounding box, which starts at the origin again).
std::vector<Box> turned(const std::vector<Box>& boxes, double w, double h, int turns) {
  std::vector<Box> out;
  for (const Box& o : boxes) switch (turns) {
      case 0: out.push_back(o); break;
      case 1: out.push_back({h - o.y1, o.x0, h - o.y0, o.x1}); break;
      case 2: out.push_back({w - o.x1, h - o.y1, w - o.x0, h - o.y0}); break;
      default: out.push_back({o.y0, w - o.x1, o.y1, w - o.x0}); break;
    }
  return out;
}

// A part as the pair test sees it.
struct Solid {
  double w = 0, h = 0;  // its bounding box
  bool may_turn = false;
  std::vector<Box> boxes;  // in its own frame
};

// Whether a w x h box and another fit side by side or one above the other
// on a u x v area, `gap` apart, in some pair of the turns they may take.
bool boxes_share(const Solid& a, const Solid& c, double u, double v, double gap) {
  for (int ta = 0; ta < (a.may_turn ? 2 : 1); ++ta)
    for (int tc = 0; tc < (c.may_turn ? 2 : 1); ++tc) {
      const double aw = ta ? a.h : a.w, ah = ta ? a.w : a.h, cw = tc ? c.h : c.w, ch = tc ? c.w : c.h;
      if (!(aw <= u && ah <= v && cw <= u && ch <= v)) continue;
      if (aw + gap + cw <= u || ah + gap + ch <= v) return true;
    }
  return false;
}

// Whether the two parts' solid boxes can stand on one u x v area, at least
// `gap` apart, in some pair of the turns the parts may take: the second's
// offset from the first ranges over a box (both bounding boxes on the area)
// less the open boxes of offsets that bring two solid boxes nearer than the
// gap. The gap is a distance, so the offsets nearer than it are taken as
// boxes inside their rounded box: within the gap along one axis and
// overlapping along the other, or within the gap over the square root of two
// along both. Where some offset is left,
// one is left with its x at that range's low end or at a high end of a
// refused box, and its y alike (slide it left, then down, until it meets
// one), so those points alone are tried. As the solid boxes lie inside the
// parts, parts that could share an area could too. `budget` counts the
// point tests left; once spent, the parts are taken to share.
bool solids_share(const Solid& a, const Solid& c, double u, double v, double gap, std::int64_t& budget) {
  const int a_turns = a.may_turn ? 4 : 2, c_turns = c.may_turn ? 4 : 2;
  for (int ta = 0; ta < a_turns; ++ta) {
    const int qa = a.may_turn ? ta : 2 * ta;
    const double aw = qa % 2 ? a.h : a.w, ah = qa % 2 ? a.w : a.h;
    if (!(aw <= u && ah <= v)) continue;
    const std::vector<Box> ab = turned(a.boxes, a.w, a.h, qa);
    for (int tc = 0; tc < c_turns; ++tc) {
      const int qc = c.may_turn ? tc : 2 * tc;
      const double cw = qc % 2 ? c.h : c.w, ch = qc % 2 ? c.w : c.h;
      if (!(cw <= u && ch <= v)) continue;
      const std::vector<Box> cb = turned(c.boxes, c.w, c.h, qc);
      const Box range{aw - u, ah - v, u - cw, v - ch};
      std::vector<Box> refused;
      // Nearer than the gap across a corner too: within the square the
      // corner's round holds.
      const double diagonal = gap * 0.7071;
      for (const Box& p : ab)
        for (const Box& q : cb) {
          refused.push_back({p.x0 - q.x1 - gap, p.y0 - q.y1, p.x1 - q.x0 + gap, p.y1 - q.y0});
          refused.push_back({p.x0 - q.x1, p.y0 - q.y1 - gap, p.x1 - q.x0, p.y1 - q.y0 + gap});
          refused.push_back({p.x0 - q.x1 - diagonal, p.y0 - q.y1 - diagonal, p.x1 - q.x0 + diagonal, p.y1 - q.y0 + diagonal});
        }
      std::vector<double> xs{range.x0}, ys{range.y0};
      for (const Box& r : refused) {
        if (r.x1 >= range.x0 && r.x1 <= range.x1) xs.push_back(r.x1);
        if (r.y1 >= range.y0 && r.y1 <= range.y1) ys.push_back(r.y1);
      }
      budget -= static_cast<std::int64_t>(xs.size() * ys.size() * refused.size());
      if (budget < 0) return true;
      for (const double x : xs)
        for (const double y : ys)
          if (std::none_of(refused.begin(), refused.end(),
                           [&](const Box& r) { return x > r.x0 && x < r.x1 && y > r.y0 && y < r.y1; }))
            return true;
    }
  }
  return false;
}

// The most parts no two of which can share a board, found among the largest
// (kPairParts): a clique of the pairs solids_share refuses, by a search over
// the clique's growth capped in steps (any clique found is a bound).
std::int64_t parts_apart(const std::vector<const NestPart*>& placeable, double u, double v, double gap) {
  std::vector<const NestPart*> largest = placeable;
  auto area = [](const NestPart* p) {
    const geometry::Rect& b = p->outline->bounds();
    return extent_x(b) * extent_y(b);
  };
  std::stable_sort(largest.begin(), largest.end(), [&](const NestPart* a, const NestPart* c) { return area(a) > area(c); });
  // Smaller parts seldom keep another off their board: leaving them out only
  // weakens the bound, and keeps its cost to the few large ones.
  std::erase_if(largest, [&](const NestPart* p) { return 8 * area(p) <= u * v; });
  if (largest.size() > kPairParts) largest.resize(kPairParts);
  if (largest.size() < 2) return largest.size();
  std::vector<Solid> solids;
  for (const NestPart* p : largest) {
    const geometry::Rect& b = p->outline->bounds();
    solids.push_back({extent_x(b), extent_y(b), p->may_quarter_turn, {}});
  }
  const std::size_t n = solids.size();
  std::vector<std::vector<bool>> apart(n, std::vector<bool>(n, false));
  std::vector<bool> made(n, false);
  std::int64_t budget = kPairTests;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      if (boxes_share(solids[i], solids[j], u, v, gap)) continue;
      for (const std::size_t k : {i, j})
        if (!made[k]) {
          solids[k].boxes = solid_boxes(*largest[k]);
          made[k] = true;
        }
      if (solids[i].boxes.empty() || solids[j].boxes.empty()) continue;
      apart[i][j] = apart[j][i] = !solids_share(solids[i], solids[j], u, v, gap, budget);
    }
  std::int64_t best = 1, steps = 0;
  std::vector<std::size_t> clique;
  auto grow = [&](auto& self, const std::vector<std::size_t>& candidates) -> void {
    if (++steps > kCliqueSteps) return;
    best = std::max<std::int64_t>(best, static_cast<std::int64_t>(clique.size()));
    if (static_cast<std::int64_t>(clique.size() + candidates.size()) <= best) return;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      const std::size_t c = candidates[k];
      std::vector<std::size_t> next;
      for (std::size_t m = k + 1; m < candidates.size(); ++m)
        if (apart[c][candidates[m]]) next.push_back(candidates[m]);
      clique.push_back(c);
      self(self, next);
      clique.pop_back();
    }
  };
  std::vector<std::size_t> all(n);
  for (std::size_t i = 0; i < n; ++i) all[i] = i;
  grow(grow, all);
  return best;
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
  // Parts no two of which share a board, as their solid boxes show, the
  // holes' clearance counting where it is less than the spacing.
  double gap = spacing;
  for (const NestPart* p : placeable)
    if (p->holes && !p->holes->empty()) gap = std::fmin(gap, length_or_zero(settings.in_hole_clearance));
  const std::int64_t large = std::max({large_count(true), large_count(false),
                                       parts_apart(placeable, u + 1e-3, v + 1e-3, length_or_zero(gap - 1e-3))});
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
