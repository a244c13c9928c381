// The only translation unit of the tests that compiles Boost.Geometry's
// polygon algorithms; the layout check of nest results is the other user.
#include "tests/support/boost_reference.h"

#include <boost/geometry.hpp>  // NOLINT
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_point.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/flatten.h"

namespace kolvo::reference {
namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, true>;  // counter-clockwise, closed
using BMulti = bg::model::multi_polygon<BPolygon>;
using BLine = bg::model::linestring<BPoint>;
using BBox = bg::model::box<BPoint>;

// Repeats the first point at the end, as the closed polygon type expects: a square of 4 points
// becomes 5. An empty ring stays empty.
BPolygon::ring_type closed(const Ring& ring) {
  BPolygon::ring_type out;
  out.reserve(ring.size() + 1);
  for (const Point& p : ring) out.push_back(BPoint(p.x, p.y));
  if (!ring.empty()) out.push_back(BPoint(ring.front().x, ring.front().y));
  return out;
}

BPolygon polygon(const Shape& shape) {
  BPolygon out;
  out.outer() = closed(shape.outer);
  for (const Ring& hole : shape.holes) out.inners().push_back(closed(hole));
  return out;
}

// As given: for the verdicts.
BMulti multi(const Shapes& shapes) {
  BMulti out;
  for (const Shape& s : shapes.parts) out.push_back(polygon(s));
  return out;
}

// Orientation corrected: for measures and operations.
BMulti fixed(const Shapes& shapes) {
  BMulti out = multi(shapes);
  // Reverses rings that run the wrong way, so outers are counter-clockwise and holes clockwise.
  // Without it a clockwise outer would count as negative area.
  bg::correct(out);
  return out;
}

BLine line(const Line& l) {
  BLine out;
  for (const Point& p : l.points) out.push_back(BPoint(p.x, p.y));
  return out;
}

Ring open(const BPolygon::ring_type& ring) {
  Ring out;
  for (const BPoint& p : ring) out.push_back({p.x(), p.y()});
  // Undoes the repetition made by `closed`; a ring of one point keeps it.
  if (out.size() > 1 && out.front() == out.back()) out.pop_back();
  return out;
}

Shapes shapes_of(const BMulti& m) {
  Shapes out;
  for (const BPolygon& p : m) {
    Shape s(open(p.outer()));
    for (const auto& h : p.inners()) s.holes.push_back(open(h));
    out.parts.push_back(std::move(s));
  }
  return out;
}

geometry::Rect rect_of(const BBox& b) { return {b.min_corner().x(), b.min_corner().y(), b.max_corner().x(), b.max_corner().y()}; }

template <typename G>
std::string verdict(const G& g) {
  std::string reason;
  // Empty means valid. Boost writes a text for valid geometry too, so the reason is passed on only
  // on failure.
  return bg::is_valid(g, reason) ? std::string() : reason;
}

}  // namespace

// Takes the vertices alone: an arc edge becomes its straight chord.
Ring ring_of(const geometry::Polygon& polygon) { return polygon.vertices(); }

geometry::GeometryResult<Ring> chord_ring(const geometry::Polygon& polygon, double tolerance) {
  auto flat = geometry::flatten_arcs(polygon, tolerance);
  if (!flat) return geometry::fail(flat.error());
  return flat->vertices();
}

// Subdivides arcs with its own arithmetic rather than through `flatten_arcs`. The original
// vertices are kept unchanged, and new points go between them.
Ring sagitta_ring(const geometry::Polygon& polygon, double sagitta) {
  Ring out;
  const auto& v = polygon.vertices();
  const auto& arcs = polygon.edge_arcs();
  for (std::size_t i = 0; i < v.size(); ++i) {
    out.push_back(v[i]);
    // An empty arc list means all edges are straight, and must be tested before indexing.
    if (arcs.empty() || !arcs[i].is_arc()) continue;
    const Point c = arcs[i].centre, p = v[i], q = v[(i + 1) % v.size()];
    const double r = std::hypot(p.x - c.x, p.y - c.y);
    const double a0 = std::atan2(p.y - c.y, p.x - c.x);
    const double sweep = geometry::arc_sweep(a0, std::atan2(q.y - c.y, q.x - c.x), arcs[i].clockwise);
    // A chord over angle t lies r(1 - cos(t/2)) from its arc at most; this solves that for t. With
    // r = 10 and sagitta 0.1, t is about 0.283, so a quarter circle (1.571) takes 6 pieces. The
    // lower bound keeps acos in its domain when the sagitta exceeds the diameter.
    const double step = 2 * std::acos(std::max(-1.0, 1 - sagitta / r));
    // Clamped while still a double: a zero sagitta makes the step 0 and the quotient infinite,
    // which could not be converted to int.
    const int n = static_cast<int>(std::clamp(std::ceil(std::fabs(sweep) / step), 1.0, 100000.0));
    // Starts at 1 and stops before n because both ends are vertices already: 6 pieces add 5
    // points.
    for (int k = 1; k < n; ++k) {
      const double a = a0 + sweep * k / n;
      out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
  }
  return out;
}

// Counter-clockwise from the lower left corner, without a repeated closing point.
Ring box_ring(const geometry::Rect& b) {
  return {{b.min_x, b.min_y}, {b.max_x, b.min_y}, {b.max_x, b.max_y}, {b.min_x, b.max_y}};
}

Ring reversed(Ring ring) {
  std::reverse(ring.begin(), ring.end());
  return ring;
}

Shapes corrected(Shapes shapes) { return shapes_of(fixed(shapes)); }

// The three verdicts take the rings uncorrected, so a clockwise outer ring is reported rather than
// silently turned round.
std::string ring_problem(const Ring& ring) { return verdict(polygon(Shape(ring))); }
std::string shape_problem(const Shape& shape) { return verdict(polygon(shape)); }
std::string shapes_problem(const Shapes& shapes) { return verdict(multi(shapes)); }

// Uncorrected, so the sign tells the direction: positive for counter-clockwise. The overload for
// shapes corrects first, so its holes subtract whichever way they were given.
double signed_area(const Ring& ring) { return bg::area(closed(ring)); }
double area(const Shapes& shapes) { return bg::area(fixed(shapes)); }
double distance(const Shapes& a, const Shapes& b) { return bg::distance(fixed(a), fixed(b)); }
double distance(Point p, const Shapes& shapes) { return bg::distance(BPoint(p.x, p.y), fixed(shapes)); }
double distance(const Line& a, const Line& b) { return bg::distance(line(a), line(b)); }
double distance(const Line& l, Point p) { return bg::distance(line(l), BPoint(p.x, p.y)); }
double distance(const Line& l, const Shapes& shapes) { return bg::distance(line(l), fixed(shapes)); }

Ring convex_hull(const std::vector<Point>& points) {
  if (points.empty()) return {};
  bg::model::multi_point<BPoint> cloud;
  for (const Point& p : points) cloud.push_back(BPoint(p.x, p.y));
  BPolygon hull;
  bg::convex_hull(cloud, hull);
  Ring ring = open(hull.outer());
  // Boost gives the hull clockwise whatever the polygon type's orientation.
  if (ring.size() > 2 && signed_area(ring) < 0.0) std::reverse(ring.begin(), ring.end());
  return ring;
}

geometry::Rect envelope(const Shapes& shapes) {
  if (shapes.parts.empty()) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // An inverted box is the neutral start for merging: taking minima and maxima with another box
    // yields that other box.
    return {inf, inf, -inf, -inf};
  }
  return rect_of(bg::return_envelope<BBox>(fixed(shapes)));
}

