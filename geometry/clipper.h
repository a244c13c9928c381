// The clip engine: Boolean combinations of two sets of closed rings whose edges
// may be circular arcs, kept as arcs throughout. A Vatti scanline sweep in
// double precision with one absolute tolerance of 1e-9 mm. Create, add the
// subject and clip rings, execute once, drop (geometry/boolean_ops.h does this
// per call). y up: result outer rings counter-clockwise, holes clockwise.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/polygon.h"
#include "geometry/polygon_set.h"

namespace kolvo::geometry {

enum class ClipOp : std::uint8_t { Union = 0, Difference = 1, Intersection = 2, Xor = 3 };
enum class FillRule : std::uint8_t { NonZero = 0, EvenOdd = 1, Positive = 2, Negative = 3 };
enum class PathRole : std::uint8_t { Subject = 0, Clip = 1 };

struct ClipEngine;

class Clipper {
 public:
  Clipper();
  ~Clipper();
  Clipper(Clipper&&) noexcept;
  Clipper& operator=(Clipper&&) noexcept;
  Clipper(const Clipper&) = delete;
  Clipper& operator=(const Clipper&) = delete;

  // Appends each polygon as one ring of the given role. Degenerate rings (fewer
  // than two distinct points, flat within 1e-9) are dropped silently.
  void add_paths(const std::vector<Polygon>& polygons, PathRole role);

  // Runs the sweep and returns the result; its bounds and grid are not yet
  // computed. Never fails outright: when the sweep meets an inconsistency it
  // stops early, returns the rings built so far, logs a warning and leaves
  // `succeeded()` false.
  PolygonSet execute(ClipOp op, FillRule fill);

  // Whether the last `execute` ran to its end without an inconsistency.
  bool succeeded() const;

  // The engine itself, for the engine's own tests.
  ClipEngine& engine() { return *engine_; }

 private:
  std::unique_ptr<ClipEngine> engine_;
};

}  // namespace kolvo::geometry
