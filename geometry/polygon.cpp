/*
 * Builds checked rings and works out their bounds, signed area and centroid. The factories do the
 * checking; the private constructor does none and only drops arc data that is all straight. The
 * first request for a measure runs fill_cache, which builds the arc segments before anything else
 * because bounds and area both read them. Centroid uses the cached area to refuse degenerate
 * rings, then sums over the vertices, adding the arcs where the vertices alone enclose almost
 * nothing.
 */
#include "geometry/polygon.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "base/float_text.h"

namespace kolvo::geometry {

namespace {

constexpr double kPi = 3.14159265358979323846264338327950288;

GeometryError too_few_vertices(std::size_t count) {
  return GeometryError::invalid_argument("Polygon requires at least 2 vertices, got " + std::to_string(count));
}

// An edge stays a Line when its two ends, or its start and the centre, lie within 1e-9 of each
// other; 1e-18 is that distance squared. So an edge from a point back to itself never becomes a
// full circle here.
std::vector<EdgeSegment> build_segments(const std::vector<Point>& v, const std::vector<EdgeArc>& arcs) {
  std::vector<EdgeSegment> segments(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    Point p = v[i];
    Point q = v[(i + 1) % v.size()];
    if (i >= arcs.size() || !arcs[i].is_arc()) continue;
    Point c = arcs[i].centre;
    if (dist2(q, p) <= 1e-18 || dist2(p, c) <= 1e-18) continue;
    EdgeSegment& s = segments[i];
    s.kind = EdgeSegment::Kind::Arc;
    s.centre = c;
    // Taken from the start vertex alone. If the end vertex lies at another distance from the
    // centre, the arc stops at that vertex's angle but not at the vertex, and the area follows the
    // arc.
    s.radius = std::sqrt(dist2(p, c));
    s.start_angle = std::atan2(p.y - c.y, p.x - c.x);
    double a1 = std::atan2(q.y - c.y, q.x - c.x);
    s.sweep = arc_sweep(s.start_angle, a1, arcs[i].clockwise);
  }
  return segments;
}

Point arc_point(const EdgeSegment& s, double angle) {
  return {s.centre.x + s.radius * std::cos(angle), s.centre.y + s.radius * std::sin(angle)};
}

PolygonCache fill_cache(const std::vector<Point>& v, const std::vector<EdgeArc>& arcs, bool has_arcs) {
  PolygonCache cache;
  if (has_arcs) cache.segments = build_segments(v, arcs);
  const std::size_t n = v.size();
  bool first = true;
  auto extend = [&](const Rect& r) {
    if (first) {
      // The first box replaces the default zero rectangle, which would otherwise pull the origin
      // into the bounds of a distant ring.
      cache.bounds = r;
      first = false;
      return;
    }
    cache.bounds.min_x = ieee_min(cache.bounds.min_x, r.min_x);
    cache.bounds.min_y = ieee_min(cache.bounds.min_y, r.min_y);
    cache.bounds.max_x = ieee_max(cache.bounds.max_x, r.max_x);
    cache.bounds.max_y = ieee_max(cache.bounds.max_y, r.max_y);
  };
  // The area summed about `o`; `spread` gathers the size of the products.
  auto area_about = [&](Point o, double& spread) {
    double area = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
      Point p = v[j];
      Point q = v[(j + 1) % n];
      double segment = 0.0;
      if (!cache.segments.empty() && cache.segments[j].is_arc()) {
        const EdgeSegment& s = cache.segments[j];
        p = arc_point(s, s.start_angle);
        q = arc_point(s, s.start_angle + s.sweep);
        // The part between arc and chord, signed like the sweep. A quarter circle of radius 1
        // gives 0.5 * (1.5708 - 1) = 0.285, which with the 0.5 of its triangle about the centre
        // makes the sector's 0.785.
        segment = 0.5 * s.radius * s.radius * (s.sweep - std::sin(s.sweep));
      }
      const double a = (p.x - o.x) * (q.y - o.y);
      const double b = (p.y - o.y) * (q.x - o.x);
      spread += std::fabs(a) + std::fabs(b);
      area += 0.5 * (a - b) + segment;
    }
    return area;
  };
  for (std::size_t j = 0; j < n; ++j) {
    if (!cache.segments.empty() && cache.segments[j].is_arc()) {
      const EdgeSegment& s = cache.segments[j];
      extend(arc_box(s.centre, s.radius, s.start_angle, s.sweep));
    } else {
      // A straight edge adds only its start. Its end is the start of the next edge, which brings
      // it in as a point or within an arc's box.
      extend(Rect{v[j].x, v[j].y, v[j].x, v[j].y});
    }
  }
  double spread = 0.0;
  double area = area_about(Point{0.0, 0.0}, spread);
  // Where the sum about the origin is no larger than its rounding (a ring of
  // 1e-17 mm² at 2000 mm sums products of 4e6), it is summed again about the
  // first vertex: otherwise a tiny ring far from the origin can come out
  // turned the wrong way.
  if (n > 0 && std::fabs(area) <= 1e-10 * spread) {
    double unused = 0.0;
    area = area_about(v[0], unused);
  }
  cache.signed_area = area;
  return cache;
}

// Keeps the entries only when some edge is an Arc or a Chord.
void normalise_arcs(std::vector<EdgeArc>& arcs, bool& has_arcs, bool& has_chords) {
  has_arcs = false;
  has_chords = false;
  for (const EdgeArc& a : arcs) {
    has_arcs = has_arcs || a.kind == EdgeArcKind::Arc;
    has_chords = has_chords || a.kind == EdgeArcKind::Chord;
  }
  // A list with chords but no arcs is kept, though fill_cache builds no segments for it.
  if (!has_arcs && !has_chords) arcs.clear();
}

// Centroid with arc edges counted as arcs: the chord polygon's moment plus each
// circular segment's. Used where the vertex ring alone encloses nothing.
Point arc_aware_centroid(const std::vector<Point>& v, const std::vector<EdgeSegment>& segments) {
  const std::size_t n = v.size();
  double area = 0.0;
  double mx = 0.0;
  double my = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    Point p = v[i];
    Point q = v[(i + 1) % n];
    double f = p.x * q.y - p.y * q.x;
    area += 0.5 * f;
    mx += (p.x + q.x) * f / 6.0;
    my += (p.y + q.y) * f / 6.0;
    if (segments.empty() || !segments[i].is_arc()) continue;
    const EdgeSegment& s = segments[i];
    // The unsigned sweep gives a plain distance from the centre, 4r/(3π) or about 0.424r for a
    // half circle; the turning direction enters through segment_area.
    double w = std::fabs(s.sweep);
    double segment_area = 0.5 * s.radius * s.radius * (s.sweep - std::sin(s.sweep));
    double denominator = 3.0 * (w - std::sin(w));
    // For a tiny sweep w - sin(w) can round to 0. Its segment has no measurable area, and dividing
    // would put NaN or infinity into the moments.
    if (denominator <= 0.0) continue;
    double h = std::sin(w / 2.0);
    double distance = 4.0 * s.radius * h * h * h / denominator;
    double mid = s.start_angle + s.sweep / 2.0;
    area += segment_area;
    mx += segment_area * (s.centre.x + distance * std::cos(mid));
    my += segment_area * (s.centre.y + distance * std::sin(mid));
  }
  return {mx / area, my / area};
}

}  // namespace

