/*
 * Turns a run of sampled points into a path of straight edges and circular arcs that stays near
 * the samples. `fit_path` checks its input, drops consecutive repeats and hands the samples to a
 * `Fitter`, which scans them once from front to back and reports arcs as index ranges. The
 * stretches between those ranges go through `simplify_polyline`, and both kinds of piece are
 * appended in sample order. In a path, edge k leaves vertex k, so `vertices` and `arcs` must stay
 * the same length at each step. `fit_polygon` runs the same fit closed and builds a `Polygon` from
 * it.
 */
#include "geometry/fitted_path.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

#include "base/float_text.h"
#include "geometry/measures.h"
#include "geometry/polygon.h"

namespace kolvo::geometry {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kMaxStep = kPi / 6;  // largest turn between two samples of an arc
constexpr double kMinBulge = 0.1;     // an arc must stand this far off its chord (mm)

double angle_about(Point c, Point p) { return std::atan2(p.y - c.y, p.x - c.x); }

// x reduced into [−π, π].
double wrap(double x) {
  // `fmod` leaves a value strictly between −2π and 2π, so one correction is enough. A step from
  // angle 3.1 to −3.1 gives −6.2, which becomes about 0.083: the short way round, not almost a
  // full turn back.
  double r = std::fmod(x, 2 * kPi);
  if (r > kPi) r -= 2 * kPi;
  else if (r < -kPi) r += 2 * kPi;
  return r;
}


struct Circle {
  Point centre;
  double radius;
};

// Statistics of an arc run while it grows.
struct RunStats {
  // Shortest and longest chord of the run; a run ends once their ratio would pass 5, so samples of
  // very uneven spacing are not joined into one arc.
  double shortest;
  double longest;
  double swept;       // summed magnitude of the angular steps
  double last_angle;  // angle of the run's last sample
  bool ccw;
};

// An arc over samples `first` to `last`, both included. Two arcs in a row may share a sample, the
// `last` of one being the `first` of the next.
struct FoundArc {
  Point centre;
  double sweep;  // signed
  std::size_t first;
  std::size_t last;
};

class Fitter {
 public:
  Fitter(std::vector<Point> points, double tolerance) : p_(std::move(points)), d_(tolerance) {}

  std::vector<FoundArc> find_arcs() const;
  const std::vector<Point>& points() const { return p_; }

 private:
  std::size_t n() const { return p_.size(); }

  // Largest squared half chord a circle of radius r allows with a sagitta <= d.
  double chord_allowance(double r) const {
    // From half² = r² − (r − d)². With r = 10 and d = 0.1 this is 100 − 98.01 = 1.99, so a chord
    // may be about 2.82 long. When r <= d any chord passes.
    return r > d_ ? r * r - (r - d_) * (r - d_) : std::numeric_limits<double>::infinity();
  }
  bool fits(double chord, double r) const { return chord * chord / 4 <= chord_allowance(r); }
  bool is_in_band(Point q, const Circle& c) const {
    const double d2 = norm2(q - c.centre);
    if (d2 > (c.radius + d_) * (c.radius + d_)) return false;
    // With a radius no larger than the tolerance the band has no inner edge, and squaring the
    // negative difference would wrongly create one.
    return !(c.radius - d_ > 0 && d2 < (c.radius - d_) * (c.radius - d_));
  }
  // Distance of sample m from the line through samples i and e. The two ends must not coincide, as
  // their distance is the divisor; `arc_from` checks that before each call.
  double bulge(std::size_t i, std::size_t m, std::size_t e) const {
    const Point delta = p_[e] - p_[i];
    return std::fabs(cross(delta, p_[m] - p_[i])) / std::sqrt(norm2(delta));
  }

  std::size_t extend_arc_run(std::size_t a, const Circle& circle, RunStats stats) const;
  std::optional<Circle> fit_circle_through_ends(std::size_t i, std::size_t h) const;
  std::optional<std::pair<Circle, std::size_t>> fit_longest(std::size_t i, std::size_t from, std::size_t down_to) const;
  RunStats stats_about(const Circle& c, std::size_t i, std::size_t h, double* signed_sweep) const;
  std::optional<FoundArc> arc_from(std::size_t i) const;

