// Growing and shrinking regions by a signed distance. Each ring is offset on
// its own (edges moved parallel or concentric, convex corners joined round,
// miter or square, collapsed arcs bridged); the clip engine then unites the
// raw rings, which may loop at concave corners, into the clean region.
// Millimetres, y up. An edge's normal points right of its direction: outwards
// on a counter-clockwise (outer) ring, so a positive distance grows outer rings
// and shrinks holes. Every tolerance is an absolute length or angle.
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

// None when the ring vanishes; the result may run over itself until a union.
// Reads only the ring (its cache may be filled), so rings may be offset on
// several threads. Straight edges with ends within 1e-9 in both coordinates
// are left out: they have no usable normal and would notch their corner.
std::optional<Polygon> offset_ring(const RingOffsetParams& params, const Polygon& ring);

// A set of only clockwise rings is taken as clockwise outer rings, so a
// positive d still grows it; |d| < 1e-9 gives a copy. With more than one
// thread the rings go to parallel_map's workers, all joined before it returns.
// Fails with InvalidArgument for a NaN or infinite d, with DegenerateInput when
// the raw rings' union cannot complete its sweep, and with
// "degenerate input: a scoped thread panicked" when offsetting a ring threw.
GeometryResult<PolygonSet> offset_polygon_set(const PolygonSet& set, double d, const OffsetOptions& options);

// offset_polygon_set, then, when options.check is set, fails with OffsetGouged
// at the first result vertex lying more than 0.01 mm closer to the input
// boundary than |d|. Cost of the check: result vertices × input edges.
GeometryResult<PolygonSet> offset_polygon_set_checked(const PolygonSet& set, double d,
                                                      const OffsetOptions& options);

}  // namespace kolvo::geometry
