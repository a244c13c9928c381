#include "geometry/boolean_ops.h"

namespace kolvo::geometry {

PolygonSet polygon_difference(const PolygonSet& set, const std::vector<Polygon>& polygons) {
  Clipper clipper;
  clipper.add_paths(set.polygons(), PathRole::Subject);
  clipper.add_paths(polygons, PathRole::Clip);
  return clipper.execute(ClipOp::Difference, FillRule::NonZero);
}

PolygonSet polygon_intersection(const PolygonSet& a, const PolygonSet& b) {
  Clipper clipper;
  clipper.add_paths(a.polygons(), PathRole::Subject);
  clipper.add_paths(b.polygons(), PathRole::Clip);
  return clipper.execute(ClipOp::Intersection, FillRule::NonZero);
}

PolygonSet polygon_union(const std::vector<Polygon>& first, const std::vector<Polygon>& second) {
  Clipper clipper;
  clipper.add_paths(first, PathRole::Subject);
  clipper.add_paths(second, PathRole::Clip);
  return clipper.execute(ClipOp::Union, FillRule::NonZero);
}

PolygonSet polygon_union_all(const std::vector<PolygonSet>& sets, FillRule fill) {
  if (sets.empty()) return PolygonSet();
  if (sets.size() == 1) return sets.front().clone();
  Clipper clipper;
  for (const PolygonSet& s : sets) clipper.add_paths(s.polygons(), PathRole::Subject);
  return clipper.execute(ClipOp::Union, fill);
}

}  // namespace kolvo::geometry
