// The basic shapes of the SVG reader: rect, circle, ellipse, line, polygon,
// polyline. Straight outlines are mapped point by point; curved ones stay
// exact circular arcs where the element's matrix keeps circles circular and
// are otherwise sampled (at a quarter of the tolerance, corrected for the
// matrix's largest stretch) and fitted back into lines and arcs. A shape too
// small or degenerate to draw is left out silently.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "formats/svg_numbers.h"
#include "formats/svg_reader_internal.h"
#include "geometry/fitted_path.h"
#include "geometry/polygon.h"

namespace kolvo::formats {
namespace {

using geometry::EdgeArc;
using geometry::Path;
using geometry::Point;

// Accepts ASCII letters and the percent sign, so a run of these at the end of an attribute is
// taken for its unit.
bool is_unit_char(char c) { return c == '%' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// max that gives 0 for a NaN operand.
double max_or_zero(double v) { return v > 0 ? v : 0.0; }

// Samples the quarter turn that begins at start, in the direction of rising angle, and appends it
// without its first point, which the caller has just put in the ring as the end of a straight
// side. For the top right corner, start -pi/2 gives (centre.x, centre.y - ry), the right end of
// the top side. Keeping it would double a vertex at each corner.
SvgStatus append_quarter_ellipse(std::vector<Point>& ring, const CurveMapping& mapping, Point centre, double rx,
                                 double ry, double start) {
  auto arc = geometry::EllipticalArc::create(centre.x, centre.y, rx, ry, 0.0, start, std::numbers::pi / 2);
  if (!arc) return fail(from_geometry(arc.error()));
  KOLVO_TRY(const std::vector<Point> points, sample_arc(mapping, *arc));
  if (points.size() > 1) ring.insert(ring.end(), points.begin() + 1, points.end());
  return {};
}

// Traces one full turn from angle 0 in user units. The matrix is divided by units_per_mm first, so
// the mapped points come out in millimetres and context.tolerance applies to them directly. An
// outline that collapses comes back as an empty optional, not as an error.
SvgResult<std::optional<Path>> sampled_ellipse(const SvgReadContext& context, const SvgMatrix& m, Point centre,
                                               double a, double b) {
  const CurveMapping mapping = CurveMapping::create(m.divided(context.units_per_mm), context.tolerance);
  auto arc = geometry::EllipticalArc::create(centre.x, centre.y, a, b, 0.0, 0.0, 2 * std::numbers::pi);
  if (!arc) return fail(from_geometry(arc.error()));
  KOLVO_TRY(const std::vector<Point> points, sample_arc(mapping, *arc));
  return fit_sampled_ring(points, context.tolerance);
}

}  // namespace

// Drops a trailing unit without converting it: "10px" and "10mm" both give 10, and "50%" gives 50.
// A missing, empty or unreadable attribute gives 0, which callers use as the default coordinate or
// as a size that draws nothing. The range is not limited here: "1e999" gives infinity.
double shape_number(const XmlElement& element, std::string_view attribute) {
  const std::string_view value = element.attribute(attribute);
  if (value.empty()) return 0.0;
  std::string text;
  if (is_unit_char(value.back())) {
    std::size_t end = value.size();
    while (end > 0 && is_unit_char(value[end - 1])) --end;
    text = std::string(value.substr(0, end));
  } else {
    // A final line break would hide the unit, so it is split off, the unit removed and the break
    // put back: "10px\n" becomes "10\n", which parse_number trims and reads as 10.
    const LineBreakSplit split = split_final_line_break(value);
    std::size_t end = split.body.size();
    while (end > 0 && is_unit_char(split.body[end - 1])) --end;
    text = std::string(split.body.substr(0, end)) + std::string(split.line_break);
  }
  return parse_number(text).value_or(0.0);
}

namespace {

// The box of the swept arc in its own user units: its ends and the angles
// within the sweep where x or y turns.
std::array<Point, 4> swept_box(const geometry::EllipticalArc& arc) {
  const double cs = std::cos(arc.rotation);
  const double sn = std::sin(arc.rotation);
  Point low = arc.point_at(arc.start_angle);
  Point high = low;
  const auto take = [&](Point p) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  };
  take(arc.point_at(arc.start_angle + arc.sweep_angle));
  // The sweep may be negative, so its two limits are put in order before turning angles are sought
  // between them.
  const double lo = std::min(arc.start_angle, arc.start_angle + arc.sweep_angle);
  const double hi = std::max(arc.start_angle, arc.start_angle + arc.sweep_angle);
  // The first angle is where the derivative of x is zero, the second where that of y is. Rounding
  // up moves each to its first repeat at or after lo. For an unrotated arc from -π/2 to 0, the y
  // angle π/2 moves back to -π/2 and the x angle stays at 0, so both are taken.
  for (double turn : {std::atan2(-arc.b * sn, arc.a * cs), std::atan2(arc.b * cs, arc.a * sn)}) {
    // Each turning angle repeats every half turn; at most five fall in a sweep of 2π.
    double t = turn + std::ceil((lo - turn) / std::numbers::pi) * std::numbers::pi;
    // The count also ends the loop when t is so large that adding π no longer changes it.
    for (int n = 0; n < 6 && t <= hi; ++n, t += std::numbers::pi) take(arc.point_at(t));
  }
  return {low, Point{high.x, low.y}, high, Point{low.x, high.y}};
}

}  // namespace

SvgResult<std::vector<Point>> sample_arc(const CurveMapping& mapping, const geometry::EllipticalArc& arc) {
  // The bounds first: a huge radius or page scale would otherwise ask for
  // millions of samples before any coordinate was checked. The matrix maps
  // the box's corners onto a parallelogram holding the mapped arc.
  for (const Point& corner : swept_box(arc)) KOLVO_TRY_STATUS(check_point(mapping.matrix.apply(corner)));
  // Sampling happens before the matrix is applied, hence sampling_tolerance rather than the
  // tolerance of the finished outline.
  auto points = arc.tessellate(mapping.sampling_tolerance);
  if (!points) return fail(from_geometry(points.error()));
  std::vector<Point> mapped = std::move(*points);
  for (Point& p : mapped) p = mapping.matrix.apply(p);
  return mapped;
}

// Turns mapped samples into a closed path that repeats its first vertex at the end. The path
// carries as many arcs as vertices: a fitted polygon of 4 corners becomes 5 vertices and 5 arcs,
// the last arc being a straight filler after the closing vertex.
SvgResult<std::optional<Path>> fit_sampled_ring(const std::vector<Point>& points, double tolerance) {
  if (points.empty()) return std::optional<Path>{};
  for (const Point& p : points) KOLVO_TRY_STATUS(check_point(p));
  const Point first = points.front();
  // Samples that all lie within 0.01 of the first one in x and in y draw nothing. A circle of
  // mapped radius 0.004 spans 0.008 and is left out; one of radius 0.006 spans 0.012 and goes on
  // to the fit.
  const bool collapsed = std::all_of(points.begin(), points.end(), [&](const Point& p) {
    return std::abs(p.x - first.x) < 0.01 && std::abs(p.y - first.y) < 0.01;
  });
  if (collapsed) return std::optional<Path>{};
  auto polygon = geometry::fit_polygon(points, tolerance);
  if (!polygon) return fail(from_geometry(polygon.error()));
  Path path;
  path.vertices = polygon->vertices();
  path.vertices.push_back(polygon->vertices().front());
  path.arcs = polygon->edge_arcs();
  // An empty arc list stands for straight edges throughout and is written out, one entry per
  // polygon vertex.
  if (path.arcs.empty()) path.arcs.assign(polygon->vertices().size(), EdgeArc::straight());
  path.arcs.push_back(EdgeArc::straight());
  return std::optional<Path>{std::move(path)};
}

// Takes one of three ways: sharp corners as five mapped points, equal radii under a similarity as
// exact arcs, and anything else as a sampled and fitted ring. The first two build the path through
// add and share the closing lines at the end; the third returns on its own.
SvgStatus build_rect(SvgReadContext& context, const XmlDocument& document, std::size_t element, const SvgMatrix& m) {
  const XmlElement& e = document.element(element);
  const double x = shape_number(e, "x");
  const double y = shape_number(e, "y");
  const double width = shape_number(e, "width");
  const double height = shape_number(e, "height");
  double rx = shape_number(e, "rx");
  double ry = shape_number(e, "ry");
  if (width <= 0 || height <= 0) return {};
  // A radius of 0, given or missing, takes the other one if that is positive: rx 5 alone gives 5
  // and 5. A negative radius is not passed on, so rx -3 alone leaves ry at 0 and the corners
  // sharp.
  if (ry == 0) ry = max_or_zero(rx);
  if (rx == 0) rx = max_or_zero(ry);
  // Radii stop at half the side, so opposite corners meet at most: width 10 with rx 8 gives 5.
  // This comes after the copying above, so a copied radius is limited by its own side.
  rx = std::isnan(rx) ? rx : std::min(rx, width / 2);
  ry = std::isnan(ry) ? ry : std::min(ry, height / 2);

  Path path;
  // The edge passed in is the one that leads to p. The first point has none, so there is one arc
  // fewer than vertices until the filler is added at the end.
  const auto add = [&](Point p, EdgeArc edge) -> SvgStatus {
    KOLVO_TRY(const Point mapped, map_point(context, m, p));
    if (!path.vertices.empty()) path.arcs.push_back(edge);
    path.vertices.push_back(mapped);
    return {};
  };
  const auto arc_about = [&](Point centre, bool clockwise) -> SvgResult<EdgeArc> {
    KOLVO_TRY(const Point mapped, map_point(context, m, centre));
    return EdgeArc::arc(mapped, clockwise);
  };

  const bool rounded = std::min(rx, ry) > 0;
  if (!rounded) {
    for (Point p : {Point{x, y}, Point{x + width, y}, Point{x + width, y + height}, Point{x, y + height}, Point{x, y}}) {
      KOLVO_TRY_STATUS(add(p, EdgeArc::straight()));
    }
  } else if (std::abs(rx - ry) < 1e-6 && CurveMapping::create(m, context.tolerance).is_similarity) {
    const double r = rx;
    // A negative determinant means that the matrix mirrors, which reverses the sense in which the
    // corners turn.
    const bool cw = m.b * m.c > m.a * m.d;
    KOLVO_TRY_STATUS(add({x + r, y}, EdgeArc::straight()));
    // When the corners use up the whole side, the straight piece would have no length and is
    // skipped. A 10 by 10 rect with radius 5 becomes just four arcs.
    if (width > 2 * r) KOLVO_TRY_STATUS(add({x + width - r, y}, EdgeArc::straight()));
    KOLVO_TRY(EdgeArc a1, arc_about({x + width - r, y + r}, cw));
    KOLVO_TRY_STATUS(add({x + width, y + r}, a1));
    if (height > 2 * r) KOLVO_TRY_STATUS(add({x + width, y + height - r}, EdgeArc::straight()));
    KOLVO_TRY(EdgeArc a2, arc_about({x + width - r, y + height - r}, cw));
    KOLVO_TRY_STATUS(add({x + width - r, y + height}, a2));
    if (width > 2 * r) KOLVO_TRY_STATUS(add({x + r, y + height}, EdgeArc::straight()));
    KOLVO_TRY(EdgeArc a3, arc_about({x + r, y + height - r}, cw));
    KOLVO_TRY_STATUS(add({x, y + height - r}, a3));
    if (height > 2 * r) KOLVO_TRY_STATUS(add({x, y + r}, EdgeArc::straight()));
    KOLVO_TRY(EdgeArc a4, arc_about({x + r, y + r}, cw));
    // The last arc ends on the starting point, which closes the outline.
    KOLVO_TRY_STATUS(add({x + r, y}, a4));
  } else {
    const CurveMapping mapping = CurveMapping::create(m.divided(context.units_per_mm), context.tolerance);
    std::vector<Point> ring;
    const auto straight_point = [&](Point p) -> SvgStatus {
      KOLVO_TRY(const Point mapped, map_point(context, m, p));
      ring.push_back(mapped);
      return {};
    };
    constexpr double pi = std::numbers::pi;
    KOLVO_TRY_STATUS(straight_point({x + rx, y}));
    KOLVO_TRY_STATUS(straight_point({x + width - rx, y}));
    // Angles grow from the x axis towards y, and y runs from top to bottom of the rect here, so
    // the corners start at -pi/2, 0, pi/2 and pi. Each straight_point call must come just before
    // its quarter, because the quarter leaves out its own first point.
    KOLVO_TRY_STATUS(append_quarter_ellipse(ring, mapping, {x + width - rx, y + ry}, rx, ry, -pi / 2));
    KOLVO_TRY_STATUS(straight_point({x + width, y + height - ry}));
    KOLVO_TRY_STATUS(append_quarter_ellipse(ring, mapping, {x + width - rx, y + height - ry}, rx, ry, 0.0));
    KOLVO_TRY_STATUS(straight_point({x + rx, y + height}));
    KOLVO_TRY_STATUS(append_quarter_ellipse(ring, mapping, {x + rx, y + height - ry}, rx, ry, pi / 2));
    KOLVO_TRY_STATUS(straight_point({x, y + ry}));
    KOLVO_TRY_STATUS(append_quarter_ellipse(ring, mapping, {x + rx, y + ry}, rx, ry, pi));
    KOLVO_TRY(std::optional<Path> fitted, fit_sampled_ring(ring, context.tolerance));
    // The fitted path already has its closing vertex and filler arc, so it must not reach the
    // lines below that add another.
    return context.push_shape(document, element, std::move(fitted), true);
  }
  path.arcs.push_back(EdgeArc::straight());
  return context.push_shape(document, element, std::move(path), true);
}

SvgStatus build_circle(SvgReadContext& context, const XmlDocument& document, std::size_t element,
                       const SvgMatrix& m) {
  const XmlElement& e = document.element(element);
  const double cx = shape_number(e, "cx");
  const double cy = shape_number(e, "cy");
  const double r = shape_number(e, "r");
  if (r <= 0) return {};
  KOLVO_TRY(const Point c, map_point(context, m, {cx, cy}));
  KOLVO_TRY(const Point a, map_point(context, m, {cx + r, cy}));
  KOLVO_TRY(const Point b, map_point(context, m, {cx, cy + r}));
  const double d1 = std::hypot(a.x - c.x, a.y - c.y);
  const double d2 = std::hypot(b.x - c.x, b.y - c.y);
  if (std::abs(d1 - d2) < 1e-6) {
    // Both lengths are distances from the mapped centre and their mean is the radius drawn: radius
    // 5 doubled by the matrix gives 10.
    const double radius = (d1 + d2) / 2;
    Path path;
    // The turn is split into two halves so that each arc has two distinct ends. The start lies at
    // the right of the centre in output coordinates, whatever rotation the matrix holds.
    path.vertices = {{c.x + radius, c.y}, {c.x - radius, c.y}, {c.x + radius, c.y}};
    path.arcs = {EdgeArc::arc(c, false), EdgeArc::arc(c, false), EdgeArc::straight()};
    return context.push_shape(document, element, std::move(path), true);
  }
  KOLVO_TRY(std::optional<Path> path, sampled_ellipse(context, m, {cx, cy}, r, r));
  return context.push_shape(document, element, std::move(path), true);
}

SvgStatus build_ellipse(SvgReadContext& context, const XmlDocument& document, std::size_t element,
                        const SvgMatrix& m) {
  const XmlElement& e = document.element(element);
  const double cx = shape_number(e, "cx");
  const double cy = shape_number(e, "cy");
  const double rx = shape_number(e, "rx");
  const double ry = shape_number(e, "ry");
  // Unlike in a rect, a missing radius does not take the other one, so an ellipse with only rx
  // draws nothing. Equal radii are sampled like any others.
  if (rx <= 0 || ry <= 0) return {};
  KOLVO_TRY(std::optional<Path> path, sampled_ellipse(context, m, {cx, cy}, rx, ry));
  return context.push_shape(document, element, std::move(path), true);
}

SvgStatus build_line(SvgReadContext& context, const XmlDocument& document, std::size_t element, const SvgMatrix& m) {
  const XmlElement& e = document.element(element);
  KOLVO_TRY(const Point p1, map_point(context, m, {shape_number(e, "x1"), shape_number(e, "y1")}));
  KOLVO_TRY(const Point p2, map_point(context, m, {shape_number(e, "x2"), shape_number(e, "y2")}));
  // The second edge is only the filler that keeps arcs and vertices equal in number. Missing
  // coordinates are 0.
  Path path{{p1, p2}, {EdgeArc::straight(), EdgeArc::straight()}};
  return context.push_shape(document, element, std::move(path), false);
}

SvgStatus build_poly(SvgReadContext& context, const XmlDocument& document, std::size_t element, const SvgMatrix& m,
                     bool closed) {
  const std::vector<double> numbers = scan_numbers(document.element(element).attribute("points"));
  // Fewer than four numbers make fewer than two points. Beyond that, an odd number left at the end
  // is ignored: "0,0 10,0 10" gives two points.
  if (numbers.size() < 4) return {};
  Path path;
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
    KOLVO_TRY(const Point p, map_point(context, m, {numbers[i], numbers[i + 1]}));
    path.vertices.push_back(p);
  }
  if (closed) {
    const Point first = path.vertices.front();
    const Point last = path.vertices.back();
    // The closing vertex is added only when the list does not already end on its first point.
    // Three distinct corners become four vertices, and so do the same corners with the first
    // repeated.
    if (std::abs(last.x - first.x) > 1e-9 || std::abs(last.y - first.y) > 1e-9) path.vertices.push_back(first);
  }
  path.arcs.assign(path.vertices.size(), EdgeArc::straight());
  return context.push_shape(document, element, std::move(path), closed);
}

}  // namespace kolvo::formats
