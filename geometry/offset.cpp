// Polygon set offsetting: every ring through offset_ring, on the calling
// thread and the workers of parallel_map, then one union of the raw rings in
// the clip engine. The result does not depend on how the rings were divided
// among the workers.
#include "geometry/offset.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "base/parallel_map.h"
#include "geometry/boolean_ops.h"
#include "geometry/clipper.h"
#include "geometry/offset_check.h"

namespace kolvo::geometry {
namespace {

// The threads a call may use in all, the caller counted; 0 is every
// processor. parallel_map never runs more at once than the machine does.
std::size_t thread_count(const ThreadCount& threads) {
  switch (threads.kind) {
    case ThreadCount::Kind::One:
      return 1;
    case ThreadCount::Kind::AllProcessors:
      return 0;
    case ThreadCount::Kind::Count:
      return std::max(1u, threads.count);
  }
  return 1;
}

}  // namespace

GeometryResult<PolygonSet> offset_polygon_set(const PolygonSet& set, double d, const OffsetOptions& options) {
  if (auto error = require_finite(d, "distance")) return fail(std::move(*error));
  if (std::fabs(d) < 1e-9) return set.clone();

  // A set of clockwise rings only is read as clockwise outer rings.
  const auto& rings = set.polygons();
  const bool has_outer = std::any_of(rings.begin(), rings.end(), [](const Polygon& r) { return r.signed_area() > 0; });
  const double distance = has_outer ? d : -d;
  const FillRule fill = has_outer ? FillRule::Positive : FillRule::Negative;
  const RingOffsetParams params = RingOffsetParams::from(distance, options);

  auto raw = parallel_map(std::span<const Polygon>(rings), thread_count(options.threads),
                          [&](const Polygon& ring) { return offset_ring(params, ring); });
  if (!raw) return fail(GeometryError::degenerate_input(raw.error().message));

  std::vector<Polygon> offset;
  for (auto& ring : *raw) {
    if (ring) offset.push_back(std::move(*ring));
  }
  if (offset.empty()) return PolygonSet{};
  Clipper clipper;
  clipper.add_paths(offset, PathRole::Subject);
  PolygonSet result = clipper.execute(ClipOp::Union, fill);
  return clip_result(clipper, std::move(result));
}

GeometryResult<PolygonSet> offset_polygon_set_checked(const PolygonSet& set, double d, const OffsetOptions& options) {
  KOLVO_TRY(PolygonSet result, offset_polygon_set(set, d, options));
  if (!options.check) return result;
  if (auto gouge = find_offset_gouge(set, result, d)) return fail(std::move(*gouge));
  return result;
}

}  // namespace kolvo::geometry
