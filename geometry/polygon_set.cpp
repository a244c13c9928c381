/*
 * Computes a region's bounds and box grid on first request and keeps them. Asking for the bounds
 * of a region also fills each ring's own cache, since the rings' bounds are read from there.
 */
#include "geometry/polygon_set.h"

#include "geometry/box_grid.h"

namespace kolvo::geometry {

const Rect& PolygonSet::bounds() const {
  return bounds_.get([this] {
    if (polygons_.empty()) return Rect{};
    Rect r = polygons_.front().bounds();
    for (std::size_t i = 1; i < polygons_.size(); ++i) {
      const Rect& b = polygons_[i].bounds();
      r.min_x = ieee_min(r.min_x, b.min_x);
      r.min_y = ieee_min(r.min_y, b.min_y);
      r.max_x = ieee_max(r.max_x, b.max_x);
      r.max_y = ieee_max(r.max_y, b.max_y);
    }
    return r;
  });
}

const BoxGrid& PolygonSet::grid() const {
  return *grid_.get([this] { return std::make_shared<const BoxGrid>(BoxGrid::build(polygons_)); });
}

}  // namespace kolvo::geometry
