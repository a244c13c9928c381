// Path data of the SVG reader: the commands of a `d` attribute turned into
// subpaths of vertices and per-edge arcs in millimetres. Path data never
// fails on its syntax (stray characters are skipped, incomplete groups
// ignored, drawing without a move starts at the origin); only the polygon
// library (arcs, flattening, fitting) and the coordinate checks can fail.
// Bézier curves and non-circular arcs are flattened and fitted one segment at
// a time; circular arcs under a similarity stay exact.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "base/ascii.h"
#include "formats/svg_numbers.h"
#include "formats/svg_reader_internal.h"
#include "geometry/fitted_path.h"

namespace kolvo::formats {
namespace {

using geometry::EdgeArc;
using geometry::Path;
using geometry::Point;

// The letter e is not a command, so an exponent such as 1e3 stays inside its number when the data
// is cut at the commands.
bool is_command(char c) {
  switch (c) {
    case 'A': case 'C': case 'H': case 'L': case 'M': case 'Q': case 'S': case 'T': case 'V': case 'Z':
    case 'a': case 'c': case 'h': case 'l': case 'm': case 'q': case 's': case 't': case 'v': case 'z':
      return true;
    default:
      return false;
  }
}

// Tells which kind of curve previous_ belongs to. S reflects only a cubic control point and T only
// a quadratic one.
enum class ControlKind { None, Cubic, Quadratic };

// The corners of the curve's own box: its ends and the points where x or y
// turns (the roots in (0, 1) of the derivative, one quadratic per axis).
std::array<Point, 4> cubic_box(const geometry::CubicBezier& curve) {
  const auto at = [&](double t) {
    const double u = 1 - t;
    return curve.p0 * (u * u * u) + curve.p1 * (3 * u * u * t) + curve.p2 * (3 * u * t * t) + curve.p3 * (t * t * t);
  };
  // The box starts from the two ends; turning points can only widen it.
  Point low{std::min(curve.p0.x, curve.p3.x), std::min(curve.p0.y, curve.p3.y)};
  Point high{std::max(curve.p0.x, curve.p3.x), std::max(curve.p0.y, curve.p3.y)};
  const auto take = [&](double t) {
    // Written as a negation so that a NaN root is turned away as well.
    if (!(t > 0 && t < 1)) return;
    const Point p = at(t);
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  };
  for (int axis = 0; axis < 2; ++axis) {
    const auto v = [&](Point p) { return axis == 0 ? p.x : p.y; };
    // These are the coefficients of a third of the derivative, a t² + b t + c. For the values 0,
    // 3, 3, 0 on one axis, a is 0, b is -6 and c is 3, so the curve turns at t = 0.5 with value
    // 2.25, well short of its control points at 3.
    const double a = v(curve.p3) - 3 * v(curve.p2) + 3 * v(curve.p1) - v(curve.p0);
    const double b = 2 * (v(curve.p2) - 2 * v(curve.p1) + v(curve.p0));
    const double c = v(curve.p1) - v(curve.p0);
    // Without a square term there is at most one root, and none when b vanishes too. Dividing by
    // 2a below would fail here.
    if (std::abs(a) < 1e-300) {
      if (std::abs(b) > 1e-300) take(-c / b);
      continue;
    }
    const double discriminant = b * b - 4 * a * c;
    if (discriminant < 0) continue;
    const double root = std::sqrt(discriminant);
    take((-b + root) / (2 * a));
    take((-b - root) / (2 * a));
  }
  return {low, Point{high.x, low.y}, high, Point{low.x, high.y}};
}

// Holds the pen while commands are run in order. Pen positions and control points stay in user
// units, while vertices_ and edges_ are already mapped. While a subpath is open, vertices_ has
// exactly one entry more than edges_, and edge i leads from vertex i to vertex i + 1. finish must
// be called last to hand over the subpath still open.
class PathBuilder {
 public:
  explicit PathBuilder(const CurveMapping& mapping) : mapping_(mapping) {}

