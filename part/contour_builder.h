// Drawing a closed contour edge by edge (straight edges and circular arcs),
// degenerate edges refused in a sentence; the horizontal stadium; batches of
// hole polygons; replacing a part's back face. The tolerances and messages are
// part of every product's behaviour. A builder carries its first error: later
// edges are ignored and `close` returns it. Millimetres, y up.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "geometry/edge_arc.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"

namespace kolvo::part {

class ContourBuilder {
 public:
  ContourBuilder() = default;  // no vertex yet: the first edge starts at (0, 0)
  explicit ContourBuilder(geometry::Point start) : vertices_{start} {}

  // The edge from the last vertex to `to`. An edge shorter than 1e-9 leaves
  // "zero-length edge at ({x}, {y}) — the previous vertex is the same point".
  static ContourBuilder edge_to(ContourBuilder builder, geometry::Point to, geometry::EdgeArc edge);
  // The closing edge back to the first vertex, then the ring. Fails with the
  // builder's error, "a closed contour needs at least 3 vertices",
  // "zero-length closing edge — the last vertex ({}, {}) is the same point as the start ({}, {})",
  // or the polygon constructor's refusal.
  static Result<geometry::Polygon> close(ContourBuilder builder, geometry::EdgeArc closing = geometry::EdgeArc::straight());

  // Leaves `message` in the builder unless it already holds an error.
  static ContourBuilder fail_with(ContourBuilder builder, std::string message);

  // The arc about `centre` from the last vertex to `to`, the shorter way round;
  // a half turn (within 1e-9) leaves an error, since both ways are equally short.
  static ContourBuilder arc_to(ContourBuilder builder, geometry::Point to, geometry::Point centre);

  geometry::Point last() const { return vertices_.empty() ? geometry::Point{0.0, 0.0} : vertices_.back(); }
  std::optional<std::string> error() const {
    return failed_ ? std::optional<std::string>(error_) : std::nullopt;
  }
  const std::vector<geometry::Point>& vertices() const { return vertices_; }

 private:
  std::vector<geometry::Point> vertices_;
  std::vector<geometry::EdgeArc> edges_;
  // Held as a flag and a text rather than an optional text: gcc 12 warns
  // falsely about moved-from optional strings here.
  bool failed_ = false;
  std::string error_;
};

// "({x}, {y})" in the display form of numbers.
std::string point_text(geometry::Point p);

// A stadium along x centred on (cx, cy), checked: "height must be > 0, got {}"
// and "a horizontal obround needs width >= height" (NaN passes both).
struct Obround {
  double cx = 0.0;
  double cy = 0.0;
  double width = 0.0;
  double height = 0.0;
};
Result<Obround> check_obround(double cx, double cy, double width, double height);
// A circle of radius height/2 when the width exceeds the height by less than
// 1e-9; else the clockwise ring from the top-left end of the top edge, the
// ends half circles about (cx ∓ (width/2 − height/2), cy).
Result<geometry::Polygon> horizontal_obround(const Obround& obround);

// The polygons appended as holes under one group with one block token; glyph
// token 2 means none and is kept as 0, since every hole carries a glyph token here.
PartGeometry add_polygons(PartGeometry part, std::vector<geometry::Polygon> polygons, const std::string& group,
                          std::uint8_t block, std::uint8_t glyph);

// One fastener shape added as a hole under "fastener", block and glyph tokens 0.
PartGeometry add_fastener_polygon(PartGeometry part, geometry::Polygon polygon);

// The part with its back record replaced (none clears it).
PartGeometry with_back_face(PartGeometry part, std::unique_ptr<PartGeometry> back);

}  // namespace kolvo::part
