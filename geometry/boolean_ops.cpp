/*
 * Runs boolean operations on a Clipper local to the call: rings go in by role, one sweep executes,
 * and clip_result turns the outcome into a set or an error. The pairwise operations choose
 * operands, operator and fill rule and share polygon_clip. The union of a list feeds its own
 * engine.
 */
#include "geometry/boolean_ops.h"

#include <utility>

namespace kolvo::geometry {

GeometryError clip_sweep_failure() {
  return GeometryError::degenerate_input("the clip engine could not complete the sweep of these rings");
}

GeometryResult<PolygonSet> clip_result(const Clipper& clipper, PolygonSet result) {
  if (!clipper.succeeded()) return fail(clip_sweep_failure());
  return result;
}

GeometryResult<PolygonSet> polygon_clip(const std::vector<Polygon>& subject, const std::vector<Polygon>& clip,
                                        ClipOp op, FillRule fill) {
  Clipper clipper;
  clipper.add_paths(subject, PathRole::Subject);
  clipper.add_paths(clip, PathRole::Clip);
  PolygonSet result = clipper.execute(op, fill);
  return clip_result(clipper, std::move(result));
}

// Operand order matters here, unlike in union and intersection: `set` is the subject and the
// polygons are cut out of it.
GeometryResult<PolygonSet> polygon_difference(const PolygonSet& set, const std::vector<Polygon>& polygons) {
  return polygon_clip(set.polygons(), polygons, ClipOp::Difference, FillRule::NonZero);
}

GeometryResult<PolygonSet> polygon_intersection(const PolygonSet& a, const PolygonSet& b) {
  return polygon_clip(a.polygons(), b.polygons(), ClipOp::Intersection, FillRule::NonZero);
}

GeometryResult<PolygonSet> polygon_union(const std::vector<Polygon>& first, const std::vector<Polygon>& second) {
  return polygon_clip(first, second, ClipOp::Union, FillRule::NonZero);
}

GeometryResult<PolygonSet> polygon_union_all(const std::vector<PolygonSet>& sets, FillRule fill) {
  if (sets.empty()) return PolygonSet();
  // `fill` has no effect on this path, so overlapping rings within the one set stay as they are.
  if (sets.size() == 1) return sets.front().clone();
  Clipper clipper;
  // All rings share the Subject role, so one sweep merges every set at once.
  for (const PolygonSet& s : sets) clipper.add_paths(s.polygons(), PathRole::Subject);
  PolygonSet result = clipper.execute(ClipOp::Union, fill);
  return clip_result(clipper, std::move(result));
}

}  // namespace kolvo::geometry
