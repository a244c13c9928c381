/*
 * Wraps the geometry library's offset, difference, intersection and union so that the panel code
 * sees a single error type. Each wrapper makes one library call and passes the outcome to as_nest,
 * which moves the set out on success and converts the error otherwise.
 */
#include "export/panels/panel_geometry.h"

#include "geometry/boolean_ops.h"
#include "geometry/offset.h"

namespace kolvo::exporting {
namespace {

Result<geometry::PolygonSet, nest::NestError> as_nest(geometry::GeometryResult<geometry::PolygonSet> result) {
  if (!result) return fail(nest::error_from_display(result.error()));
  return std::move(result).value();
}

}  // namespace

Result<geometry::PolygonSet, nest::NestError> offset_set(const geometry::PolygonSet& set, double distance) {
  // A positive distance grows the set and a negative one shrinks it.
  return as_nest(geometry::offset_polygon_set(set, distance, geometry::OffsetOptions{}));
}

Result<geometry::PolygonSet, nest::NestError> clip_difference(const geometry::PolygonSet& subject,
                                                              const std::vector<geometry::Polygon>& clip) {
  return as_nest(geometry::polygon_difference(subject, clip));
}

Result<geometry::PolygonSet, nest::NestError> clip_intersection(const geometry::PolygonSet& a,
                                                                const geometry::PolygonSet& b) {
  return as_nest(geometry::polygon_intersection(a, b));
}

Result<geometry::PolygonSet, nest::NestError> union_sets(const std::vector<geometry::PolygonSet>& sets) {
  // Under the non-zero rule, ground covered twice by rings of the same direction stays solid
  // instead of becoming a hole.
  return as_nest(geometry::polygon_union_all(sets, geometry::FillRule::NonZero));
}

}  // namespace kolvo::exporting
