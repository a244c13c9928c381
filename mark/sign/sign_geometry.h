// Internal to the sign drawings: the polygon library's failures as sentences,
// and the region operations they share, all under the non-zero rule.
#pragma once

#include <utility>
#include <vector>

#include "base/result.h"
#include "geometry/boolean_ops.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"

namespace kolvo::mark::sign_detail {

template <class T>
Result<T> texted(geometry::GeometryResult<T> result) {
  if (!result) return fail(result.error().text());
  return std::move(result).value();
}

// So that the ring enters a union as an outer ring.
inline geometry::Polygon counter_clockwise(geometry::Polygon ring) {
  if (ring.signed_area() < 0.0) return ring.reversed();
  return ring;
}

inline Result<geometry::PolygonSet> unite(const std::vector<geometry::Polygon>& first,
                                          const std::vector<geometry::Polygon>& second) {
  return texted(geometry::polygon_union(first, second));
}

inline Result<geometry::PolygonSet> subtract(const geometry::PolygonSet& set,
                                             const std::vector<geometry::Polygon>& polygons) {
  return texted(geometry::polygon_difference(set, polygons));
}

inline Result<geometry::PolygonSet> intersect(const geometry::PolygonSet& a, const geometry::PolygonSet& b) {
  return texted(geometry::polygon_intersection(a, b));
}

}  // namespace kolvo::mark::sign_detail