  SvgStatus run(char command, const std::vector<double>& q) {
    const bool relative = command >= 'a' && command <= 'z';
    const char upper = ascii_upper(command);
    // The pen is read at each call, so relative groups build on each other: "l 1 0 1 0" from the
    // origin visits (1, 0) and (2, 0). A curve therefore takes all points of its group before it
    // moves the pen.
    const auto point = [&](std::size_t i) {
      return relative ? Point{current_.x + q[i], current_.y + q[i + 1]} : Point{q[i], q[i + 1]};
    };
    switch (upper) {
      case 'M':
        previous_kind_ = ControlKind::None;
        if (q.size() < 2) return {};
        // A move ends the subpath before it without closing it, and must do so before vertices_ is
        // overwritten.
        finish_subpath(false);
        current_ = point(0);
        start_ = current_;
        open_ = true;
        vertices_ = {mapped(current_)};
        edges_.clear();
        // Further pairs after a move are lines, each relative to the point before it when the
        // command is m.
        for (std::size_t i = 2; i + 1 < q.size(); i += 2) line_to(point(i));
        return {};
      case 'L':
        for (std::size_t i = 0; i + 1 < q.size(); i += 2) line_to(point(i));
        previous_kind_ = ControlKind::None;
        return {};
      case 'H':
        for (double x : q) line_to({relative ? current_.x + x : x, current_.y});
        previous_kind_ = ControlKind::None;
        return {};
      case 'V':
        for (double y : q) line_to({current_.x, relative ? current_.y + y : y});
        previous_kind_ = ControlKind::None;
        return {};
      case 'C':
        for (std::size_t i = 0; i + 5 < q.size(); i += 6) {
          const Point c1 = point(i), c2 = point(i + 2), p = point(i + 4);
          KOLVO_TRY_STATUS(cubic_to(c1, c2, p));
          previous_ = c2;
          previous_kind_ = ControlKind::Cubic;
        }
        return {};
      case 'S':
        for (std::size_t i = 0; i + 3 < q.size(); i += 4) {
          // The control point is mirrored through the pen: from (8, 3) with the pen at (10, 0) it
          // becomes (12, -3). After any other kind of segment the pen itself serves.
          const Point c1 = previous_kind_ == ControlKind::Cubic ? current_ * 2 - previous_ : current_;
          const Point c2 = point(i), p = point(i + 2);
          KOLVO_TRY_STATUS(cubic_to(c1, c2, p));
          previous_ = c2;
          previous_kind_ = ControlKind::Cubic;
        }
        return {};
      case 'Q':
        for (std::size_t i = 0; i + 3 < q.size(); i += 4) {
          const Point c = point(i), p = point(i + 2);
          KOLVO_TRY_STATUS(quadratic_to(c, p));
        }
        return {};
      case 'T':
        for (std::size_t i = 0; i + 1 < q.size(); i += 2) {
          // Each T stores its reflected point as the new control point, so a chain of them keeps
          // reflecting. Without a quadratic before it, the control point is the pen and the
          // segment is straight.
          const Point c = previous_kind_ == ControlKind::Quadratic ? current_ * 2 - previous_ : current_;
          KOLVO_TRY_STATUS(quadratic_to(c, point(i)));
        }
        return {};
      case 'A':
        for (std::size_t i = 0; i + 6 < q.size(); i += 7) {
          KOLVO_TRY_STATUS(arc_to(q[i], q[i + 1], q[i + 2], q[i + 3] != 0, q[i + 4] != 0, point(i + 5)));
        }
        previous_kind_ = ControlKind::None;
        return {};
      case 'Z':
        close();
        previous_kind_ = ControlKind::None;
        return {};
      default:
        return {};
    }
  }

  // Moves the subpaths out, so the builder is spent afterwards.
  std::vector<PathDataSubpath> finish() {
    finish_subpath(false);
    return std::move(subpaths_);
  }

 private:
  Point mapped(Point p) const { return mapping_.matrix.apply(p); }

  // Lets drawing go on after Z without a new move: in "M0 0 L10 0 Z L5 5" the last line opens a
  // subpath at (0, 0). It has to run before the pen moves, since the pen gives the first vertex.
  void open_at_current() {
    if (open_) return;
    start_ = current_;
    open_ = true;
    vertices_ = {mapped(current_)};
    edges_.clear();
  }

  void line_to(Point p) {
    open_at_current();
    vertices_.push_back(mapped(p));
    edges_.push_back(EdgeArc::straight());
    current_ = p;
  }

  void append_fitted(const Path& fitted) {
    if (fitted.vertices.size() < 2) return;
    // Vertex 0 is skipped because the subpath already ends where the curve starts.
    for (std::size_t i = 1; i < fitted.vertices.size(); ++i) {
      vertices_.push_back(fitted.vertices[i]);
      edges_.push_back(i - 1 < fitted.arcs.size() ? fitted.arcs[i - 1] : EdgeArc::straight());
    }
  }