geometry::Rect envelope(const Line& l) {
  if (l.points.empty()) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {inf, inf, -inf, -inf};
  }
  return rect_of(bg::return_envelope<BBox>(line(l)));
}

bool within(const Shapes& inner, const Shapes& outer) { return bg::within(fixed(inner), fixed(outer)); }
bool covered_by(const Shapes& inner, const Shapes& outer) { return bg::covered_by(fixed(inner), fixed(outer)); }
bool intersects(const Shapes& a, const Shapes& b) { return bg::intersects(fixed(a), fixed(b)); }
// A point on the border is not within but is covered: (0, 0.5) on the unit square gives false here
// and true from `covered_by`.
bool within(Point p, const Shapes& shapes) { return bg::within(BPoint(p.x, p.y), fixed(shapes)); }
bool covered_by(Point p, const Shapes& shapes) { return bg::covered_by(BPoint(p.x, p.y), fixed(shapes)); }
bool covered_by(const Line& l, const Shapes& shapes) { return bg::covered_by(line(l), fixed(shapes)); }

namespace {
// Both operands are corrected first, since the overlay algorithms rely on ring direction. Order
// matters for Difference alone, which is a minus b. Two unit squares shifted by 0.5 along one side
// give areas of 1.5 for Union, 0.5 for Intersection, 0.5 for Difference and 1 for Xor.
BMulti run(const Shapes& a, const Shapes& b, geometry::ClipOp op) {
  const BMulti x = fixed(a);
  const BMulti y = fixed(b);
  BMulti out;
  switch (op) {
    case geometry::ClipOp::Union:
      bg::union_(x, y, out);
      break;
    case geometry::ClipOp::Intersection:
      bg::intersection(x, y, out);
      break;
    case geometry::ClipOp::Difference:
      bg::difference(x, y, out);
      break;
    case geometry::ClipOp::Xor:
      bg::sym_difference(x, y, out);
      break;
  }
  return out;
}
}  // namespace

Shapes boolean(const Shapes& a, const Shapes& b, geometry::ClipOp op) { return shapes_of(run(a, b, op)); }
// Measures Boost's result directly, without the conversion to `Shapes` and back.
double boolean_area(const Shapes& a, const Shapes& b, geometry::ClipOp op) { return bg::area(run(a, b, op)); }

// A positive distance grows the shapes and a negative one shrinks them, which may leave nothing.
// `points` is the number of points for a full circle and has no effect unless the join is Round.
Shapes buffer(const Shapes& shapes, double distance, BufferJoin join, int points) {
  BMulti out;
  const bg::strategy::buffer::distance_symmetric<double> by(distance);
  if (join == BufferJoin::Round) {
    bg::buffer(fixed(shapes), out, by, bg::strategy::buffer::side_straight(), bg::strategy::buffer::join_round(points),
               bg::strategy::buffer::end_round(points), bg::strategy::buffer::point_circle(points));
  } else {
    // The end and point strategies are there because the call requires them; polygons have no line
    // ends, so the join decides the outline.
    bg::buffer(fixed(shapes), out, by, bg::strategy::buffer::side_straight(), bg::strategy::buffer::join_miter(),
               bg::strategy::buffer::end_flat(), bg::strategy::buffer::point_square());
  }
  return shapes_of(out);
}

}  // namespace kolvo::reference
