// Boost.Geometry as the tests' independent reference, compiled once in this
// library so that no test compiles its headers (they cost more compile time
// than anything else in the test build). Everything here speaks our own
// `geometry::Point`; Boost's types stay inside boost_reference.cpp.
//
// Conventions: a `Ring` is an open vertex list (the first vertex is not
// repeated); an outer ring runs counter-clockwise and a hole clockwise, as in
// our polygons. The verdicts (`ring_problem`, `shape_problem`,
// `shapes_problem`) judge the rings exactly as given, orientation included;
// every measure, predicate and Boolean operation first corrects the
// orientation (and closes the rings), as Boost requires, so callers may pass
// rings either way round.
#pragma once

#include <string>
#include <vector>

#include "geometry/clipper.h"
#include "geometry/geometry_error.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"

namespace kolvo::reference {

using geometry::Point;
using Ring = std::vector<Point>;  // open

// An open polyline: a type of its own, so that a ring never passes as one
// (the distance between two lines is that of their edges, not their areas).
struct Line {
  std::vector<Point> points;
};

// One polygon: an outer ring and its holes.
struct Shape {
  Ring outer;
  std::vector<Ring> holes;

  Shape() = default;
  Shape(Ring outer_ring, std::vector<Ring> hole_rings = {})  // NOLINT: a ring is a shape
      : outer(std::move(outer_ring)), holes(std::move(hole_rings)) {}
};

// A multipolygon; a single shape or ring converts to one.
struct Shapes {
  std::vector<Shape> parts;

  Shapes() = default;
  Shapes(std::vector<Shape> all) : parts(std::move(all)) {}     // NOLINT
  Shapes(Shape one) : parts{std::move(one)} {}                  // NOLINT
  Shapes(Ring one) : parts{Shape(std::move(one))} {}            // NOLINT
};

// --- Our rings as reference rings --------------------------------------------

// The vertices alone: for straight-edged rings (an arc edge becomes its chord).
Ring ring_of(const geometry::Polygon& polygon);
// Arcs flattened by `geometry::flatten_arcs` at `tolerance`; fails as it does.
geometry::GeometryResult<Ring> chord_ring(const geometry::Polygon& polygon, double tolerance);
// Arcs cut into chords that stray at most `sagitta` from the true curve
// (inside a convex arc, outside a concave one), so long arcs of large radius
// take few points. Independent of our flattening.
Ring sagitta_ring(const geometry::Polygon& polygon, double sagitta);
// The rectangle, counter-clockwise.
Ring box_ring(const geometry::Rect& box);
// The ring run the other way.
Ring reversed(Ring ring);
// Each ring turned counter-clockwise for outer rings and clockwise for holes,
// as Boost's `correct` does.
Shapes corrected(Shapes shapes);

// --- Boost's verdict ----------------------------------------------------------

// Empty when Boost calls the ring (as an outer ring, as given) valid;
// otherwise Boost's reason.
std::string ring_problem(const Ring& ring);
std::string shape_problem(const Shape& shape);
std::string shapes_problem(const Shapes& shapes);

// --- Measures -----------------------------------------------------------------

// Boost's area of the ring as given: negative when it runs clockwise.
double signed_area(const Ring& ring);
double area(const Shapes& shapes);
double distance(const Shapes& a, const Shapes& b);
double distance(Point p, const Shapes& shapes);
double distance(const Line& a, const Line& b);
double distance(const Line& line, Point p);
double distance(const Line& line, const Shapes& shapes);
// Boost's convex hull of the points as an open counter-clockwise ring (Boost
// may keep collinear points); empty for no point.
Ring convex_hull(const std::vector<Point>& points);
// Bounds; an empty input gives an empty (inverted) rectangle.
geometry::Rect envelope(const Shapes& shapes);
geometry::Rect envelope(const Line& line);

// --- Predicates ---------------------------------------------------------------

bool within(const Shapes& inner, const Shapes& outer);
bool covered_by(const Shapes& inner, const Shapes& outer);
bool intersects(const Shapes& a, const Shapes& b);
bool within(Point p, const Shapes& shapes);
bool covered_by(Point p, const Shapes& shapes);
// The line nowhere outside the shapes (it may run along their edges).
bool covered_by(const Line& line, const Shapes& shapes);

// --- Boolean operations and buffers ------------------------------------------

Shapes boolean(const Shapes& a, const Shapes& b, geometry::ClipOp op);
inline Shapes intersection(const Shapes& a, const Shapes& b) { return boolean(a, b, geometry::ClipOp::Intersection); }
inline Shapes difference(const Shapes& a, const Shapes& b) { return boolean(a, b, geometry::ClipOp::Difference); }
// The area of `boolean(a, b, op)`.
double boolean_area(const Shapes& a, const Shapes& b, geometry::ClipOp op);

enum class BufferJoin { Round, Miter };
// Boost's buffer by `distance` (negative shrinks): round joins and ends with
// `points` points per circle, or mitred joins with flat ends.
Shapes buffer(const Shapes& shapes, double distance, BufferJoin join, int points = 3600);

}  // namespace kolvo::reference