  std::vector<Point> p_;
  double d_;
};

// Returns the index of the last sample that still belongs to the run, which is `a` itself when the
// next one fails. The circle stays fixed here, and the statistics are a private copy, so the
// caller's values don't change. A run also ends when it turns back, steps too far or would sweep
// more than half a turn.
std::size_t Fitter::extend_arc_run(std::size_t a, const Circle& circle, RunStats s) const {
  if (a >= n()) return a;
  while (true) {
    if (a == n() - 1) return n() - 1;
    const Point q = p_[a + 1];
    if (!is_in_band(q, circle)) return a;
    const double angle = angle_about(circle.centre, q);
    const double delta = wrap(angle - s.last_angle);
    s.last_angle = angle;
    if (!(s.ccw ? delta > 0 : delta < 0) || std::fabs(delta) > kMaxStep) return a;
    const double chord = std::sqrt(norm2(q - p_[a]));
    if (chord == 0 || !fits(chord, circle.radius)) return a;
    s.shortest = std::fmin(s.shortest, chord);
    s.longest = std::fmax(s.longest, chord);
    if (s.longest / s.shortest > 5) return a;
    s.swept += std::fabs(delta);
    if (s.swept > kPi) return a;
    a = a + 1;
  }
}

// The circle through P_i and P_h that best matches the samples between (least
// squares along the chord's normal), if every sample of i..h stays in its band.
std::optional<Circle> Fitter::fit_circle_through_ends(std::size_t i, std::size_t h) const {
  // At least one sample must lie between the ends, or nothing would determine the circle.
  if (!(i < n() && h < n() && h > i + 1)) return std::nullopt;
  const Point delta = p_[h] - p_[i];
  const double len2 = norm2(delta);
  if (len2 < 1e-18) return std::nullopt;
  const Point m = midpoint(p_[i], p_[h]);
  const double len = std::sqrt(len2);
  // Unit normal of the chord. A circle through both ends has its centre at m + t·w, so t is the
  // one unknown.
  const Point w{-delta.y / len, delta.x / len};
  double s_ww = 0, s = 0;
  for (std::size_t q = i + 1; q < h; ++q) {
    const Point qm = p_[q] - m;
    const double along = 2 * (qm.x * w.x + qm.y * w.y);
    s_ww += along * along;
    // Each sample asks for 2t(qm·w) = |qm|² − len²/4, and the sums solve this for t by least
    // squares. Ends (−3, 0) and (3, 0) with a sample at (0, 1) give along = 2 and s = −8 · 2 =
    // −16, so t = −16 / 4 = −4: centre (0, −4), radius 5.
    s += (norm2(qm) - len2 / 4) * along;
  }
  // The samples between all lie on the chord's line, so no finite circle is determined.
  if (s_ww < 1e-18) return std::nullopt;
  const double t = s / s_ww;
  const Circle c{{m.x + t * w.x, m.y + t * w.y}, std::sqrt(len2 / 4 + t * t)};
  for (std::size_t q = i; q <= h; ++q) {
    if (!is_in_band(p_[q], c)) return std::nullopt;
  }
  // Samples inside the band are not enough: the arc between two of them could still rise too far
  // above a long chord.
  for (std::size_t q = i; q < h; ++q) {
    if (!fits(std::sqrt(norm2(p_[q + 1] - p_[q])), c.radius)) return std::nullopt;
  }
  return c;
}

// The first success of fit_circle_through_ends for ends from..down_to (descending).
std::optional<std::pair<Circle, std::size_t>> Fitter::fit_longest(std::size_t i, std::size_t from,
                                                                  std::size_t down_to) const {
  // Going down from the far end makes the first success the longest one.
  for (std::size_t h = from; h >= down_to && h > i; --h) {
    if (auto c = fit_circle_through_ends(i, h)) return std::pair{*c, h};
    if (h == 0) break;
  }
  return std::nullopt;
}

// Recomputes the statistics of samples i..h about a new centre, so that `extend_arc_run` can go on
// from h. Angles measured about the previous circle would not be comparable.
RunStats Fitter::stats_about(const Circle& c, std::size_t i, std::size_t h, double* signed_sweep) const {
  RunStats s{std::numeric_limits<double>::infinity(), 0, 0, 0, false};
  double sigma = 0;
  if (h < n()) {
    for (std::size_t q = i; q < h; ++q) {
      // Each step is wrapped before summing, so a run that crosses the ±π cut doesn't gain or lose
      // a full turn.
      sigma += wrap(angle_about(c.centre, p_[q + 1]) - angle_about(c.centre, p_[q]));
      const double chord = std::sqrt(norm2(p_[q + 1] - p_[q]));
      // A zero chord would make the ratio test divide by zero.
      if (chord > 0) {
        s.shortest = std::fmin(s.shortest, chord);
        s.longest = std::fmax(s.longest, chord);
      }
    }
    s.last_angle = angle_about(c.centre, p_[h]);
  }
  s.ccw = sigma > 0;
  s.swept = std::fabs(sigma);
  if (signed_sweep) *signed_sweep = sigma;
  return s;
}

// The arc that starts at sample i, if one does.
std::optional<FoundArc> Fitter::arc_from(std::size_t i) const {
  // 1. A run seeded by the circle through three consecutive samples.
  const std::size_t j = i + 1, k = i + 2;
  // Stays at j if the seed is rejected, which the test after this block turns into "no arc".
  std::size_t e = j;
  const Point b = p_[j] - p_[i], c = p_[k] - p_[i];
  // Twice the cross product, the divisor of the circumcentre formula. Near zero the three samples
  // are in line and have no usable circle.
  const double dd = 2 * cross(b, c);
  if (std::fabs(dd) >= 1e-9) {
    const double b2 = norm2(b), c2 = norm2(c);
    const Circle seed{{p_[i].x + (c.y * b2 - b.y * c2) / dd, p_[i].y + (b.x * c2 - c.x * b2) / dd}, 0};
    const Circle circle{seed.centre, std::sqrt(norm2(p_[i] - seed.centre))};
    const double ai = angle_about(circle.centre, p_[i]), aj = angle_about(circle.centre, p_[j]),
                 ak = angle_about(circle.centre, p_[k]);
    const double u = wrap(aj - ai), v = wrap(ak - aj);
    const double l1 = std::sqrt(norm2(b)), l2 = std::sqrt(norm2(p_[k] - p_[j]));
    const double shorter = std::fmin(l1, l2), longer = std::fmax(l1, l2);
    const bool same_turn = u > 0 ? v > 0 : v < 0;
    if (std::fabs(u) <= kMaxStep && std::fabs(v) <= kMaxStep && same_turn && shorter > 0 &&
        longer / shorter <= 5 && fits(longer, circle.radius)) {
      e = extend_arc_run(k, circle, {shorter, longer, std::fabs(u) + std::fabs(v), ak, u > 0});
    }
  }
  // The run must reach past the three seed samples, so an arc has at least four.
  if (e < i + 3) return std::nullopt;

  // 2. The best circle through the run's ends, then grown while it still fits.
  auto fitted = fit_longest(i, e, i + 3);
  if (!fitted) return std::nullopt;
  auto [circle, h] = *fitted;
  while (true) {
    const std::size_t grown = extend_arc_run(h, circle, stats_about(circle, i, h, nullptr));
    if (grown == h || grown >= n()) break;
    const std::size_t m = i + (grown - i) / 2;
    if (m >= n() || norm2(p_[grown] - p_[i]) < 1e-9 || bulge(i, m, grown) < kMinBulge) break;
    // The refit must end beyond the current h. That makes h grow on each round, so the loop ends;
    // if no longer fit exists, the previous circle and end are kept.
    auto refit = fit_longest(i, grown, h + 1);
    if (!refit) break;
    std::tie(circle, h) = *refit;
  }

  // 3. Acceptance: the arc must stand off its chord.
  if (h >= n()) return std::nullopt;
  // The middle sample stands for the arc's highest point. This test keeps nearly straight runs as
  // lines, even where a very large circle would fit them.
  const std::size_t m = i + (h - i) / 2;
  if (m >= n() || norm2(p_[h] - p_[i]) < 1e-9 || bulge(i, m, h) < kMinBulge) return std::nullopt;
  double sweep = 0;
  (void)stats_about(circle, i, h, &sweep);
  return FoundArc{circle.centre, sweep, i, h};
}

std::vector<FoundArc> Fitter::find_arcs() const {
  std::vector<FoundArc> arcs;
  if (n() < 3) return arcs;
  std::size_t i = 0;
  // `arc_from` reads samples i to i + 2 without checking, so this bound is its precondition. An
  // accepted arc ends at least three samples on, so the scan always advances.
  while (i + 2 < n()) {
    if (auto arc = arc_from(i)) {
      arcs.push_back(*arc);
      i = arc->last;  // the next arc may start where this one ended
    } else {
      ++i;
    }
  }
  return arcs;
}

// Compares each axis on its own; `is_within` differs just in accepting a gap of exactly 1e-9.
bool is_near(Point a, Point b) { return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9; }
bool is_within(Point a, Point b) { return std::fabs(a.x - b.x) <= 1e-9 && std::fabs(a.y - b.y) <= 1e-9; }

// Removes a closed path's seam vertices that lie on a straight side.
void clean_seam(Path& path, double d) {
  auto& v = path.vertices;
  auto& e = path.arcs;
  const auto straight = [&](std::size_t k) { return e[k].kind == EdgeArcKind::Straight; };
  while (v.size() > 3) {
    bool removed = false;
    std::size_t last = v.size() - 1;
    // Both edges at the vertex must be straight, since removing it merges them into one. The last
    // edge runs back to vertex 0, so the edge before it takes over that end.
    if (straight(last - 1) && straight(last) && squared_distance_to_segment(v[last], v[last - 1], v[0]) <= d * d) {
      v.pop_back();
      e.pop_back();
      removed = true;
      if (v.size() == 3) return;
    }
    last = v.size() - 1;
    if (straight(last) && straight(0) && squared_distance_to_segment(v[0], v[last], v[1]) <= d * d) {
      v.erase(v.begin());
      // Vertex 0 goes together with its outgoing edge; the last edge then closes on the former
      // vertex 1.
      e.erase(e.begin());
      removed = true;
    }
    if (!removed) return;
  }
}

}  // namespace

