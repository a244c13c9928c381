// The raw offset of one ring. The output is a vertex list with one entry per
// vertex (Straight or Arc, describing the edge to the next emitted vertex);
// concave corners emit back-tracks (v, corner, e) that the union removes.
//
// Terms: for edge i from p_i to p_(i+1), its start and end normals are unit
// vectors to the right of travel (zero for a zero-length straight edge); for a
// curved edge they are radial. The offset radius of a curved edge at a point is
// its radius there grown by d on the normal side; the edge collapses when that
// radius is 0.01 mm or less at its start. A corner is tangent when its two
// normals' dot product exceeds T, concave when d·cross(f, g) < 0. Straight
// edges with both ends within 1e-9 are left out before anything else.
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "base/numeric.h"
#include "geometry/arc_repair.h"
#include "geometry/measures.h"
#include "geometry/offset.h"

namespace kolvo::geometry {
namespace {

// Two points closer than this are one point, and a radius below it is no
// radius: the geometry's tolerance.
constexpr double kPointTol = 1e-9;
// Squared lengths below the squared tolerance: a vector too short to give a
// direction or a circle.
constexpr double kPointTol2 = kPointTol * kPointTol;
// Below this, the cross product of two unit directions (the sine between them)
// counts as zero: the lines are parallel and meet nowhere usable.
constexpr double kParallelSine = 1e-12;
// An angle about an arc's centre that passes the arc's end by more than this
// (radians) lies beyond the arc.
constexpr double kAngleTol = 1e-9;
// A point whose projection onto an offset segment passes its far end by more
// than this share of the segment's length lies beyond the segment.
constexpr double kPastEndShare = 1e-9;
// Offset curves whose centres and radii agree within this are one circle, and
// a curved edge whose offset radius is at most kCollapseRadius has collapsed
// to its centre (millimetres: well above rounding, below any cut feature).
constexpr double kSameCircle = 0.005;
constexpr double kCollapseRadius = 0.01;

Point rot(Point a) { return {-a.y, a.x}; }
double angle_about(Point c, Point p) { return std::atan2(p.y - c.y, p.x - c.x); }

// One offset edge near a corner: a line through `through` along `dir`, or a
// circle about `centre`.
struct OffsetCurve {
  bool straight;
  Point through;
  Point dir;
  Point centre;
  double radius;
};

std::optional<Point> line_line(const OffsetCurve& a, const OffsetCurve& b) {
  const double den = cross(a.dir, b.dir);
  if (std::fabs(den) < kParallelSine) return std::nullopt;
  return a.through + a.dir * (cross(b.through - a.through, b.dir) / den);
}

// Candidates of two offset curves, the first of each pair as the algorithm
// orders them; the one nearer `ref` wins, the first on a tie.
std::optional<Point> nearer(std::optional<Point> first, std::optional<Point> second, Point ref) {
  if (!first) return second;
  if (!second) return first;
  return norm2(*second - ref) < norm2(*first - ref) ? second : first;
}

std::optional<Point> line_circle(const OffsetCurve& line, const OffsetCurve& circle, Point ref) {
  const Point t = line.dir, pc = line.through - circle.centre;
  const double a = norm2(t), b = 2 * dot(t, pc), c = norm2(pc) - circle.radius * circle.radius;
  const double disc = b * b - 4 * a * c;
  if (a < kPointTol2 || disc < 0) return std::nullopt;
  const double root = std::sqrt(disc);
  return nearer(line.through + t * ((-b - root) / (2 * a)), line.through + t * ((-b + root) / (2 * a)), ref);
}

std::optional<Point> circle_circle(const OffsetCurve& one, const OffsetCurve& two, Point ref) {
  const Point delta = two.centre - one.centre;
  const double dd = norm(delta), o = one.radius, u = two.radius;
  if (dd < kPointTol || dd > o + u + kPointTol || dd < std::fabs(o - u) - kPointTol) return std::nullopt;
  const double a = (dd * dd + o * o - u * u) / (2 * dd);
  const double h = std::sqrt(std::fmax(0.0, o * o - a * a));
  const Point base = one.centre + delta * (a / dd);
  const Point side = Point{delta.y, -delta.x} * (h / dd);
  return nearer(base + side, base - side, ref);
}

// Where two offset curves meet near `ref`; two lines only when allowed.
std::optional<Point> meet(const OffsetCurve& j, const OffsetCurve& l, Point ref, bool lines_allowed) {
  if ((!j.straight && j.radius <= kPointTol) || (!l.straight && l.radius <= kPointTol)) return std::nullopt;
  if (j.straight && l.straight) return lines_allowed ? line_line(j, l) : std::nullopt;
  if (j.straight) return line_circle(j, l, ref);
  if (l.straight) return line_circle(l, j, ref);
  return circle_circle(j, l, ref);
}

class RingOffsetter {
 public:
  RingOffsetter(const RingOffsetParams& params, const std::vector<Point>& vertices,
                const std::vector<EdgeArc>& entries)
      : d_(params.distance), w_(params.miter_threshold), join_(params.join), p_(vertices),
        entries_(entries), n_(p_.size()) {
    tangent_ = kolvo::clamp(1 - 1 / std::fabs(d_), 0.99, 0.9999);
  }

