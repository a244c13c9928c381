// Plates and openings that follow a ring of walls: the rounded regular polygon
// walk shared by plate outlines and capture openings, the plain rounded
// polygon, and the outline whose tabs pass through wall mortises.
//
// Millimetres, y up, plate centre at the origin. Side i of n has angle θ =
// i · 360 / n − 90 degrees, outward normal u = (cos θ, sin θ), travel t =
// (−sin θ, cos θ): side 0 is the bottom, the rest follow counter-clockwise.
// P(h, s) = (flats + h) · u + s · t, h outward from the side line, s along it
// from its middle. Outlines are closed and counter-clockwise; convex arcs turn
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

// `width` across flats about (cx, cy), first vertex at `rotation` degrees.
// Fails with "a polygon needs at least 3 sides, got {}" or the contour's own
// refusal.
Result<geometry::Polygon> regular_polygon(std::uint32_t sides, double cx, double cy, double width, double rotation);

inline constexpr double kRingDegree = 0.017453292519943295;

// A ring side's origin is the centre; a frame on any other edge has its
// origin at the edge's middle or start and flats 0.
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

// Draws one side's features in growing s, before its straight end. Failures
// travel in the builder.
using RingSideFeatures =
    std::function<part::ContourBuilder(part::ContourBuilder builder, std::uint32_t side, const RingSideFrame& frame)>;

// Sides `flats` from the centre, corners of radius `round`, each side's
// features drawn in. Starts on the bottom side at −L, L = (flats − round) ·
// tan(π / n), runs to +L, then round the corner about the vertex of the n-gon
// `flats − round` across. A round of 0 fails in the contour builder
// ("zero-length edge at {} — the previous vertex is the same point"); no sides
// fail with "a ring has sides".
Result<geometry::Polygon> walk_ring(std::uint32_t sides, double flats, double round, const RingSideFeatures& features);

// Bottom side flat at y = −flats, corners rounded by `round` (0: sharp),
// mirrored about y = 0 with `mirror` (a plate face up). Fails with
// "a polygon needs at least 3 sides, got {}" or the rounding's errors.
Result<geometry::Polygon> ring_polygon(std::uint32_t sides, double flats, double round, bool mirror);

// Vertex order reversed so the winding is kept.
Result<geometry::Polygon> mirrored_about_x_axis(const geometry::Polygon& polygon);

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

// The walk of the walls' ring (EvalScope::wall_ring errors pass unchanged)
// with a root-filleted tab mid-side and, where L − (tab_width / 2 + root_run)
// ≥ rib_width + 1, a circular rib halfway out each side of it. Face down.
Result<geometry::Polygon> tabbed_plate_outline(const TabRingSpec& spec, definition::EvalScope& scope);

// Mid-side, a clockwise fillet at each root; the builder carries any error.
part::ContourBuilder append_root_filleted_tab(part::ContourBuilder builder, const TabRingSpec& spec, const RingSideFrame& frame);

// A circular bump `height` high on the chord P(base, s ± chord/2): a straight
// edge to the chord's start, then the arc. `outward`: toward +u, a
// counter-clockwise arc about P(base + height − ρ, s); else toward −u,
// clockwise about P(base − height + ρ, s); ρ = (chord² / 4 + height²) /
// (2 · height). A height of 0 draws nothing rather than divide by zero.
part::ContourBuilder append_bump(part::ContourBuilder builder, const RingSideFrame& frame, double base, double s, double chord,
                           double height, bool outward);

}  // namespace kolvo::product
