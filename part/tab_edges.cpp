/*
 * Finds outline edges fit for holding tabs and pairs them up across the gap between two pieces.
 * tab_edge_candidates walks one outline through an OutlineEdges view, drops edges by length, then
 * by marks, then by comb shape, and hands each survivor to a callback. facing_edge_contacts
 * gathers the survivors of both pieces, tests each pair and spreads bridges over the overlap;
 * repeat_contacts asks the same of a piece and its shifted copy. Several tests are negated
 * comparisons, so that a NaN fails them.
 */
#include "part/tab_edges.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "geometry/measures.h"
#include "geometry/point_location.h"
#include "geometry/segment_points.h"
#include "part/polygon_moves.h"

namespace kolvo::part {

namespace {

using geometry::Point;
using geometry::Polygon;

// A dot product of unit vectors: directions less than about 2.6 degrees apart count as the same.
constexpr double kParallelDot = 0.999;
constexpr std::size_t kParallelSearch = 8;
constexpr double kCombPieceSide = 60.0;
// Normals may be up to about 8 degrees off exactly opposed.
constexpr double kFacingDot = -0.99;
constexpr double kContactSpacing = 30.0;
constexpr double kEndMargin = 22.0;
constexpr std::size_t kMaxContacts = 8;

// The edge measures of one outline; indices are taken modulo the vertex count.
class OutlineEdges {
 public:
  // Holds references to the outline and its vertex list, so the outline must outlive this object.
  explicit OutlineEdges(const Polygon& outline) : outline_(outline), v_(outline.vertices()), n_(v_.size()) {}

  std::size_t size() const { return n_; }
  // The second modulo brings negative indices back: with n = 4, -1 gives -1, then 3. n must not be
  // zero, which tab_edge_candidates checks before its first call.
  std::size_t wrap(std::ptrdiff_t i) const {
    const auto n = static_cast<std::ptrdiff_t>(n_);
    return static_cast<std::size_t>(((i % n) + n) % n);
  }
  Point vertex(std::ptrdiff_t i) const { return v_[wrap(i)]; }
  Point start(std::size_t i) const { return v_[i]; }
  Point end(std::size_t i) const { return v_[wrap(static_cast<std::ptrdiff_t>(i) + 1)]; }

  double length(std::size_t i) const { return geometry::norm(end(i) - start(i)); }

  Point direction(std::size_t i) const {
    const Point d = end(i) - start(i);
    const double m = geometry::norm(d);
    if (!(m >= 1e-9)) return {0.0, 0.0};
    return {d.x / m, d.y / m};
  }

  // An index past the arc list counts as straight, so an outline without arcs is straight
  // throughout. This is stricter than edge_tangent, which takes the straight direction for every
  // kind but Arc.
  bool is_straight(std::size_t i) const {
    const auto& arcs = outline_.edge_arcs();
    return i >= arcs.size() || arcs[i].kind == geometry::EdgeArcKind::Straight;
  }

  Point tangent(std::size_t i, bool at_end) const { return edge_tangent(outline_, i, !at_end); }

  // The outward normal: the left-hand normal (dy, -dx) / length, flipped when a
  // probe 0.1 mm out along it lands inside the outline. No direction for an
  // edge without length.
  Point normal(std::size_t i) const {
    const Point d = end(i) - start(i);
    const double h = geometry::norm(d);
    if (!(h >= 1e-9)) return {0.0, 0.0};
    Point n{d.y / h, -d.x / h};
    const Point probe = midpoint(start(i), end(i)) + n * 0.1;
    // On a square above the x axis, edge (0, 0) to (10, 0) gives (0, -1) and the probe (5, -0.1)
    // is outside, so it stays. Wound the other way, the edge gives (0, 1), the probe (5, 0.1) is
    // inside, and the normal flips to (0, -1).
    if (geometry::locate_point(outline_, probe.x, probe.y) == geometry::Location::Inside) n = n * -1.0;
    return n;
  }

