// Where a router bit of radius r leaves a corner relief on one closed contour:
// the sharp corners on the waste side (reflex corners of an outline, convex
// corners of a hole) and the concave arcs tighter than the bit. The vent
// grilles keep their cells clear of these spots; the board export draws its
// relief circles from the same decisions.
//
// Conventions: millimetres, y up. Edge i runs from vertex i to vertex i + 1;
// every index is taken modulo the vertex count. The winding is that of the
// vertices' shoelace sum (arcs counted as their chords): +1 when it is not
// negative, −1 when it is. Only edges of kind Arc are curved; a Chord is straight.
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

// Which way a corner's relief runs: along one of its edges (usable) or down
// its bisector.
struct ReliefEdgeChoice {
  bool usable = false;
  std::size_t edge = 0;  // edge i (towards vertex i + 1) or edge i − 1 (towards i − 1)
  friend bool operator==(const ReliefEdgeChoice&, const ReliefEdgeChoice&) = default;
};

// A read-only view of one contour being relieved. It borrows the polygon and
// the keep points, which must outlive it.
class ReliefContour {
 public:
  // `hole`: the material lies outside the contour. `radius` is the bit's.
  ReliefContour(const geometry::Polygon& contour, bool hole, double radius,
                std::span<const geometry::Point> keep_points = {});

  std::size_t size() const { return n_; }
  double radius() const { return radius_; }
  double orientation() const { return orientation_; }
  bool hole() const { return hole_; }
  // Vertex i modulo n; (0, 0) for an empty contour.
  geometry::Point vertex(std::size_t i) const;

  // The distance from vertex i to vertex i + 1.
  double edge_length(std::size_t i) const;
  // Whether vertex j is a relief corner: both edges straight, not within 1e-6
  // of a keep point, turning towards the waste side, with an angle θ there for
  // which a bit touching both edges leaves more than a tenth of its radius
  // uncut (1 / sin(θ/2) − 1 > 0.1, θ below about 130.76°).
  bool corner_needs_relief(std::size_t j) const;
  // Whether the relief of the corner at vertex i runs along an edge, and which.
  // A bisector relief (usable false) fits when both edges reach
  // 2.2 r cos(θ/2); otherwise the longer edge is taken when it reaches 2.2 r.
  ReliefEdgeChoice relief_edge_choice(std::size_t i) const;
  // Whether edge i is an arc bending against the material, of a radius below
  // the bit's (less 1e-9).
  bool arc_needs_relief(std::size_t i) const;
  // The middle of arc edge i; none for a straight edge or a zero radius. A full
  // circle (start and end the same) sweeps a whole turn.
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

// The relief points of a contour in vertex order: for each vertex its corner
// (Corner for a bisector relief; Longwall or Shortwall when it runs along the
// longer or the shorter of its two edges), then the middle of its edge when
// that is a tight arc (Corner). Empty for a radius not above 0, fewer than 3
// vertices or a shoelace sum of exactly 0. `inside`: the contour is a hole.
// Never fails.
std::vector<ReliefPoint> contour_reliefs(const geometry::Polygon& contour, bool inside, double radius,
                                         std::span<const geometry::Point> skip_points = {});

// The circles a bit of radius r sweeps where it plunges into the contour's
// relief spots, in vertex order (each vertex's corner circle, then the
// circle of its edge when that is a tight arc): a bisector relief centred r
// from the corner down the waste-side bisector, one along an edge centred r
// from the corner along that edge, a tight arc's centred r from the arc's
// middle towards its centre. Each passes through its corner or arc middle.
// Empty when contour_reliefs is; a circle the polygon library refuses fails
// with its sentence (never for a positive radius).
Result<std::vector<geometry::Polygon>> relief_circles(const geometry::Polygon& contour, bool inside, double radius,
                                                      std::span<const geometry::Point> keep_points = {});

}  // namespace kolvo::product
