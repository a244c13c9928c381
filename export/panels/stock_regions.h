// What stays of a board once its pieces are cut: the board less a cutter-wide
// band round every piece's solid area. A leftover region is holding stock (it
// touches the board edge, or lies in a piece's window about a piece nested
// there with keep stock), enclosed waste, or too small to matter. Enclosed
// waste between array copies tabbed straight to each other is bridged and
// pocketed away with the web islands; the rest falls loose.
//
// Millimetres in board coordinates, y up, corner at the origin; d is the
// cutter diameter. Areas are absolute sums of signed ring areas; "inside"
// excludes the boundary. Pure. Cost: a fixed number of offsets and clips per
// board; with `arrays` also one per waste region and piece within d.
#pragma once

#include <span>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "nest/nest_error.h"
#include "part/part_geometry.h"

namespace kolvo::exporting {

struct StockRegions {
  geometry::PolygonSet stock;  // merged
  std::vector<geometry::PolygonSet> enclosed_waste;  // each of area above d²
};

struct WebCuts {
  std::vector<geometry::Polygon> web_cuts;  // grown by d / 2, region by region
  std::vector<geometry::PolygonSet> loose_waste;  // enclosed waste nothing holds
};

// `occupied` holds each outline's windows a piece lies in; other holes and the
// `web_windows` count as solid. A board side not above 0 fails with the
// rectangle's sentence, an offset or clip with its own (kind 1).
Result<StockRegions, nest::NestError> classify_stock_regions(double w, double l, double d,
                                                             std::span<const geometry::Polygon> outlines,
                                                             std::span<const std::vector<geometry::Polygon>> occupied,
                                                             std::span<const geometry::Polygon> web_windows);

// Whether an enclosed waste region is held by a bridge: at least two pieces
// reach it (their outlines grown by d + 0.01 meet it by more than 0.01 mm²),
// and each of them lies within `spacing` of another of them (their outlines
// grown by half of spacing - 0.01 overlap by more than 0.01 mm²).
Result<bool, nest::NestError> is_bridged(const geometry::PolygonSet& region,
                                         std::span<const part::PartGeometry> pieces, double d, double spacing);

// The web to pocket (the island plan's `islands`, and with `arrays` the bridged
// waste) and the waste nothing holds.
Result<WebCuts, nest::NestError> web_cut_polygons(std::span<const geometry::Polygon> islands,
                                                  std::span<const geometry::PolygonSet> enclosed_waste,
                                                  std::span<const part::PartGeometry> pieces, double d,
                                                  double spacing, bool arrays);

}  // namespace kolvo::exporting