  // The first of the next (or previous) edges, at most 8 and never more than
  // n - 1, running the same way as edge i.
  std::optional<std::size_t> parallel(std::size_t i, bool forward) const {
    const Point d = direction(i);
    const std::size_t reach = std::min(kParallelSearch, n_ - 1);
    for (std::size_t k = 1; k <= reach; ++k) {
      const auto step = static_cast<std::ptrdiff_t>(k);
      const std::size_t j = wrap(static_cast<std::ptrdiff_t>(i) + (forward ? step : -step));
      // An edge without length has a zero direction and a dot product of 0, so it neither matches
      // nor finds a match.
      if (dot(direction(j), d) > kParallelDot) return j;
    }
    return std::nullopt;
  }

  // Short against the outline's extent along its own direction.
  bool narrow(Point p, Point q) const {
    const double m = geometry::norm(q - p);
    if (!(m >= 1e-9)) return false;
    const Point u = (q - p) * (1.0 / m);
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    for (const Point& v : v_) {
      const double t = dot(v, u);
      lo = std::min(lo, t);
      hi = std::max(hi, t);
    }
    // With an extent of 100 mm along the edge, 49 mm is narrow and 50 mm is not.
    return hi - lo > 1e-9 && m < 0.5 * (hi - lo);
  }

  // A comb step: a narrow edge whose neighbours both fall back inwards by
  // more than 1e-6 and at most 20 mm, with a parallel edge behind it.
  bool step_top(std::size_t i) const {
    const Point n = normal(i);
    const Point p = start(i);
    const Point q = end(i);
    const auto s = static_cast<std::ptrdiff_t>(i);
    // Both values measure how far the far end of a neighbouring edge lies along the outward
    // normal: -18 is a step 18 mm high and passes, -25 is too deep, and a positive value means the
    // outline goes on outwards.
    const double a1 = dot(n, vertex(s - 1) - p);
    const double a2 = dot(n, vertex(s + 2) - q);
    const auto falls_back = [](double a) { return a >= -20.0 && a < -1e-6; };
    if (!falls_back(a1) || !falls_back(a2) || !narrow(p, q)) return false;
    const auto behind = [&](std::optional<std::size_t> j) { return j && dot(n, start(*j) - p) < -1e-6; };
    if (behind(parallel(i, true))) return true;
    return behind(parallel(i, false));
  }

  // The bottom of a notch: narrow, at least 1 mm back from the piece's
  // outermost point along its normal, and no longer than 1.25 x the comb step
  // beside it, if any.
  bool notch_bottom(std::size_t i) const {
    const Point n = normal(i);
    double t = -std::numeric_limits<double>::infinity();
    for (const Point& v : v_) {
      const double along = dot(n, v);
      if (!std::isnan(along)) t = std::max(t, along);
    }
    if (!(t - dot(n, midpoint(start(i), end(i))) >= 1.0) || !narrow(start(i), end(i))) return false;
    const auto step_length = [&](std::optional<std::size_t> j) { return j && step_top(*j) ? length(*j) : 0.0; };
    const double g = std::max(step_length(parallel(i, true)), step_length(parallel(i, false)));
    // Beside a 10 mm step, a bottom of up to 12.5 mm counts as a notch; a longer one is taken for
    // an ordinary edge. Without a step on either side there is no such limit.
    return g == 0.0 || length(i) <= 1.25 * g;
  }

  // A gap needs a step on both sides, so a notch with a step on one side alone does not qualify.
  bool comb_gap(std::optional<std::size_t> j) const {
    if (!j || !notch_bottom(*j)) return false;
    const auto step = [&](std::optional<std::size_t> k) { return k && step_top(*k) && length(*k) > 0.0; };
    return step(parallel(*j, true)) && step(parallel(*j, false));
  }

