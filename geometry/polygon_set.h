// A region: outer rings counter-clockwise (positive area), holes clockwise,
// unchecked; operations tell them apart by the sign. Immutable once built; its
// bounds and grid are computed once, on first use.
#pragma once

#include <memory>
#include <vector>

#include "geometry/once_cell.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"

namespace kolvo::geometry {

struct BoxGrid;

class PolygonSet {
 public:
  PolygonSet() = default;
  explicit PolygonSet(std::vector<Polygon> polygons) : polygons_(std::move(polygons)) {}
  static PolygonSet create(std::vector<Polygon> polygons) { return PolygonSet(std::move(polygons)); }

  const std::vector<Polygon>& polygons() const { return polygons_; }
  std::vector<Polygon> take_polygons() && { return std::move(polygons_); }
  std::size_t size() const { return polygons_.size(); }
  bool empty() const { return polygons_.empty(); }

  // The union of the rings' bounds (NaN propagates); (0, 0, 0, 0) for no rings.
  const Rect& bounds() const;
  bool is_bounds_computed() const { return bounds_.is_set(); }

  // The grid over the rings' padded boxes, item id = ring position.
  const BoxGrid& grid() const;
  bool is_grid_built() const { return grid_.is_set(); }

  // Every ring with its cache state, the bounds and grid when computed.
  PolygonSet clone() const { return *this; }

 private:
  std::vector<Polygon> polygons_;
  OnceCell<Rect> bounds_;
  // Immutable once built, so copies may share it.
  OnceCell<std::shared_ptr<const BoxGrid>> grid_;
};

}  // namespace kolvo::geometry