std::vector<Point> simplify_polyline(const std::vector<Point>& points, double tolerance) {
  const std::size_t count = points.size();
  if (count < 3) return points;
  std::vector<bool> keep(count, false);
  keep.front() = keep.back() = true;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  // Splits the input into blocks that share their end points, which limits the work on long
  // inputs. Block ends are kept even in the middle of a straight stretch.
  for (std::size_t lo = 0; lo + 1 < count; lo += kSimplifySpan) {
    const std::size_t hi = std::min(lo + kSimplifySpan, count - 1);
    keep[hi] = true;
    ranges.push_back({lo, hi});
  }
  // Splits each range at its farthest point, with an explicit stack in place of recursion. At
  // tolerance 0.1, the middle of (0, 0), (1, 0.05), (2, 0) is dropped, while (1, 0.5) would be
  // kept.
  while (!ranges.empty()) {
    const auto [lo, hi] = ranges.back();
    ranges.pop_back();
    if (hi < lo + 2) continue;
    std::size_t far = lo + 1;
    // Below any squared distance, so the first inner point is always taken as a candidate.
    double far_d2 = -1;
    for (std::size_t q = lo + 1; q < hi; ++q) {
      const double d2 = squared_distance_to_segment(points[q], points[lo], points[hi]);
      if (d2 > far_d2) far = q, far_d2 = d2;
    }
    if (far_d2 > tolerance * tolerance) {
      keep[far] = true;
      ranges.push_back({far, hi});
      ranges.push_back({lo, far});
    }
  }
  std::vector<Point> kept;
  for (std::size_t q = 0; q < count; ++q) {
    if (keep[q]) kept.push_back(points[q]);
  }
  return kept;
}