 private:
  const Polygon& outline_;
  const std::vector<Point>& v_;
  std::size_t n_;
};

enum class MarkState : std::uint8_t { Unmarked, TabMarked, Untabbable };

MarkState mark_state(Point start, Point end, std::span<const EdgeMark> marks, bool skip_scale_marks) {
  MarkState state = MarkState::Unmarked;
  for (const EdgeMark& mark : marks) {
    if (skip_scale_marks && mark.scale) continue;
    if (!geometry::segment_holds_points(mark.from, mark.to, start, end)) continue;
    // A covering mark without a tab settles the matter at once, even after a tab mark; a tab mark
    // lets the scan go on, so the order of the marks does not matter.
    if (!mark.tab) return MarkState::Untabbable;
    state = MarkState::TabMarked;
  }
  return state;
}

std::vector<TabEdge> candidates_of(const PartGeometry& piece, double tab_width) {
  std::vector<TabEdge> edges;
  tab_edge_candidates(piece.outline, piece.edge_marks, TabEdgeOptions{true, true}, tab_width,
                      [&](std::size_t edge, Point start, Point end, double length, Point normal) {
                        collect_tab_edge(edges, edge, start, end, length, normal);
                      });
  return edges;
}

}  // namespace

Side tab_side(Point n) {
  // Ties go to x: (-0.7, 0.7) is MinusX, and a zero normal is PlusX.
  if (std::fabs(n.x) >= std::fabs(n.y)) return n.x >= 0.0 ? Side::PlusX : Side::MinusX;
  return n.y >= 0.0 ? Side::PlusY : Side::MinusY;
}

Point edge_tangent(const Polygon& contour, std::size_t edge, bool at_start) {
  const std::vector<Point>& v = contour.vertices();
  if (v.empty()) return {0.0, 0.0};
  const std::size_t i = edge % v.size();
  const Point from = v[i];
  const Point to = v[(i + 1) % v.size()];
  const auto& arcs = contour.edge_arcs();
  if (i >= arcs.size() || arcs[i].kind != geometry::EdgeArcKind::Arc) {
    const Point d = to - from;
    const double m = geometry::norm(d);
    if (!(m >= 1e-9)) return {0.0, 0.0};
    return {d.x / m, d.y / m};
  }
  const Point r = (at_start ? from : to) - arcs[i].centre;
  const double m = geometry::norm(r);
  if (!(m > 0.0)) return {0.0, 0.0};
  const Point u{r.x / m, r.y / m};
  // At the point right of the centre u is (1, 0), so a counter-clockwise arc heads (0, 1) and a
  // clockwise one (0, -1).
  return arcs[i].clockwise ? Point{u.y, -u.x} : Point{-u.y, u.x};
}

void tab_edge_candidates(const Polygon& outline, std::span<const EdgeMark> edge_marks, TabEdgeOptions options,
                         double tab_width, const TabEdgeCollector& collect) {
  const OutlineEdges edges(outline);
  const std::size_t n = edges.size();
  if (n == 0) return;
  const geometry::Rect& box = outline.bounds();
  const bool comb_piece =
      options.comb_tests && std::min(box.max_x - box.min_x, box.max_y - box.min_y) > kCombPieceSide;
  for (std::size_t i = 0; i < n; ++i) {
    if (!edges.is_straight(i)) continue;
    const std::size_t before = edges.wrap(static_cast<std::ptrdiff_t>(i) - 1);
    const std::size_t after = edges.wrap(static_cast<std::ptrdiff_t>(i) + 1);
    // Compares tangents where the edges meet, so an arc that joins smoothly also counts as
    // carrying the edge on. Both ends must pass.
    const bool runs_straight = dot(edges.tangent(before, true), edges.tangent(i, false)) > kParallelDot &&
                               dot(edges.tangent(i, true), edges.tangent(after, false)) > kParallelDot;
    // For a 6 mm tab an edge between corners needs 9 mm, while one that its neighbours continue
    // needs 3 mm.
    const double shortest = runs_straight ? 3.0 : tab_width + 3.0;
    const double h = edges.length(i);
    if (std::isnan(h) || h < shortest) continue;
    const Point normal = edges.normal(i);
    const Point start = edges.start(i);
    const Point end = edges.end(i);
    const MarkState state = mark_state(start, end, edge_marks, options.skip_scale_marks);
    if (state == MarkState::Untabbable) continue;
    // Edges with a tab mark skip the comb tests, so a mark can keep a tab on a finger joint.
    if (state == MarkState::Unmarked && comb_piece) {
      if (edges.notch_bottom(i)) continue;
      // A step survives when the next parallel edge on either side is a gap between two steps; a
      // step without such a gap beside it is dropped.
      if (edges.step_top(i) && !edges.comb_gap(edges.parallel(i, true)) && !edges.comb_gap(edges.parallel(i, false))) {
        continue;
      }
    }
    collect(i, start, end, h, normal);
  }
}

// Divides by the length as given, so it must be the nonzero distance from start to end for the
// direction to be a unit vector.
void collect_tab_edge(std::vector<TabEdge>& edges, std::size_t edge, Point start, Point end, double length,
                      Point normal) {
  const Point d = end - start;
  edges.push_back(TabEdge{start, normal, edge, Point{d.x / length, d.y / length}, length});
}

std::vector<Bridge> facing_edge_contacts(const PartGeometry& first, std::uint64_t first_index,
                                              const PartGeometry& second, std::uint64_t second_index,
                                              double tab_width) {
  const std::vector<TabEdge> on_second = candidates_of(second, tab_width);
  const std::vector<TabEdge> on_first = candidates_of(first, tab_width);
  std::vector<Bridge> contacts;
  if (on_first.empty() || on_second.empty()) return contacts;
  // A 6 mm tab gives 7.5 mm and so the 22 mm floor; a 20 mm tab gives 25 mm.
  const double margin = std::max(1.25 * tab_width, kEndMargin);
  const double widest = 2.0 * tab_width;
  for (const TabEdge& s : on_first) {
    for (const TabEdge& p : on_second) {
      if (!(dot(s.normal, p.normal) <= kFacingDot)) continue;
      // Measured along the first edge's normal, so a second edge lying behind the first gives a
      // negative gap and is dropped.
      const double gap = dot(s.normal, p.start - s.start);
      if (!(gap > 1e-6 && gap <= widest)) continue;
      const double t1 = dot(s.direction, p.start - s.start);
      const double t2 = dot(s.direction, p.start + p.direction * p.length - s.start);
      // Clips the second edge to the first, with min and max since it may run either way. If the
      // first is 100 mm long and the second covers 20 to 180 along it, the overlap is 20 to 100
      // and a 22 mm margin leaves 42 to 78.
      const double from = margin + std::max(0.0, std::min(t1, t2));
      const double to = std::min(s.length, std::max(t1, t2)) - margin;
      if (to - from < 1e-6) continue;
      // Those 36 mm give floor(1.2) + 1 = 2 contacts, at 42 and 78. The added 1e-6 lets a stretch
      // of 30 mm, rounded slightly low, still get two.
      const double steps = std::floor((to - from + 1e-6) / kContactSpacing) + 1.0;
      std::size_t count = 1;
      // Clamping comes before the cast, so a huge value cannot overflow the integer: 300 mm gives
      // 11, cut to 8. NaN keeps the count at 1.
      if (!std::isnan(steps)) count = static_cast<std::size_t>(std::clamp(steps, 1.0, double(kMaxContacts)));
      for (std::size_t k = 0; k < count; ++k) {
        const double along =
            count == 1 ? (from + to) / 2.0 : from + static_cast<double>(k) * (to - from) / static_cast<double>(count - 1);
        const Point a = s.start + s.direction * along;
        const Point b = a + s.normal * gap;
        const TabSite site_a{a, s.normal, s.edge, along / s.length, s.length, SiteKind::Prime, tab_side(s.normal), true};
        // The position is projected back onto the second edge, since t counts from that edge's own
        // start. If it runs from 180 back to 20, the contact at 42 has t = 138 / 160 = 0.8625.
        const TabSite site_b{b,        p.normal, p.edge, dot(b - p.start, p.direction) / p.length,
                             p.length, SiteKind::Prime, tab_side(p.normal), true};
        contacts.push_back(Bridge{first_index, second_index, site_a, site_b});
      }
    }
  }
  return contacts;
}

Result<bool> repeat_contacts(const PartGeometry& piece, double tab_width, double gap, RepeatAxis axis) {
  const geometry::Rect& box = piece.outline.bounds();
  const double dx = axis == RepeatAxis::X ? box.max_x - box.min_x + gap : 0.0;
  const double dy = axis == RepeatAxis::Y ? box.max_y - box.min_y + gap : 0.0;
  // Outline, paths and points all get the same shift, so the copy's edge marks still cover the
  // edges they covered before. A piece 100 mm wide with a gap of 4 moves by 104.
  KOLVO_TRY(const PartGeometry copy,
            piece.map_points([dx, dy](const Polygon& p) { return translated_polygon(p, dx, dy); },
                             [dx, dy](const geometry::Path& p) { return translated_path(p, dx, dy); },
                             [dx, dy](Point p) { return Point{p.x + dx, p.y + dy}; }));
  return !facing_edge_contacts(piece, 0, copy, 1, tab_width).empty();
}

}  // namespace kolvo::part
