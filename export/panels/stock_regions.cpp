/*
 * Sorts what is left of a board after cutting, then decides which of the waste is pocketed. The
 * classifier subtracts the grown pieces from the board rectangle and splits the rest into holding
 * stock and enclosed waste. That waste then goes to web_cut_polygons, which asks is_bridged about
 * each region when arrays are on, and either joins the region to the islands as web to pocket or
 * returns it as loose. The first failing offset or clip ends the work with its error.
 */
#include "export/panels/stock_regions.h"

#include <algorithm>

#include "export/panels/panel_geometry.h"
#include "geometry/point_location.h"

namespace kolvo::exporting {
namespace {

using geometry::Polygon;
using geometry::PolygonSet;
using nest::NestError;

constexpr double kEdgeTouch = 1e-6;  // a region this close to the board edge touches it
constexpr double kReachSlack = 0.01;  // a piece reaches a region from d plus this
constexpr double kOverlapArea = 0.01;  // mm², overlap that counts

// Written as a negated "strictly inside on all four sides", so touching a single side is enough.
bool touches_board_edge(const geometry::Rect& box, double w, double l) {
  return !(box.min_x > kEdgeTouch && box.min_y > kEdgeTouch && box.max_x < w - kEdgeTouch &&
           box.max_y < l - kEdgeTouch);
}

bool inside_any(std::span<const Polygon> rings, geometry::Point p) {
  return std::any_of(rings.begin(), rings.end(), [&](const Polygon& ring) {
    return geometry::locate_point(ring, p.x, p.y) == geometry::Location::Inside;
  });
}

// A cheap filter before the offsets: it lets through pairs whose boxes come within m of each other
// on both axes, even if the shapes themselves do not.
bool boxes_within(const geometry::Rect& region, const geometry::Rect& piece, double m) {
  return region.max_x + m >= piece.min_x && region.max_y + m >= piece.min_y && region.min_x <= piece.max_x + m &&
         region.min_y <= piece.max_y + m;
}

}  // namespace

Result<StockRegions, NestError> classify_stock_regions(double w, double l, double d,
                                                       std::span<const Polygon> outlines,
                                                       std::span<const std::vector<Polygon>> occupied,
                                                       std::span<const Polygon> web_windows) {
  // Outlines and occupied lists are matched by index; entries beyond the shorter list are ignored.
  const std::size_t n = std::min(outlines.size(), occupied.size());
  std::vector<PolygonSet> solids;
  solids.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Only windows with a piece in them are cut out. A hole not listed here stays filled by its
    // outline, so no leftover region appears inside it.
    if (occupied[i].empty()) {
      solids.emplace_back(std::vector<Polygon>{outlines[i]});
    } else {
      KOLVO_TRY(PolygonSet solid, clip_difference(PolygonSet({outlines[i]}), occupied[i]));
      solids.push_back(std::move(solid));
    }
  }
  KOLVO_TRY(const PolygonSet all_solids, union_sets(solids));
  // Each piece takes a band d wide, so a gap must exceed 2d to leave stock. With d = 2, a 5 mm gap
  // between straight edges leaves a 1 mm strip and a 4 mm gap leaves nothing.
  KOLVO_TRY(const PolygonSet grown, offset_set(all_solids, d));
  auto board = Polygon::rect(0, 0, w, l);
  if (!board) return fail(nest::error_from_display(board.error()));
  KOLVO_TRY(const PolygonSet leftover, clip_difference(PolygonSet({std::move(*board)}), grown.polygons()));

