// The second try of a box panel's grille when the first cut no hole at all,
// typically a small panel whose every cell fell on a corner relief: the vent
// region's edges are pulled in past the reliefs that cross them and the grille
// is laid again, once over the narrowed band of a wrapped grille, or else in
// each stretch between full-height keep-outs with the cell size shrunk by
// fifths down to a floor until cells appear.
//
// Conventions: millimetres, y up, the part's own frame.
#pragma once

#include <optional>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "product/builders/elements/wrapped_vents.h"
#include "product/builders/patterns/tile_pattern.h"
#include "part/part_geometry.h"

namespace kolvo::product {

struct VentRetryGrille {
  double web = 0.0;
  TilePattern pattern = tile_pattern::kHexagons;
  double corner = 0.0;  // the openings' corner radius
  bool clip = false;    // trim cells at the region's edge
  double size = 0.0;    // the first cell size
  double cutter_radius = 0.0;
};

// The size tried after `size` yielded no cell: a fifth smaller, never below
// max(4 × corner, web) (a NaN web is ignored) nor above `size`. The retry
// stops once this is no smaller than the size just tried.
double next_retry_size(double size, double corner, double web);

// The region with each edge that a relief box (a relief circle's box grown by
// the web) crosses pulled in past the box; of the edges one box crosses only
// the shallowest moves (left, bottom, right, top on equal depths). A box that
// misses the region, or lies inside it touching no edge, moves nothing.
struct NarrowedRegion {
  geometry::Rect region;
  bool moved = false;
};
NarrowedRegion narrowed_vent_region(const geometry::Rect& region, const std::vector<geometry::Rect>& relief_boxes);

// The cells offered for a second cut, or none when the reliefs pull no edge
// in or the region closes up (always none on a laser). Fails with the errors of
// the relief circles, the rectangles, the generator and the wrapped cells.
Result<std::optional<std::vector<geometry::Polygon>>> retry_vent_cells(
    const part::PartGeometry& part, const geometry::Rect& region, const std::vector<geometry::Rect>& keep_outs,
    const std::optional<WrapBand>& band, const VentRetryGrille& grille);

}  // namespace kolvo::product