double reduce_angle(double angle) {
  double r = std::fmod(angle, kTwoPi);
  if (r < 0.0) r += kTwoPi;
  return r;
}

double arc_sweep(double a0, double a1, bool clockwise) {
  if (clockwise) {
    // Swapping the operands measures the turn the other way. From 0 to π/2 the counter-clockwise
    // sweep is π/2, while clockwise reduces -π/2 to 3π/2 and returns -3π/2.
    double h = reduce_angle(a0 - a1);
    return h == 0.0 ? -kTwoPi : -h;
  }
  double s = reduce_angle(a1 - a0);
  return s == 0.0 ? kTwoPi : s;
}

double ieee_min(double a, double b) {
  // Comparisons with NaN are false, so without this test a NaN in `a` would be lost and `b`
  // returned.
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  if (a == b) return std::signbit(a) ? a : b;
  return a < b ? a : b;
}

double ieee_max(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  if (a == b) return std::signbit(a) ? b : a;
  return a > b ? a : b;
}

// Starts from the box of the two end points, then moves a side out to the full radius wherever the
// arc passes that axis direction. A unit quarter arc from angle 0 passes 0 and π/2 but not π,
// which is π away against a sweep of π/2, so its box is about 0 to 1 on both axes.
Rect arc_box(Point c, double r, double a0, double s) {
  Point start{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
  Point end{c.x + r * std::cos(a0 + s), c.y + r * std::sin(a0 + s)};
  Rect box{ieee_min(start.x, end.x), ieee_min(start.y, end.y), ieee_max(start.x, end.x),
           ieee_max(start.y, end.y)};
  auto passes = [&](double theta) {
    double distance = reduce_angle(s > 0.0 ? theta - a0 : a0 - theta);
    // The 1e-9 keeps an extreme lying exactly on the arc's end from being lost to rounding. An
    // extreme just before the start measures almost 2π and is left out, but the start point is
    // then practically at it.
    return distance <= std::fabs(s) + 1e-9;
  };
  if (passes(0.0)) box.max_x = c.x + r;
  if (passes(kPi / 2.0)) box.max_y = c.y + r;
  if (passes(kPi)) box.min_x = c.x - r;
  if (passes(3.0 * kPi / 2.0)) box.min_y = c.y - r;
  return box;
}

Polygon::Polygon(std::vector<Point> vertices, std::vector<EdgeArc> edge_arcs)
    : vertices_(std::move(vertices)), edge_arcs_(std::move(edge_arcs)) {
  normalise_arcs(edge_arcs_, has_arcs_, has_chords_);
}

std::optional<GeometryError> find_non_finite(const std::vector<Point>& points, std::string_view what) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (std::isfinite(points[i].x) && std::isfinite(points[i].y)) continue;
    return GeometryError::invalid_argument(std::string(what) + " " + std::to_string(i) + " must be finite, got " +
                                           to_string(points[i]));
  }
  return std::nullopt;
}