  StockRegions out;
  std::vector<PolygonSet> holding;
  for (PolygonSet& region : geometry::regions(leftover)) {
    // The edge test comes first, so a region reaching the board edge is stock wherever else it
    // lies and whatever its size.
    if (touches_board_edge(region.bounds(), w, l)) {
      holding.push_back(std::move(region));
      continue;
    }
    if (region.empty()) continue;
    if (region.polygons().front().size() > 0) {
      // A region does not cross the window rings it is tested against, so one vertex places it.
      // Occupied windows are asked before web windows: a region in both is kept as stock, while
      // one only in a web window is neither stock nor waste.
      const geometry::Point p = region.polygons().front().vertices().front();
      const bool in_occupied = std::any_of(occupied.begin(), occupied.begin() + static_cast<std::ptrdiff_t>(n),
                                           [&](const std::vector<Polygon>& windows) { return inside_any(windows, p); });
      if (in_occupied) {
        holding.push_back(std::move(region));
        continue;
      }
      if (inside_any(web_windows, p)) continue;
    }
    // With d = 2, a region of 4 mm² or less is dropped without being reported.
    if (geometry::polygons_area(region.polygons()) > d * d) out.enclosed_waste.push_back(std::move(region));
  }
  KOLVO_TRY(out.stock, union_sets(holding));
  return out;
}

Result<bool, NestError> is_bridged(const PolygonSet& region, std::span<const part::PartGeometry> pieces, double d,
                                   double spacing) {
  // An enclosed region starts d away from the pieces, so growing by exactly d would only touch it.
  // The extra 0.01 mm gives a sliver that wide, which passes the 0.01 mm² threshold once about 1
  // mm of border is shared.
  const double m = d + kReachSlack;
  std::vector<PolygonSet> half_gaps;  // of the pieces that reach the region
  for (const part::PartGeometry& piece : pieces) {
    if (!boxes_within(region.bounds(), piece.outline.bounds(), m)) continue;
    KOLVO_TRY(const PolygonSet grown, offset_set(PolygonSet({piece.outline}), m));
    KOLVO_TRY(const PolygonSet met, clip_intersection(grown, region));
    if (!(geometry::polygons_area(met.polygons()) > kOverlapArea)) continue;
    // Two outlines each grown by half the gap overlap just when they are nearer than the whole
    // gap: with spacing 3, each grows by 1.495, so they must be closer than 2.99.
    KOLVO_TRY(PolygonSet half_gap, offset_set(PolygonSet({piece.outline}), (spacing - kReachSlack) / 2));
    half_gaps.push_back(std::move(half_gap));
  }
  if (half_gaps.size() < 2) return false;
  for (std::size_t i = 0; i < half_gaps.size(); ++i) {
    bool joined = false;
    // Each piece needs one partner, not a link to all the others, so four pieces standing as two
    // separate pairs pass.
    for (std::size_t j = 0; j < half_gaps.size() && !joined; ++j) {
      if (j == i) continue;
      KOLVO_TRY(const PolygonSet overlap, clip_intersection(half_gaps[j], half_gaps[i]));
      joined = geometry::polygons_area(overlap.polygons()) > kOverlapArea;
    }
    if (!joined) return false;
  }
  return true;
}

Result<WebCuts, NestError> web_cut_polygons(std::span<const Polygon> islands,
                                            std::span<const PolygonSet> enclosed_waste,
                                            std::span<const part::PartGeometry> pieces, double d, double spacing,
                                            bool arrays) {
  WebCuts out;
  std::vector<Polygon> web(islands.begin(), islands.end());
  for (const PolygonSet& region : enclosed_waste) {
    bool bridged = false;
    if (arrays) {
      KOLVO_TRY(bridged, is_bridged(region, pieces, d, spacing));
    }
    if (bridged) {
      web.insert(web.end(), region.polygons().begin(), region.polygons().end());
    } else {
      // The regions are only borrowed through the span, so loose ones are cloned.
      out.loose_waste.push_back(region.clone());
    }
  }
  if (web.empty()) return out;
  // The waste stops d short of the pieces; growing it by d / 2 carries the pocket to the middle of
  // the cut channel and still leaves d / 2 to the outline. Growth can merge neighbours, hence the
  // fresh split into regions.
  KOLVO_TRY(const PolygonSet grown, offset_set(PolygonSet(std::move(web)), d / 2));
  for (const PolygonSet& region : geometry::regions(grown)) {
    out.web_cuts.insert(out.web_cuts.end(), region.polygons().begin(), region.polygons().end());
  }
  return out;
}

}  // namespace kolvo::exporting
