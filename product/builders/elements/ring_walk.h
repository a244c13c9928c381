// Plates and openings that follow a ring of walls: the walk round a rounded
// regular polygon that plate outlines and capture openings share, the plain
// rounded polygon, and the tabbed outline whose tabs pass through mortises in
// the walls.
//
// Conventions: millimetres, y up, the plate's centre at the origin. Side i of
// an n-sided ring has the angle θ = i · 360 / n − 90 degrees, the outward
// normal u = (cos θ, sin θ) and the direction of travel t = (−sin θ, cos θ):
// side 0 is the bottom side and the sides follow counter-clockwise. A point of
// a side is P(h, s) = (flats + h) · u + s · t, h the height above the side
// line (outward positive), s the position along it from its middle. Every
// outline comes out closed and counter-clockwise; convex arcs turn
// counter-clockwise, fillets and notches clockwise.
#pragma once

#include <cstdint>
#include <functional>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "definition/expr/eval_scope.h"
#include "part/contour_builder.h"

namespace kolvo::product {

// The N-gon `width` across flats about (cx, cy), its first vertex at
// `rotation` degrees. Fails with "a polygon needs at least 3 sides, got {}" or
// the contour's own refusal.
Result<geometry::Polygon> regular_polygon(std::uint32_t sides, double cx, double cy, double width, double rotation);

// Degrees to radians, as every ring angle is turned.
inline constexpr double kRingDegree = 0.017453292519943295;

// The frame of one side. A ring side has its origin at the centre; a frame on
// any other edge has its origin at the edge's middle or start and flats 0.
struct RingSideFrame {
  geometry::Point normal;  // u, outward: to the right of the direction of travel
  geometry::Point travel;  // t, along the side
  double flats = 0.0;      // from the origin to the side line, along u
  geometry::Point origin;

  geometry::Point at(double h, double s) const {
    return {origin.x + (flats + h) * normal.x + s * travel.x, origin.y + (flats + h) * normal.y + s * travel.y};
  }
};

RingSideFrame ring_side_frame(std::uint32_t sides, std::uint32_t side, double flats);

// What a walk draws along one side before the side's own straight end: the
// features in order of growing position s. Failures travel in the builder.
using RingSideFeatures =
    std::function<part::ContourBuilder(part::ContourBuilder builder, std::uint32_t side, const RingSideFrame& frame)>;

// The rounded n-gon whose sides lie `flats` from the centre and whose corners
// have the radius `round`, with each side's features drawn in: it starts on
// the bottom side at −L, L = (flats − round) · tan(π / n), and runs each side
// to +L, then round the corner about the corner of the n-gon `flats − round`
// across. A round of 0 makes the corner arcs zero-length, which the contour
// builder refuses ("zero-length edge at {} — the previous vertex is the same
// point"). No sides fail with "a ring has sides".
Result<geometry::Polygon> walk_ring(std::uint32_t sides, double flats, double round, const RingSideFeatures& features);

// The regular polygon with its bottom side flat at y = −flats, every corner
// rounded by `round` (0: sharp), mirrored about y = 0 when `mirror` is set (a
// plate whose face is up). "a polygon needs at least 3 sides, got {}" and the
// rounding's errors.
Result<geometry::Polygon> ring_polygon(std::uint32_t sides, double flats, double round, bool mirror);

// The polygon mirrored about the line y = 0, its vertex order reversed so that
// it keeps its winding.
Result<geometry::Polygon> mirrored_about_x_axis(const geometry::Polygon& polygon);

// What shapes a plate held by tabs through mortises in its walls.
struct TabRingSpec {
  bool ribs = false;         // the plate has a ribs feature
  double rib_width = 0.0;    // chord of one rib
  double rib_height = 0.0;   // how far a rib stands out of the side; 0 draws none
  double flats = 0.0;        // centre to every side
  double round = 0.0;        // radius of every corner
  double tab_width = 0.0;    // along the side
  double tab_length = 0.0;   // out of the side
  double root_run = 0.0;     // side line kept beside a tab root; offset of its fillet's centre
  double corner_radius = 0.0;  // of the fillet at each tab root
};

// The ring walk of the walls' ring (EvalScope::wall_ring, whose errors come
// back unchanged) with a root-filleted tab in the middle of every side and,
// where L − (tab_width / 2 + root_run) ≥ rib_width + 1, a circular rib on each
// side of it halfway out. Drawn face down.
Result<geometry::Polygon> tabbed_plate_outline(const TabRingSpec& spec, definition::EvalScope& scope);

// One tab of the spec at the middle of the side, with a clockwise fillet at
// each root. Never fails itself; the builder carries any error.
part::ContourBuilder append_root_filleted_tab(part::ContourBuilder builder, const TabRingSpec& spec, const RingSideFrame& frame);

// A circular bump `height` high on the chord from P(base, s − chord/2) to
// P(base, s + chord/2): a straight edge to the chord's start, then the arc to
// its end. With `outward` the bump stands toward +u (a counter-clockwise arc
// about P(base + height − ρ, s)), else toward −u (clockwise, about
// P(base − height + ρ, s)), ρ = (chord² / 4 + height²) / (2 · height) being
// the arc's radius. A height of 0 draws nothing, so that stretch stays
// straight instead of dividing by zero.
part::ContourBuilder append_bump(part::ContourBuilder builder, const RingSideFrame& frame, double base, double s, double chord,
                           double height, bool outward);

}  // namespace kolvo::product