std::optional<GeometryError> require_finite(double value, std::string_view name) {
  if (std::isfinite(value)) return std::nullopt;
  return GeometryError::invalid_argument(std::string(name) + " must be finite, got " + format_debug(value));
}

GeometryResult<Polygon> Polygon::create(std::vector<Point> vertices) {
  if (vertices.size() < 2) return fail(too_few_vertices(vertices.size()));
  if (auto error = find_non_finite(vertices, "vertex")) return fail(std::move(*error));
  return Polygon(std::move(vertices), {});
}

GeometryResult<Polygon> Polygon::with_arcs(std::vector<Point> vertices, std::vector<EdgeArc> edge_arcs) {
  if (vertices.size() < 2) return fail(too_few_vertices(vertices.size()));
  if (!edge_arcs.empty() && edge_arcs.size() != vertices.size()) {
    return fail(GeometryError::invalid_argument("edgeArcs size (" + std::to_string(edge_arcs.size()) +
                                                ") must match vertices size (" +
                                                std::to_string(vertices.size()) + ")"));
  }
  if (auto error = find_non_finite(vertices, "vertex")) return fail(std::move(*error));
  for (std::size_t i = 0; i < edge_arcs.size(); ++i) {
    const EdgeArc& e = edge_arcs[i];
    // A Straight entry may carry any centre, since build_segments never reads it.
    if (e.kind == EdgeArcKind::Straight || (std::isfinite(e.centre.x) && std::isfinite(e.centre.y))) continue;
    return fail(GeometryError::invalid_argument("edgeArcs entry " + std::to_string(i) +
                                                " centre must be finite, got " + to_string(e.centre)));
  }
  return Polygon(std::move(vertices), std::move(edge_arcs));
}