  std::optional<Polygon> run();

 private:
  struct EdgeInfo {
    bool curved = false;
    bool clockwise = false;
    Point centre;
    Point start_normal;
    Point end_normal;
    std::optional<Point> bridge;
  };

  std::size_t next(std::size_t i) const { return (i + 1) % n_; }
  std::size_t prev(std::size_t i) const { return (i + n_ - 1) % n_; }
  double radius_at(std::size_t i, Point q) const {
    const double r = norm(q - edges_[i].centre);
    return edges_[i].clockwise ? r - d_ : r + d_;
  }
  bool is_collapsed_at(std::size_t i, Point q) const { return edges_[i].curved && radius_at(i, q) <= kCollapseRadius; }
  // Tangent or concave: the offsets of the two edges overlap instead of gaping.
  bool is_smooth(Point f, Point g) const { return dot(f, g) > tangent_ || d_ * cross(f, g) < 0; }

  OffsetCurve curve_of(std::size_t i, Point through, Point normal, Point at) const {
    const EdgeInfo& e = edges_[i];
    return {!e.curved, through, rot(normal), e.centre, e.curved ? radius_at(i, at) : 0};
  }

  void classify_edges();
  std::optional<Point> bridge_point(std::size_t k) const;
  void drop_inverting_bridges();
  bool is_beyond_edges(Point x, std::size_t j, std::size_t k, std::size_t l, Point a, Point b) const;
  std::optional<Point> corner_point(std::size_t j, std::size_t i, Point m, Point v, Point e) const;
  void emit_corner(std::size_t i);
  void join_corner(std::size_t j, std::size_t i, Point m, Point f, Point g, Point v, Point e);
  void square_corner(std::size_t j, std::size_t i, Point m, Point f, Point g, Point v, Point e);
  void clean_arcs();
  void coalesce_arcs();
  std::optional<Polygon> result() const;

  void emit(Point p, EdgeArc e = EdgeArc::straight()) {
    out_.push_back(p);
    out_arcs_.push_back(e);
  }

