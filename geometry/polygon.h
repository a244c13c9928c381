// One closed ring of the polygon library, its edges straight or circular arcs.
// Millimetres and radians, y up, so a counter-clockwise ring has a positive
// signed area. Edge i runs from vertex i to vertex i + 1, the last closing the
// ring (the first vertex not repeated). Immutable once built; its measures are
// computed once, on first use, so polygons may be read from several threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "geometry/edge_arc.h"
#include "geometry/geometry_error.h"
#include "geometry/once_cell.h"
#include "geometry/point.h"
#include "geometry/rect.h"

namespace kolvo::geometry {

// The geometry of one edge: a straight line between its vertices, or an arc
// about `centre`. `start_angle` is in (−π, π]; `sweep` is signed (positive
// counter-clockwise), in (0, 2π] or [−2π, 0); a full circle is ±2π, never 0.
struct EdgeSegment {
  enum class Kind : std::uint8_t { Line, Arc };
  Kind kind = Kind::Line;
  Point centre;
  double radius = 0.0;
  double start_angle = 0.0;
  double sweep = 0.0;

  bool is_arc() const { return kind == Kind::Arc; }
  friend bool operator==(const EdgeSegment&, const EdgeSegment&) = default;
};

struct PolygonCache {
  std::vector<EdgeSegment> segments;
  Rect bounds;                        // arcs included; NaN coordinates make it NaN
  double signed_area = 0.0;           // arcs included; positive counter-clockwise
};

// "{what} {index} must be finite, got {point}" for the first point with a NaN
// or infinite coordinate, if any.
std::optional<GeometryError> find_non_finite(const std::vector<Point>& points, std::string_view what);
// "{name} must be finite, got {value}" unless the value is finite.
std::optional<GeometryError> require_finite(double value, std::string_view name);

class Polygon {
 public:
  // A ring of straight edges. Fails with InvalidArgument for fewer than 2
  // vertices or a vertex with a NaN or infinite coordinate.
  static GeometryResult<Polygon> create(std::vector<Point> vertices);
  // A ring with per-edge arc data: `edge_arcs` is empty or holds one entry per
  // vertex. An all-Straight list is dropped (stored empty). Vertices and the
  // centres of Arc and Chord entries must be finite.
  static GeometryResult<Polygon> with_arcs(std::vector<Point> vertices, std::vector<EdgeArc> edge_arcs);
  // The counter-clockwise rectangle with its corner at (x, y); width and height
  // > 0; all four finite.
  static GeometryResult<Polygon> rect(double x, double y, double width, double height);
  // A full counter-clockwise circle as four quarter arcs starting at (cx + r,
  // cy); radius > 0, all three finite.
  static GeometryResult<Polygon> circle(double cx, double cy, double radius);

  const std::vector<Point>& vertices() const { return vertices_; }
  const std::vector<EdgeArc>& edge_arcs() const { return edge_arcs_; }
  bool has_arcs() const { return has_arcs_; }
  bool has_chords() const { return has_chords_; }
  std::size_t size() const { return vertices_.size(); }

  // The same ring run the other way, arc directions inverted; its cache starts empty.
  Polygon reversed() const;
  // A computed cache is copied, an uncomputed one stays uncomputed.
  Polygon clone() const { return *this; }

  // Per-edge segments; empty unless the ring has arc edges.
  const std::vector<EdgeSegment>& segments() const { return cache().segments; }
  const Rect& bounds() const { return cache().bounds; }
  double signed_area() const { return cache().signed_area; }
  bool is_cache_filled() const { return cache_.is_set(); }

  // The centroid of the enclosed area. Fails with DegenerateInput when
  // |signed area| < 1e-9.
  GeometryResult<Point> centroid() const;

  friend bool operator==(const Polygon& a, const Polygon& b) {
    return a.vertices_ == b.vertices_ && a.edge_arcs_ == b.edge_arcs_;
  }

 private:
  Polygon(std::vector<Point> vertices, std::vector<EdgeArc> edge_arcs);
  const PolygonCache& cache() const;

  std::vector<Point> vertices_;
  std::vector<EdgeArc> edge_arcs_;
  OnceCell<PolygonCache> cache_;
  bool has_arcs_ = false;
  bool has_chords_ = false;
};

// |sum of the signed areas| of the rings in list order: holes in the list subtract.
double polygons_area(const std::vector<Polygon>& polygons);

inline constexpr double kTwoPi = 6.283185307179586476925286766559;
// `angle` reduced into [0, 2π): remainder with the sign of the dividend, then
// 2π added when negative.
double reduce_angle(double angle);
// The signed sweep from angle a0 to a1 in the given direction: (0, 2π] counter-
// clockwise, [−2π, 0) clockwise; equal angles give a full turn.
double arc_sweep(double a0, double a1, bool clockwise);
// IEEE 754-2019 minimum and maximum: NaN propagates, −0 orders below +0.
double ieee_min(double a, double b);
double ieee_max(double a, double b);
Rect arc_box(Point centre, double radius, double start_angle, double sweep);

}  // namespace kolvo::geometry
