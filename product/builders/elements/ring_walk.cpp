/*
 * Walks a ring of sides and corners and turns it into closed contours. The general walk computes a
 * frame per side, lets a callback draw that side's features in it, and adds the straight run and
 * corner arc itself; the tabbed plate is this walk with a tab and optional ribs as the callback.
 * The plain ring takes another route, rounding the corners of a regular polygon. Builders are
 * handed over by move and must be reassigned from each call's result.
 */
#include "product/builders/elements/ring_walk.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "mark_base/art_transform.h"
#include "product/builders/patterns/lattice.h"

namespace kolvo::product {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using part::ContourBuilder;

Result<Polygon> regular_polygon(std::uint32_t sides, double cx, double cy, double width, double rotation) {
  if (sides < 3) return fail("a polygon needs at least 3 sides, got " + std::to_string(sides));
  // Converts the distance across flats to the distance to a vertex: a square 10 wide has its
  // vertices 5 / cos 45° = 7.07 from the centre.
  const double radius = width / (2 * std::cos(std::numbers::pi / sides));
  const double start = rotation * 0.017453292519943295;
  auto vertex = [&](std::uint32_t k) {
    const double angle = start + std::numbers::pi * 2 * k / sides;
    return geometry::Point{cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
  };
  ContourBuilder contour(vertex(0));
  for (std::uint32_t k = 1; k < sides; ++k) {
    contour = ContourBuilder::edge_to(std::move(contour), vertex(k), geometry::EdgeArc::straight());
  }
  return ContourBuilder::close(std::move(contour));
}

// Side 0 gets normal (0, −1) and travel (1, 0), so growing s moves right along the bottom.
RingSideFrame ring_side_frame(std::uint32_t sides, std::uint32_t side, double flats) {
  const double theta = (static_cast<double>(side) * 360.0 / sides - 90.0) * kRingDegree;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  return RingSideFrame{{c, s}, {-s, c}, flats, {0.0, 0.0}};
}

Result<Polygon> walk_ring(std::uint32_t sides, double flats, double round, const RingSideFeatures& features) {
  if (sides == 0) return fail("a ring has sides");
  // Distance from the centre to the corner arcs' centres. For a square with flats 50 and round 10
  // it is 40 / cos 45° = 56.57, which puts them at (±40, ±40).
  const double inner = (flats - round) / std::cos(std::numbers::pi / sides);
  // Corner i, between side i and side i + 1, of the n-gon whose sides lie at
  // flats − round: the corner arcs turn about it.
  auto corner = [&](std::uint32_t i) {
    const Point a = ring_side_frame(sides, i, flats).normal;
    const Point b = ring_side_frame(sides, (i + 1) % sides, flats).normal;
    // The sum of two neighbouring normals points at the corner between them, and dividing by its
    // length leaves just the direction.
    const Point bisector = a + b;
    return bisector * (inner / std::hypot(bisector.x, bisector.y));
  };
  const RingSideFrame first = ring_side_frame(sides, 0, flats);
  // The start is where the last corner's arc meets the bottom side, (−40, −50) for that square, so
  // the closing arc lands on it.
  ContourBuilder contour(corner(sides - 1) + first.normal * round);
  for (std::uint32_t i = 0; i < sides; ++i) {
    const RingSideFrame frame = ring_side_frame(sides, i, flats);
    // The callback receives the contour at the side's start. Wherever it stops, the next edge runs
    // straight to the side's end, so features must finish before that point.
    contour = features(std::move(contour), i, frame);
    const Point k = corner(i);
    contour = ContourBuilder::edge_to(std::move(contour), k + frame.normal * round, EdgeArc::straight());
    if (i + 1 < sides) {
      const Point next = k + ring_side_frame(sides, i + 1, flats).normal * round;
      contour = ContourBuilder::edge_to(std::move(contour), next, EdgeArc::arc(k, false));
    } else {
      return ContourBuilder::close(std::move(contour), EdgeArc::arc(k, false));
    }
  }
  return fail("a ring has sides");  // not reached: the loop closes on its last side
}

Result<Polygon> mirrored_about_x_axis(const Polygon& polygon) {
  KOLVO_TRY(Polygon mirrored, mark_base::transform_polygon(polygon, mark_base::Affine{1.0, 0.0, 0.0, -1.0, 0.0, 0.0}));
  // Mirroring turns a counter-clockwise outline clockwise; reversing it restores the direction.
  return mirrored.reversed();
}

Result<Polygon> ring_polygon(std::uint32_t sides, double flats, double round, bool mirror) {
  // Puts the first vertex half a step before the bottom, so the first edge is the flat bottom
  // side: for 4 sides, −135 to −45 degrees. With 0 sides the division is skipped and
  // regular_polygon reports the error.
  const double rotation = sides == 0 ? 0.0 : -180.0 / sides - 90.0;
  KOLVO_TRY(Polygon corners, regular_polygon(sides, 0.0, 0.0, 2.0 * flats, rotation));
  KOLVO_TRY(Polygon rounded, rounded_polygon_uniform(corners.vertices(), round));
  if (!mirror) return rounded;
  return mirrored_about_x_axis(rounded);
}

ContourBuilder append_bump(ContourBuilder builder, const RingSideFrame& frame, double base, double s, double chord,
                           double height, bool outward) {
  if (height == 0.0) return builder;
  const double radius = (chord * chord / 4.0 + height * height) / (2.0 * height);
  // A chord of 8 and a height of 2 give a radius of 5. The centre then lies 3 inside the base line
  // for an outward bump and 3 outside it for an inward one.
  const double centre = outward ? base + (height - radius) : base - (height - radius);
  builder = ContourBuilder::edge_to(std::move(builder), frame.at(base, s - chord / 2.0), EdgeArc::straight());
  return ContourBuilder::edge_to(std::move(builder), frame.at(base, s + chord / 2.0),
                                 EdgeArc::arc(frame.at(centre, s), !outward));
}

// Draws the left root, the tab and the right root in growing s. The fillet centres are
// `corner_radius` out from the side line and `root_run` beside the tab. Both ends of a fillet are
// equally far from its centre only if f² = d² − (d − e)²: a radius of 2 needs a run of 2 for a tab
// of 2 or longer, but 1.73 for a tab of 1.
ContourBuilder append_root_filleted_tab(ContourBuilder builder, const TabRingSpec& spec, const RingSideFrame& frame) {
  const double b = spec.tab_width / 2.0;
  const double c = spec.tab_length;
  const double d = spec.corner_radius;
  const double f = spec.root_run;
  const double e = std::fmin(c, d);  // fmin passes over a NaN length, giving d
  auto edge = [&](Point to, EdgeArc kind) { builder = ContourBuilder::edge_to(std::move(builder), to, kind); };
  edge(frame.at(0.0, -b - f), EdgeArc::straight());
  edge(frame.at(e, -b), EdgeArc::arc(frame.at(d, -b - f), true));
  // A tab no longer than the fillet radius has no straight flank, and adding one would make a
  // zero-length edge.
  if (c > e) edge(frame.at(c, -b), EdgeArc::straight());
  edge(frame.at(c, b), EdgeArc::straight());
  if (c > e) edge(frame.at(e, b), EdgeArc::straight());
  edge(frame.at(0.0, b + f), EdgeArc::arc(frame.at(d, b + f), true));
  return builder;
}

Result<Polygon> tabbed_plate_outline(const TabRingSpec& spec, definition::EvalScope& scope) {
  KOLVO_TRY(definition::WallRing ring, scope.wall_ring());
  const std::uint32_t n = ring.sides;
  if (n == 0) return fail("a ring has sides");
  const double b = spec.tab_width / 2.0;
  const double f = spec.root_run;
  // Where each side's straight stretch ends, measured from its middle.
  const double end = (spec.flats - spec.round) * std::tan(std::numbers::pi / n);
  // The extra 1 keeps at least half a millimetre free at both ends of a rib. With the straight
  // stretch ending at 30 and the tab root at 12, a rib may be 17 wide; centred at 21 it spans 12.5
  // to 29.5.
  const bool ribs = spec.ribs && end - (b + f) >= spec.rib_width + 1.0;
  const double m = geometry::midpoint(b + f, end);
  return walk_ring(n, spec.flats, spec.round,
                   [&](ContourBuilder builder, std::uint32_t, const RingSideFrame& frame) {
                     // The order rib, tab, rib follows growing s, as the walk needs; another order
                     // would make the outline double back.
                     if (ribs) builder = append_bump(std::move(builder), frame, 0.0, -m, spec.rib_width,
                                                     spec.rib_height, true);
                     builder = append_root_filleted_tab(std::move(builder), spec, frame);
                     if (ribs) builder = append_bump(std::move(builder), frame, 0.0, m, spec.rib_width,
                                                     spec.rib_height, true);
                     return builder;
                   });
}

}  // namespace kolvo::product