  SvgStatus cubic_to(Point c1, Point c2, Point p) {
    // The control points are mapped before flattening, which leaves an affine image of the curve
    // unchanged and lets the tolerance count directly in output units.
    const geometry::CubicBezier curve{mapped(current_), mapped(c1), mapped(c2), mapped(p)};
    // The bounds first: a far control point would otherwise ask for millions
    // of samples before any coordinate was checked. Non-finite points fail
    // here too (the box of a curve through one is not finite).
    for (const Point& control : {curve.p0, curve.p1, curve.p2, curve.p3}) {
      if (!std::isfinite(control.x) || !std::isfinite(control.y)) KOLVO_TRY_STATUS(check_point(control));
    }
    for (const Point& corner : cubic_box(curve)) KOLVO_TRY_STATUS(check_point(corner));
    std::vector<Point> samples{curve.p0};
    // Flattening takes a quarter of the tolerance, as the fit adds an error of its own. The two
    // end points are put in around it here.
    auto flattened = geometry::flatten_cubic_bezier(curve, mapping_.tolerance / 4, 0, samples);
    if (!flattened) return fail(from_geometry(flattened.error()));
    samples.push_back(curve.p3);
    auto fitted = geometry::fit_path(samples, mapping_.tolerance, false);
    if (!fitted) return fail(from_geometry(fitted.error()));
    open_at_current();
    append_fitted(*fitted);
    current_ = p;
    return {};
  }

  SvgStatus quadratic_to(Point c, Point p) {
    const Point p0 = current_;
    // Raises the quadratic to an equal cubic, whose control points lie two thirds of the way from
    // each end to c: ends 0 and 6 with c at 3 give 2 and 4.
    KOLVO_TRY_STATUS(cubic_to(p0 + (c - p0) * (2.0 / 3.0), p + (c - p) * (2.0 / 3.0), p));
    // Stored after cubic_to, and as the quadratic's own control point, because T reflects this one
    // and not the cubic pair.
    previous_ = c;
    previous_kind_ = ControlKind::Quadratic;
    return {};
  }

  SvgStatus arc_to(double rx, double ry, double phi_degrees, bool large_arc, bool sweep, Point p) {
    open_at_current();
    const Point p0 = current_;
    if (rx == 0 || ry == 0) {
      line_to(p);
      return {};
    }
    // An arc between equal ends has no defined centre, so it adds no edge.
    if (std::abs(p0.x - p.x) < 1e-10 && std::abs(p0.y - p.y) < 1e-10) {
      current_ = p;
      return {};
    }
    rx = std::abs(rx);
    ry = std::abs(ry);
    const double phi = phi_degrees * std::numbers::pi / 180.0;
    const double cs = std::cos(phi);
    const double sn = std::sin(phi);
    const double dx = (p0.x - p.x) / 2;
    const double dy = (p0.y - p.y) / 2;
    // Half the chord, turned into the axes of the ellipse, where the centre can be found without
    // the rotation.
    const double x1 = cs * dx + sn * dy;
    const double y1 = -sn * dx + cs * dy;
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // Radii too short to span the chord grow just enough. From (0, 0) to (4, 0) with radii 1, x1
    // is -2 and lambda 4, so both radii double to 2 and the centre falls on the midpoint (2, 0).
    const double grow = std::sqrt(std::max(lambda, 1.0));
    rx *= grow;
    ry *= grow;
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding can push the quotient slightly below zero when the radii only just reach, so it is
    // held at zero before the root.
    double k = std::sqrt(std::max(0.0, num / den));
    // Two centres fit the same ends and radii; the two flags together choose the side of the
    // chord.
    if (large_arc == sweep) k = -k;
    const double cxp = k * rx * y1 / ry;
    const double cyp = -k * ry * x1 / rx;
    const Point centre{cs * cxp - sn * cyp + geometry::midpoint(p0.x, p.x),
                       sn * cxp + cs * cyp + geometry::midpoint(p0.y, p.y)};
    const double theta1 = std::atan2((y1 - cyp) / ry, (x1 - cxp) / rx);
    const double theta2 = std::atan2((-y1 - cyp) / ry, (-x1 - cxp) / rx);
    double delta = theta2 - theta1;
    // The raw difference may run the wrong way round. From 170 to -170 degrees it is -340; with
    // sweep set, a full turn is added and the arc covers 20.
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    auto arc = geometry::EllipticalArc::create(centre.x, centre.y, rx, ry, phi, theta1, delta);
    if (!arc) return fail(from_geometry(arc.error()));

    if (std::abs(rx - ry) < 1e-10 && std::abs(phi) < 1e-10 && mapping_.is_similarity) {
      vertices_.push_back(mapped(p));
      // The flag means clockwise. A sweep without mirroring gives false, and a mirroring matrix
      // reverses either direction.
      edges_.push_back(EdgeArc::arc(mapped(centre), mapping_.mirrors == sweep));
    } else {
      KOLVO_TRY(const std::vector<Point> samples, sample_arc(mapping_, *arc));
      auto fitted = geometry::fit_path(samples, mapping_.tolerance, false);
      if (!fitted) return fail(from_geometry(fitted.error()));
      append_fitted(*fitted);
    }
    current_ = p;
    return {};
  }

