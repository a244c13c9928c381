// One orientation of a part, prepared for the candidate search and the
// placement tests: point rings (arcs replaced by 3 mm chords), the ring grown
// by the spacing with its edge bands, the ring grown by the in-hole clearance,
// the turned holes, the reference bounds and the range of allowed positions.
//
// Conventions: millimetres, y up; point lists are closed rings, the last point
// joined to the first without repeating it. Bounds of a point list skip NaN
// coordinates; an empty list has bounds (+inf, +inf, -inf, -inf), apart from
// every box. A position (x, y) of a shape puts the min x, min y corner of its
// reference bounds (the turned outline before growing) on (x, y).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "nest/nest_error.h"
#include "nest/records.h"

namespace kolvo::nest {

using geometry::Point;
using Ring = std::vector<Point>;

struct Bounds {
  double min_x = 0;
  double min_y = 0;
  double max_x = 0;
  double max_y = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Min and max over the points, NaN coordinates skipped (std::fmin, std::fmax).
Bounds ring_bounds(const Ring& points);

struct Edge {
  Point from;
  Point to;
};

// The edges of a closed ring indexed by horizontal bands: an edge is listed in
// every band its height range touches, in ring order, the closing edge last.
// Every edge a horizontal line at height y crosses is listed in the band of y.
struct EdgeBands {
  std::vector<std::vector<Edge>> bands;  // 1 to 64 bands, band 0 at the bottom
  double min_x = 0;
  double max_x = 0;
  double min_y = 0;
  double max_y = 0;
  double bands_per_unit = 0;  // bands per mm of height; 0 for a ring without height

  // 1 band below 2 points, n / 2 below 128 points, 64 from there on.
  static EdgeBands build(const Ring& points);
  // The band of height y: (y - min_y) * bands_per_unit truncated (saturating,
  // NaN giving 0), below 1 giving band 0 and beyond the last band the last.
  std::size_t band_of(double y) const;
};

struct PartShape {
  Ring points;              // the turned outline, not grown
  Ring collision_points;    // grown by the spacing: must overlap no obstacle
  EdgeBands collision_bands;
  Bounds collision_bounds;
  Ring in_hole_points;      // grown by the in-hole clearance: must lie inside a hole
  Bounds in_hole_bounds;
  std::vector<Ring> holes;  // the part's holes, turned, not grown
  NestPart part;            // shared, not copied
  Bounds bounds;            // the reference bounds: the turned outline before growing
  Bounds position_range;    // allowed positions of the reference corner
  std::int32_t turns = 0;
};

// The vertex ring of the polygon with its arcs replaced by 3 mm chords (a
// polygon without arcs gives its own vertices). Fails with a message failure
// carrying the polygon library's text when an arc needs too many chords.
Result<Ring, NestError> polygon_points(const geometry::Polygon& polygon);

// Which side of the true (arc) boundary a chorded ring must keep to.
enum class RingSide : std::uint8_t {
  Enclosing,  // the ring contains the true region: chords of its convex arcs are replaced by tangents
  Enclosed,   // the ring lies in the true region: chords of its concave arcs are replaced by tangents
};

// polygon_points, except that every chord that lies on the wrong side of its
// arc by more than `allowance` (its sagitta against a clearance that must
// absorb it) is replaced by two tangent edges meeting outside the chord, so the
// ring keeps to the asked side of the true boundary. With no such chord the
// ring is polygon_points' ring point for point.
Result<Ring, NestError> polygon_points_on_side(const geometry::Polygon& polygon, RingSide side,
                                               double allowance);

// The polygon grown outward by `distance` with round joins on the calling
// thread; the largest (by bounding-box area) outer piece of the result, or a
// copy of the input when growing leaves no outer piece or d is NaN. Fails with the
// polygon library's sentence when the offset fails.
Result<geometry::Polygon, NestError> grow_outline(const geometry::Polygon& polygon, double distance);

// One orientation of the part; nothing when the turned outline does not fit
// the area less twice the edge clearance (1e-6 of slack; a NaN size never
// fits); a failure when turning or flattening fails. Reads area_width,
// area_height, spacing, edge_clearance and in_hole_clearance.
//
// Where the in-hole clearance is too small to absorb a 3 mm chord's sagitta,
// the in-hole ring encloses the true part (its convex arcs circumscribed) and
// the hole rings lie in the true holes (the arcs bulging into them
// circumscribed), so a part accepted in a hole stays clear of its true edge.
Result<std::optional<PartShape>, NestError> build_part_shape(const NestPart& part, std::int32_t turns,
                                                             const SearchSettings& settings);

}  // namespace kolvo::nest
