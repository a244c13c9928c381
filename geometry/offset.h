// Growing and shrinking regions by a signed distance. Each ring is offset on
// its own (straight edges move parallel, arc edges become concentric arcs,
// convex corners get round, miter or square joins, collapsed arcs are
// bridged); the raw rings, which may loop over themselves at concave corners,
// are then united by the clip engine into the clean region.
//
// Conventions: millimetres, y up. The normal of an edge points to the right of
// its direction of travel: outwards on a counter-clockwise (outer) ring, so a
// positive distance grows outer rings and shrinks holes. Every tolerance here
// is an absolute length or angle.
#pragma once

#include <cstdint>
#include <optional>

#include "geometry/geometry_error.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"

namespace kolvo::geometry {

// How a convex corner is filled. Any value other than Round and Miter
// behaves as Square.
enum class JoinType : std::uint8_t { Round = 0, Miter = 1, Square = 2 };

// How many threads offset the rings of one set.
struct ThreadCount {
  enum class Kind : std::uint8_t { One = 0, AllProcessors = 1, Count = 2 };
  Kind kind = Kind::One;
  unsigned count = 1;  // only for Count

  static ThreadCount one() { return {Kind::One, 1}; }
  static ThreadCount all_processors() { return {Kind::AllProcessors, 0}; }
  static ThreadCount exactly(unsigned n) { return {Kind::Count, n}; }
};

struct OffsetOptions {
  ThreadCount threads = ThreadCount::one();
  // The longest allowed miter as a multiple of the distance; at most 1 means
  // no corner is mitered.
  double miter_limit = 2;
  bool check = false;  // whether offset_polygon_set_checked verifies the result
  JoinType join = JoinType::Round;
};

// Parameters shared by all rings of one call.
struct RingOffsetParams {
  double distance = 0;          // signed, already oriented for the whole set
  double miter_threshold = 2;   // W = 2 / m² for a miter limit m > 1, else 2
  JoinType join = JoinType::Round;

  static RingOffsetParams from(double distance, const OffsetOptions& options);
};

// The raw offset of one ring, or nothing when the ring vanishes. The result
// may run over itself; only a union makes it a clean region. Reads only the
// ring (its cache may be filled), so rings may be offset on several threads.
// Straight edges whose ends lie within 1e-9 of each other in both coordinates
// (repeated vertices, a closing vertex equal to the first) are left out: they
// have no usable normal and would notch the corner they sit in.
std::optional<Polygon> offset_ring(const RingOffsetParams& params, const Polygon& ring);

// The region grown by d (shrunk for d < 0). A set of only clockwise rings is
// treated as clockwise outer rings, so a positive d still grows it. |d| < 1e-9
// gives a copy. The rings are offset on the workers of parallel_map when more
// than one thread is asked for, all joined before it returns. Fails with
// InvalidArgument for a NaN or infinite d, with DegenerateInput when the union
// of the raw rings cannot complete its sweep, and with "degenerate input: a
// scoped thread panicked" when offsetting a ring threw.
GeometryResult<PolygonSet> offset_polygon_set(const PolygonSet& set, double d, const OffsetOptions& options);

// offset_polygon_set, then, when options.check is set, fails with OffsetGouged
// at the first result vertex lying more than 0.01 mm closer to the input
// boundary than |d|. Cost of the check: result vertices × input edges.
GeometryResult<PolygonSet> offset_polygon_set_checked(const PolygonSet& set, double d,
                                                      const OffsetOptions& options);

}  // namespace kolvo::geometry
