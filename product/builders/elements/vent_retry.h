// A box panel grille's second try when the first cut no hole (typically every
// cell fell on a corner relief): region edges are pulled in past the reliefs
// crossing them and the grille laid again, once over a wrapped grille's
// narrowed band, else per stretch between full-height keep-outs, the cell
// shrinking by fifths to a floor until cells appear. Millimetres, y up, part frame.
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
  double size = 0.0;    // first cell size
  double cutter_radius = 0.0;
};

// A fifth smaller, within [max(4 × corner, web), size] (a NaN web ignored);
// the retry stops once this is no smaller than the size just tried.
double next_retry_size(double size, double corner, double web);

// Each edge a relief box (a relief circle's box grown by the web) crosses is
// pulled in past it; per box only the shallowest edge moves (left, bottom,
// right, top on ties). A box missing the region or touching no edge moves nothing.
struct NarrowedRegion {
  geometry::Rect region;
  bool moved = false;
};
NarrowedRegion narrowed_vent_region(const geometry::Rect& region, const std::vector<geometry::Rect>& relief_boxes);

// None when no edge moves or the region closes up (always on a laser). Fails
// with the relief circles', rectangles', generator's or wrapped cells' errors.
Result<std::optional<std::vector<geometry::Polygon>>> retry_vent_cells(
    const part::PartGeometry& part, const geometry::Rect& region, const std::vector<geometry::Rect>& keep_outs,
    const std::optional<WrapBand>& band, const VentRetryGrille& grille);

}  // namespace kolvo::product