GeometryResult<Path> fit_path(const std::vector<Point>& points, double tolerance, bool closed) {
  // Written as !(t > 0) so that a NaN tolerance fails here too.
  if (!(tolerance > 0)) {
    return fail(GeometryError::invalid_argument("tolerance must be > 0, got " + format_display(tolerance)));
  }
  // Infinity passes the test above and is caught here.
  if (auto error = require_finite(tolerance, "tolerance")) return fail(std::move(*error));
  if (auto error = find_non_finite(points, "point")) return fail(std::move(*error));
  std::vector<Point> working;
  for (const Point& p : points) {
    if (working.empty() || !is_near(p, working.back())) working.push_back(p);
  }
  // Empty input, or samples that all collapse into one, gives a path of zero or one vertex and not
  // an error.
  if (working.size() < 2) {
    return Path{working, std::vector<EdgeArc>(working.size(), EdgeArc::straight())};
  }
  // A closed path returns to its first vertex by itself, so a repeated end sample would add an
  // edge of no length.
  if (closed && is_within(working.back(), working.front())) working.pop_back();

  const Fitter fitter(std::move(working), tolerance);
  const std::vector<Point>& p = fitter.points();
  const std::size_t n = p.size();
  const std::vector<FoundArc> arcs = fitter.find_arcs();

  Path path;
  auto append = [&](Point v, EdgeArc e) {
    path.vertices.push_back(v);
    path.arcs.push_back(e);
  };
  auto lines = [&](std::size_t a, std::size_t b) {
    if (!(b < n && a < b)) return;
    const std::vector<Point> run(p.begin() + static_cast<std::ptrdiff_t>(a), p.begin() + static_cast<std::ptrdiff_t>(b) + 1);
    const std::vector<Point> kept = simplify_polyline(run, tolerance);
    // Leaves out the run's last point: the arc that follows, or the code after the loop, appends
    // it as its own start.
    for (std::size_t q = 0; q + 1 < kept.size(); ++q) append(kept[q], EdgeArc::straight());
  };
  std::size_t prev = 0;
  for (const FoundArc& arc : arcs) {
    lines(prev, arc.first);
    // Angles grow counter-clockwise with y up, so a negative sweep means clockwise.
    if (arc.first < n) append(p[arc.first], EdgeArc::arc(arc.centre, arc.sweep < 0));
    prev = arc.last;
  }
  lines(prev, n - 1);

  if (!closed) {
    // The end of an open path has no outgoing edge; this entry just keeps the two arrays the same
    // length.
    append(p[n - 1], EdgeArc::straight());
    return path;
  }
  if (path.vertices.empty() || !is_within(path.vertices.back(), p[n - 1])) append(p[n - 1], EdgeArc::straight());
  // The fit never looks across the join between last and first sample, so needless vertices there
  // are removed afterwards.
  clean_seam(path, tolerance);
  return path;
}

GeometryResult<Polygon> fit_polygon(const std::vector<Point>& points, double tolerance) {
  auto fitted = fit_path(points, tolerance, true);
  if (!fitted) return fail(std::move(fitted).error());
  Path path = std::move(fitted).value();
  // A lone vertex with an arc stands for a full circle. It is split into two half turns by adding
  // the opposite point: centre (0, 0) and vertex (5, 0) give a second vertex at (−5, 0). Both
  // edges keep the same centre and direction.
  if (path.vertices.size() == 1 && path.arcs[0].kind != EdgeArcKind::Straight) {
    const Point v = path.vertices[0], c = path.arcs[0].centre;
    if (norm2(v - c) > 1e-18) {
      const double r = std::sqrt(norm2(v - c));
      const double a = angle_about(c, v);
      const double s = path.arcs[0].clockwise ? -2 * kPi : 2 * kPi;
      path.vertices.push_back({c.x + r * std::cos(a + s / 2), c.y + r * std::sin(a + s / 2)});
      path.arcs.push_back(path.arcs[0]);
    }
  }
  return Polygon::with_arcs(std::move(path.vertices), std::move(path.arcs));
}

}  // namespace kolvo::geometry