GeometryResult<Polygon> Polygon::rect(double x, double y, double width, double height) {
  // Written as !(v > 0) so that NaN fails here too.
  if (!(width > 0.0)) return fail(GeometryError::invalid_argument("width must be > 0, got " + format_debug(width)));
  if (!(height > 0.0)) {
    return fail(GeometryError::invalid_argument("height must be > 0, got " + format_debug(height)));
  }
  for (auto [value, name] : {std::pair{x, "x"}, std::pair{y, "y"}, std::pair{width, "width"},
                             std::pair{height, "height"}}) {
    if (auto error = require_finite(value, name)) return fail(std::move(*error));
  }
  // Finite inputs can still overflow: x and width of 1e308 add up to 2e308, beyond the largest
  // double of about 1.8e308, and give infinity.
  const Point far{x + width, y + height};
  if (!std::isfinite(far.x) || !std::isfinite(far.y)) {
    return fail(GeometryError::invalid_argument("the far corner must be finite, got " + to_string(far)));
  }
  return Polygon({{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}}, {});
}

GeometryResult<Polygon> Polygon::circle(double cx, double cy, double radius) {
  if (!(radius > 0.0)) {
    return fail(GeometryError::invalid_argument("radius must be > 0, got " + format_debug(radius)));
  }
  for (auto [value, name] : {std::pair{cx, "cx"}, std::pair{cy, "cy"}, std::pair{radius, "radius"}}) {
    if (auto error = require_finite(value, name)) return fail(std::move(*error));
  }
  EdgeArc arc = EdgeArc::arc({cx, cy}, false);
  // The circle needs several vertices because build_segments drops an arc whose ends coincide.
  // Each quarter starts at one vertex and ends at the next about the shared centre.
  return Polygon({{cx + radius, cy}, {cx, cy + radius}, {cx - radius, cy}, {cx, cy - radius}},
                 {arc, arc, arc, arc});
}

Polygon Polygon::reversed() const {
  const std::size_t n = vertices_.size();
  std::vector<Point> v(n);
  std::vector<EdgeArc> arcs(n);
  for (std::size_t k = 0; k < n; ++k) {
    v[k] = vertices_[n - 1 - k];
    // New edge k runs from old vertex n-1-k to n-2-k, which is old edge n-2-k. The extra n keeps
    // the unsigned subtraction from wrapping: with n = 4, k = 0 takes edge 2 and k = 3 takes edge
    // 3, the closing one.
    std::size_t old_edge = (2 * n - 2 - k) % n;
    EdgeArc entry = edge_arcs_.empty() ? EdgeArc::straight() : edge_arcs_[old_edge];
    // Flipped on Straight and Chord entries too, so reversing twice restores the flags of a stored
    // list.
    entry.clockwise = !entry.clockwise;
    arcs[k] = entry;
  }
  return Polygon(std::move(v), std::move(arcs));
}

const PolygonCache& Polygon::cache() const {
  return cache_.get([this] { return fill_cache(vertices_, edge_arcs_, has_arcs_); });
}

GeometryResult<Point> Polygon::centroid() const {
  const PolygonCache& c = cache();
  if (std::fabs(c.signed_area) < 1e-9) {
    return fail(GeometryError::degenerate_input("centroid is undefined for a degenerate polygon with zero area"));
  }
  const std::size_t n = vertices_.size();
  double a = 0.0;
  double cx = 0.0;
  double cy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    Point p = vertices_[i];
    Point q = vertices_[(i + 1) % n];
    double f = p.x * q.y - p.y * q.x;
    a += f;
    cx += (p.x + q.x) * f;
    cy += (p.y + q.y) * f;
  }
  // A ring whose vertices enclose nothing while its arcs do (two vertices joined
  // by two half circles) would divide by zero here; count its arcs instead.
  if (std::fabs(a * 0.5) < 1e-9) return arc_aware_centroid(vertices_, c.segments);
  // `a` is twice the area. For the unit square a = 2 and cx = 3, so the scale is 1/6 and the
  // centroid's x is 0.5. A clockwise ring negates both sums, and the signs cancel.
  double scale = 1.0 / ((a * 0.5) * 6.0);
  return Point{cx * scale, cy * scale};
}

double polygons_area(const std::vector<Polygon>& polygons) {
  double sum = 0.0;
  // The sign is dropped only after summing. A 10 by 10 outer ring and a clockwise 1 by 1 hole give
  // 100 - 1 = 99; taking each ring's absolute area would add the hole.
  for (const Polygon& p : polygons) sum += p.signed_area();
  return std::fabs(sum);
}

}  // namespace kolvo::geometry