  double d_;
  double w_;
  JoinType join_;
  double tangent_;
  const std::vector<Point>& p_;
  const std::vector<EdgeArc>& entries_;
  std::size_t n_;
  std::vector<EdgeInfo> edges_;
  std::vector<Point> out_;
  std::vector<EdgeArc> out_arcs_;
};

std::optional<Polygon> RingOffsetter::run() {
  classify_edges();
  for (std::size_t k = 0; k < n_; ++k) {
    if (is_collapsed_at(k, p_[k])) edges_[k].bridge = bridge_point(k);
  }
  drop_inverting_bridges();
  for (std::size_t i = 0; i < n_; ++i) emit_corner(i);
  clean_arcs();
  coalesce_arcs();
  return result();
}

void RingOffsetter::classify_edges() {
  edges_.resize(n_);
  for (std::size_t i = 0; i < n_; ++i) {
    EdgeInfo& e = edges_[i];
    const Point a = p_[i], b = p_[next(i)];
    if (i < entries_.size() && entries_[i].kind != EdgeArcKind::Straight) {
      e.centre = entries_[i].centre;
      e.clockwise = entries_[i].clockwise;
      e.curved = norm(a - e.centre) > kPointTol && norm(b - e.centre) > kPointTol;
    }
    if (e.curved) {
      const double s = e.clockwise ? -1 : 1;
      e.start_normal = (a - e.centre) * (s / norm(a - e.centre));
      e.end_normal = (b - e.centre) * (s / norm(b - e.centre));
    } else {
      const Point delta = b - a;
      const double len2 = norm2(delta);
      const Point normal = len2 == 0 ? Point{0, 0} : Point{delta.y, -delta.x} * (1 / std::sqrt(len2));
      e.start_normal = e.end_normal = normal;
    }
  }
}

// Where the offsets of the neighbours of collapsed arc k meet, skipping it;
// only when both ends of k are tangent or concave.
std::optional<Point> RingOffsetter::bridge_point(std::size_t k) const {
  const std::size_t j = prev(k), l = next(k);
  if (!is_smooth(edges_[j].end_normal, edges_[k].start_normal) ||
      !is_smooth(edges_[k].end_normal, edges_[l].start_normal)) {
    return std::nullopt;
  }
  const Point f = edges_[j].end_normal, g = edges_[l].start_normal;
  const Point a = p_[k] + f * d_, b = p_[next(k)] + g * d_;
  const OffsetCurve cj = curve_of(j, a, f, p_[k]);
  const OffsetCurve cl = curve_of(l, b, g, p_[next(k)]);
  const std::optional<Point> x = meet(cj, cl, midpoint(a, b), true);
  if (!x || is_beyond_edges(*x, j, k, l, a, b)) return std::nullopt;
  return x;
}

// Each bridge is checked on its own, so a straight edge bridged at both ends
// can still vanish, its bridges in the wrong order along it; joined through
// them the ring would keep a region the shape has shrunk away from. Both
// bridges go and the arcs fall back to the back-track through their centres,
// which the union resolves like a sharp corner. Repeated until none inverts.
void RingOffsetter::drop_inverting_bridges() {
  bool changed = true;
  while (changed) {
    changed = false;
    for (std::size_t i = 0; i < n_; ++i) {
      if (edges_[i].curved) continue;
      const std::size_t before = prev(i), after = next(i);
      if (before == i || after == i) continue;
      std::optional<Point>& start = edges_[before].bridge;
      std::optional<Point>& end = edges_[after].bridge;
      if (!start && !end) continue;
      const Point s = start ? *start : p_[i] + edges_[i].start_normal * d_;
      const Point e = end ? *end : p_[after] + edges_[i].end_normal * d_;
      if (dot(e - s, p_[after] - p_[i]) > 0) continue;
      start.reset();
      end.reset();
      changed = true;
    }
  }
}

// Does X lie past the far end of the offset of j (which ends at a) or of l
// (which starts at b)?
bool RingOffsetter::is_beyond_edges(Point x, std::size_t j, std::size_t k, std::size_t l, Point a,
                                    Point b) const {
  const EdgeInfo& ej = edges_[j];
  const EdgeInfo& el = edges_[l];
  if (!ej.curved) {
    const Point s = (p_[j] + ej.end_normal * d_) - a;
    if (norm2(s) >= kPointTol2 && dot(x - a, s) / norm2(s) > 1 + kPastEndShare) return true;
  } else if (norm2(p_[j] - ej.centre) > kPointTol2) {
    const double start = angle_about(ej.centre, p_[j]);
    const double to_x = arc_sweep(start, angle_about(ej.centre, x), ej.clockwise);
    const double to_end = arc_sweep(start, angle_about(ej.centre, p_[k]), ej.clockwise);
    if (std::fabs(to_x) > std::fabs(to_end) + kAngleTol) return true;
  }
  if (!el.curved) {
    const Point s = (p_[next(l)] + el.start_normal * d_) - b;
    if (norm2(s) >= kPointTol2 && dot(x - b, s) / norm2(s) > 1 + kPastEndShare) return true;
  } else if (norm2(p_[next(k)] - el.centre) > kPointTol2) {
    const double start = angle_about(el.centre, p_[next(k)]);
    const double to_x = arc_sweep(start, angle_about(el.centre, x), el.clockwise);
    const double to_end = arc_sweep(start, angle_about(el.centre, p_[next(l)]), el.clockwise);
    if (std::fabs(to_x) > std::fabs(to_end) + kAngleTol) return true;
  }
  return false;
}

std::optional<Point> RingOffsetter::corner_point(std::size_t j, std::size_t i, Point m, Point v, Point e) const {
  const OffsetCurve cj = curve_of(j, v, edges_[j].end_normal, m);
  const OffsetCurve ci = curve_of(i, e, edges_[i].start_normal, m);
  return meet(cj, ci, midpoint(v, e), false);
}

void RingOffsetter::emit_corner(std::size_t i) {
  const std::size_t j = prev(i);
  const Point m = p_[i];
  const Point f = edges_[j].end_normal, g = edges_[i].start_normal;
  const Point v = m + f * d_, e = m + g * d_;
  bool trimmed = false;
  if ((edges_[j].curved || edges_[i].curved) && d_ * cross(f, g) >= 0) {
    if (const auto x = corner_point(j, i, m, v, e)) {
      const double reach = norm(*x - m);
      if (reach - std::fabs(d_) <= kSameCircle || (join_ == JoinType::Miter && 2 * d_ * d_ >= w_ * reach * reach)) {
        emit(*x);
        trimmed = true;
      }
    }
  }
  if (!trimmed) join_corner(j, i, m, f, g, v, e);
  // The offset of edge i runs from the last point of this corner to the first
  // of the next one.
  if (edges_[i].curved && radius_at(i, m) > kCollapseRadius && !out_arcs_.empty()) {
    out_arcs_.back() = EdgeArc::arc(edges_[i].centre, edges_[i].clockwise);
  }
}

void RingOffsetter::join_corner(std::size_t j, std::size_t i, Point m, Point f, Point g, Point v, Point e) {
  const double cos_a = dot(f, g), sin_a = cross(f, g);
  const bool smooth = is_smooth(f, g);
  if (std::fabs(d_) < kPointTol) return emit(m);
  if (is_collapsed_at(j, m) && smooth) {
    if (edges_[j].bridge) return emit(*edges_[j].bridge), emit(*edges_[j].bridge);
    emit(edges_[j].centre);
    return emit(is_collapsed_at(i, m) ? edges_[i].centre : e);
  }
  if (is_collapsed_at(i, m) && smooth) {
    if (edges_[i].bridge) return emit(*edges_[i].bridge), emit(*edges_[i].bridge);
    return emit(v), emit(edges_[i].centre);
  }
  const Point miter = m + (f + g) * (d_ / (1 + cos_a));
  if (cos_a > tangent_) {
    if (edges_[j].curved || edges_[i].curved) {
      if (const auto x = corner_point(j, i, m, v, e)) return emit(*x);
    }
    return emit(miter);
  }
  if (cos_a > -0.99 && d_ * sin_a < 0) return emit(v), emit(m), emit(e);  // concave: back-track
  if (join_ == JoinType::Round) return emit(v, EdgeArc::arc(m, d_ < 0)), emit(e);
  if (join_ == JoinType::Miter && cos_a > w_ - 1) {
    // The miter point lies on the tangents at v and e, not on an arc's offset
    // circle: an arc side must end at v (start at e) or it would be bent to reach it.
    if (edges_[j].curved) emit(v);
    emit(miter);
    if (edges_[i].curved) emit(e);
    return;
  }
  square_corner(j, i, m, f, g, v, e);
}

// A miter past its limit, or a square join: the corner cut square at |d| from
// m, across the bisector; a bevel where that line cannot be built.
void RingOffsetter::square_corner(std::size_t j, std::size_t i, Point m, Point f, Point g, Point v, Point e) {
  if (edges_[j].curved) emit(v);
  const Point big_g{g.y - f.y, f.x - g.x};
  const double h = norm(big_g);
  bool bevel = h < kParallelSine;
  if (!bevel) {
    const Point u = big_g * (1 / h);
    const Point q = m + u * std::fabs(d_);
    const Point p1 = q + Point{u.y, -u.x} * d_;
    const Point p2 = q + Point{-u.y, u.x} * d_;
    // The square line meets the offset of edge j at its tangent through v. For
    // a straight j that is the line through its offset start; for an arc the
    // line from its offset start to v is a chord, which can cross the square
    // line anywhere, so the arc's tangent at v is taken.
    const Point l0 = edges_[j].curved ? v - rot(f) : p_[j] + f * d_;
    const double den = cross(p2 - p1, v - l0);
    if (std::fabs(den) < kParallelSine) {
      bevel = true;
    } else {
      const Point x = p1 + (p2 - p1) * (cross(l0 - p1, v - l0) / den);
      emit(x);
      emit(q * 2 - x);
    }
  }
  if (bevel) emit(v), emit(e);
  if (edges_[i].curved) emit(e);
}

// Each arc edge made exact between the corners computed for it, or straight
// when it is not a sound arc there.
void RingOffsetter::clean_arcs() {
  const std::size_t n = out_.size();
  for (std::size_t k = 0; k < n; ++k) out_arcs_[k] = repaired_arc(out_arcs_[k], out_[k], out_[(k + 1) % n]);
}

// Neighbouring arcs on one circle (centres and radii within 0.005) merge into
// one arc of less than a half turn; a run never wraps past the last vertex.
void RingOffsetter::coalesce_arcs() {
  if (out_.size() < 4) return;
  const std::size_t nv = out_.size(), count = std::min(out_.size(), out_arcs_.size());
  std::vector<Point> merged;
  std::vector<EdgeArc> merged_arcs;
  std::size_t k = 0;
  while (k < count) {
    const EdgeArc& first = out_arcs_[k];
    if (!first.is_arc() || norm(out_[k] - first.centre) < kPointTol) {
      merged.push_back(out_[k]);
      merged_arcs.push_back(first);
      ++k;
      continue;
    }
    const Point c = first.centre;
    const double r = norm(out_[k] - c);
    double swept = 0;
    std::optional<std::size_t> last;
    if (k + 1 < nv) {
      for (std::size_t j = k;; ++j) {
        const EdgeArc& edge = out_arcs_[j];
        const double sweep = std::fabs(arc_sweep(angle_about(edge.centre, out_[j]),
                                                 angle_about(edge.centre, out_[j + 1]), edge.clockwise));
        const bool absorbed = std::fabs(norm(out_[j + 1] - c) - r) <= kSameCircle &&
                              norm2(out_[j] - edge.centre) > kPointTol2 && swept + sweep < std::numbers::pi;
        if (!absorbed) break;
        swept += sweep;
        last = j;
        const bool goes_on = j + 1 < out_arcs_.size() && out_arcs_[j + 1].is_arc() &&
                             out_arcs_[j + 1].clockwise == first.clockwise && j + 2 < nv &&
                             norm(out_arcs_[j + 1].centre - c) <= kSameCircle;
        if (!goes_on) break;
      }
    }
    merged.push_back(out_[k]);
    if (last) {
      merged_arcs.push_back(EdgeArc::arc(c, first.clockwise));
      k = *last + 1;
    } else {
      merged_arcs.push_back(first);
      ++k;
    }
  }
  out_ = std::move(merged);
  out_arcs_ = std::move(merged_arcs);
}

std::optional<Polygon> RingOffsetter::result() const {
  std::vector<Point> vertices = out_;
  std::vector<EdgeArc> arcs = out_arcs_;
  if (vertices.size() == 1 && arcs[0].is_arc() && norm2(vertices[0] - arcs[0].centre) > kPointTol2) {
    // A lone vertex on an arc is a full circle: split it into two halves.
    const Point c = arcs[0].centre;
    const double r = norm(vertices[0] - c), a = angle_about(c, vertices[0]);
    const double s = arcs[0].clockwise ? -2 * std::numbers::pi : 2 * std::numbers::pi;
    vertices.push_back({c.x + r * std::cos(a + s / 2), c.y + r * std::sin(a + s / 2)});
    arcs.push_back(arcs[0]);
  }
  if (vertices.size() < 2) return std::nullopt;
  auto polygon = Polygon::with_arcs(std::move(vertices), std::move(arcs));
  if (!polygon) return std::nullopt;
  return std::move(polygon).value();
}

// A straight edge whose ends lie within 1e-9 in both coordinates: a zero
// normal notches the corners either side back to the input vertex, a
// sub-nanometre one points anywhere, and the union removes neither notch.
bool is_degenerate_edge(const std::vector<Point>& p, const std::vector<EdgeArc>& entries, std::size_t k) {
  const Point a = p[k], b = p[(k + 1) % p.size()];
  if (std::fabs(a.x - b.x) >= kPointTol || std::fabs(a.y - b.y) >= kPointTol) return false;
  if (k < entries.size() && entries[k].kind != EdgeArcKind::Straight) {
    // an arc from a point back to itself is a full circle, not a point
    const Point c = entries[k].centre;
    if (norm(a - c) > kPointTol && norm(b - c) > kPointTol) return false;
  }
  return true;
}

}  // namespace

RingOffsetParams RingOffsetParams::from(double distance, const OffsetOptions& options) {
  const double m = options.miter_limit;
  return {distance, m > 1 ? 2 / (m * m) : 2, options.join};
}

std::optional<Polygon> offset_ring(const RingOffsetParams& params, const Polygon& ring) {
  if (ring.size() < 2) return std::nullopt;
  const double d = params.distance;
  const double area = ring.signed_area();
  const bool shrinks = (area < 0 && d > 0) || (area >= 0 && d < 0);
  const Rect& b = ring.bounds();
  if (shrinks && 2 * std::fabs(d) >= std::fmin(b.max_x - b.min_x, b.max_y - b.min_y)) return std::nullopt;
  const auto& p = ring.vertices();
  const auto& entries = ring.edge_arcs();
  std::size_t degenerate = 0;
  for (std::size_t k = 0; k < p.size(); ++k) degenerate += is_degenerate_edge(p, entries, k) ? 1 : 0;
  // Drop the start vertex of every degenerate edge, unless that leaves fewer
  // than two vertices (a ring that small offsets as it stands).
  if (degenerate == 0 || p.size() - degenerate < 2) return RingOffsetter(params, p, entries).run();
  std::vector<Point> kept;
  std::vector<EdgeArc> kept_entries;
  for (std::size_t k = 0; k < p.size(); ++k) {
    if (is_degenerate_edge(p, entries, k)) continue;
    kept.push_back(p[k]);
    if (!entries.empty()) kept_entries.push_back(entries[k]);
  }
  return RingOffsetter(params, kept, kept_entries).run();
}

}  // namespace kolvo::geometry
