// Where a router bit of radius r leaves a corner relief on a closed contour:
// sharp waste-side corners (reflex on an outline, convex on a hole) and
// concave arcs tighter than the bit. Vent grilles keep clear of these spots;
// the board export draws its relief circles from the same decisions.
//
// Millimetres, y up. Edge i runs from vertex i to i + 1, indices modulo the
// count. Winding is +1 when the shoelace sum (arcs as chords) is not
// negative, else −1. Only Arc edges are curved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"

namespace kolvo::product {

// Along one of the corner's edges (usable) or down its bisector.
struct ReliefEdgeChoice {
  bool usable = false;
  std::size_t edge = 0;  // edge i (towards vertex i + 1) or edge i − 1 (towards i − 1)
  friend bool operator==(const ReliefEdgeChoice&, const ReliefEdgeChoice&) = default;
};

// Borrows the polygon and keep points, which must outlive it.
class ReliefContour {
 public:
  // `hole`: the material lies outside the contour.
  ReliefContour(const geometry::Polygon& contour, bool hole, double radius,
                std::span<const geometry::Point> keep_points = {});

  std::size_t size() const { return n_; }
  double radius() const { return radius_; }
  double orientation() const { return orientation_; }
  bool hole() const { return hole_; }
  // Vertex i modulo n; (0, 0) for an empty contour.
  geometry::Point vertex(std::size_t i) const;

  double edge_length(std::size_t i) const;
  // Both edges straight, not within 1e-6 of a keep point, turning towards the
  // waste, and a bit touching both edges leaves over a tenth of its radius
  // uncut (1 / sin(θ/2) − 1 > 0.1, θ below about 130.76°).
  bool corner_needs_relief(std::size_t j) const;
  // A bisector relief (usable false) fits when both edges reach 2.2 r
  // cos(θ/2); otherwise the longer edge is taken when it reaches 2.2 r.
  ReliefEdgeChoice relief_edge_choice(std::size_t i) const;
  // An arc bending against the material, radius below the bit's (less 1e-9).
  bool arc_needs_relief(std::size_t i) const;
  // None for a straight edge or zero radius; a full circle sweeps a whole turn.
  std::optional<geometry::Point> arc_midpoint(std::size_t i) const;

 private:
  const geometry::Polygon* contour_;
  std::span<const geometry::Point> keep_points_;
  std::size_t n_;
  double radius_;
  double orientation_;
  bool hole_;
};

struct ReliefPoint {
  enum class Kind : std::uint8_t { Corner = 0, Longwall = 1, Shortwall = 2 };
  geometry::Point at;
  Kind kind = Kind::Corner;
  friend bool operator==(const ReliefPoint&, const ReliefPoint&) = default;
};

// "corner", "longwall", "shortwall".
const char* relief_kind_name(ReliefPoint::Kind kind);

// In vertex order: each vertex's corner (Corner for a bisector relief,
// Longwall or Shortwall along the longer or shorter edge), then its edge's
// middle when a tight arc (Corner). Empty for radius ≤ 0, under 3 vertices or
// a zero shoelace sum. `inside`: the contour is a hole. Never fails.
std::vector<ReliefPoint> contour_reliefs(const geometry::Polygon& contour, bool inside, double radius,
                                         std::span<const geometry::Point> skip_points = {});

// The circles the bit sweeps plunging into the relief spots, in the order of
// contour_reliefs: centred r from the corner down the waste-side bisector, or
// along the chosen edge, or from a tight arc's middle towards its centre; each
// passes through its corner or arc middle. A circle the polygon library
// refuses fails with its sentence (never for a positive radius).
Result<std::vector<geometry::Polygon>> relief_circles(const geometry::Polygon& contour, bool inside, double radius,
                                                      std::span<const geometry::Point> keep_points = {});

}  // namespace kolvo::product