  void close() {
    if (open_) {
      // The closing line is left out when the pen is already back at the start, so no edge without
      // length is added.
      if (std::abs(current_.x - start_.x) > 1e-9 || std::abs(current_.y - start_.y) > 1e-9) {
        vertices_.push_back(mapped(start_));
        edges_.push_back(EdgeArc::straight());
      }
      // The pen returns to the start even if no line was needed, so that later relative commands
      // count from there.
      current_ = start_;
      finish_subpath(true);
    } else {
      current_ = start_;
    }
  }

  void finish_subpath(bool closed) {
    if (!open_) return;
    open_ = false;
    if (edges_.empty()) return;  // a lone move draws nothing
    // The filler edge evens out the counts: "M0 0 L10 0 L10 10 Z" has 4 vertices and 3 edges, and
    // is stored with 4 of each.
    edges_.push_back(EdgeArc::straight());
    subpaths_.push_back({Path{std::move(vertices_), std::move(edges_)}, closed});
    // A vector that has been moved from holds unspecified contents, so both are emptied
    // explicitly.
    vertices_.clear();
    edges_.clear();
  }

  // Held by reference, so the mapping must outlive the builder.
  const CurveMapping& mapping_;
  std::vector<PathDataSubpath> subpaths_;
  std::vector<Point> vertices_;
  std::vector<EdgeArc> edges_;
  bool open_ = false;
  Point current_;
  Point start_;
  // Has a meaning only while previous_kind_ is not None.
  Point previous_;
  ControlKind previous_kind_ = ControlKind::None;
};

}  // namespace

SvgResult<std::vector<PathDataSubpath>> parse_path_data(std::string_view data, const CurveMapping& mapping) {
  PathBuilder builder(mapping);
  std::size_t at = 0;
  while (at < data.size() && !is_command(data[at])) ++at;
  while (at < data.size()) {
    std::size_t next = at + 1;
    while (next < data.size() && !is_command(data[next])) ++next;
    // Each command gets the numbers up to the next command letter: "M0 0L5 5" runs M with 0 0,
    // then L with 5 5.
    KOLVO_TRY_STATUS(builder.run(data[at], scan_numbers(data.substr(at + 1, next - at - 1))));
    at = next;
  }
  return builder.finish();
}

SvgStatus build_path(SvgReadContext& context, const XmlDocument& document, std::size_t element, const SvgMatrix& m) {
  const std::string_view d = document.element(element).attribute("d");
  if (d.empty()) return {};
  const CurveMapping mapping = CurveMapping::create(m.divided(context.units_per_mm), context.tolerance);
  KOLVO_TRY(std::vector<PathDataSubpath> subpaths, parse_path_data(d, mapping));
  if (subpaths.empty()) return {};
  // The depth of the ancestor groups is checked before the properties and the group chain are
  // gathered.
  KOLVO_TRY_STATUS(context.check_ancestry(ancestor_groups(document, element).size()));
  const std::optional<std::string> label = element_label(document, element);
  const SvgProperties properties = element_properties(document, element);
  const std::vector<SvgGroupRef> groups = group_chain(context, document, element);
  // Every sub-path copies what the path inherits (its label a number more),
  // charged before it is copied.
  const std::size_t entries = properties.size() + groups.size();
  const std::size_t bytes = inherited_bytes(properties, groups, label);
  for (std::size_t k = 0; k < subpaths.size(); ++k) {
    Path& path = subpaths[k].path;
    KOLVO_TRY_STATUS(context.charge_vertices(path.vertices.size()));
    KOLVO_TRY_STATUS(context.charge_inherited(entries, bytes + 24));
    for (const Point& p : path.vertices) KOLVO_TRY_STATUS(check_point(p));
    for (const EdgeArc& edge : path.arcs) {
      // The centre of a shallow arc can lie far beyond its vertices, so it is checked separately.
      // A straight edge has no centre to check.
      if (edge.kind != geometry::EdgeArcKind::Straight) KOLVO_TRY_STATUS(check_point(edge.centre));
    }
    // Every subpath has at least two vertices, because finish_subpath drops those without edges.
    // The ends are copied before the path is moved away below.
    const Point first = path.vertices.front();
    const Point last = path.vertices.back();
    SvgShape shape;
    // Closedness is judged by the mapped ends, not by Z: "M0 0L10 0L10 10L0 0" counts as closed.
    shape.closed = std::abs(first.x - last.x) < 0.01 && std::abs(first.y - last.y) < 0.01;
    // The first subpath keeps the plain label and the others count from 1: "leaf", "leaf-1",
    // "leaf-2".
    if (label) shape.label = k == 0 ? *label : *label + "-" + std::to_string(k);
    shape.properties = properties;
    shape.groups = groups;
    shape.path = std::move(path);
    context.shapes.push_back(std::move(shape));
  }
  return {};
}

}  // namespace kolvo::formats
