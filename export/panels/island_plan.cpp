#include "export/panels/island_plan.h"

#include "export/panels/panel_geometry.h"
#include "geometry/boolean_ops.h"
#include "geometry/point_location.h"
#include "product/builders/patterns/relief/contour_relief.h"
#include "part/polygon_parts.h"

namespace kolvo::exporting {
namespace {

using geometry::Polygon;
using geometry::PolygonSet;
using nest::NestError;

// A band cut inside the window's edge and one round a nested piece overlap
// when the piece comes this close (a hair under two cutter diameters).
constexpr double kCrowdingSlack = 0.01;
constexpr double kCrowdingArea = 0.01;  // mm², overlap that counts
constexpr double kLeastIslandArea = 1.0;  // mm²

// Q's box lies within the window's box (borders included) and Q's first vertex
// strictly inside the window.
bool is_nested_in(const Polygon& outline, const Polygon& window) {
  if (outline.size() == 0) return false;
  const geometry::Rect& q = outline.bounds();
  const geometry::Rect& w = window.bounds();
  if (!(q.min_x >= w.min_x && q.min_y >= w.min_y && q.max_x <= w.max_x && q.max_y <= w.max_y)) return false;
  const geometry::Point p = outline.vertices().front();
  return geometry::locate_point(window, p.x, p.y) == geometry::Location::Inside;
}

// Whether the band the cutter clears round the piece reaches past the window.
Result<bool, NestError> crowds(const Polygon& outline, const Polygon& window, double d) {
  KOLVO_TRY(PolygonSet grown, offset_set(PolygonSet({outline}), 2 * d - kCrowdingSlack));
  KOLVO_TRY(PolygonSet outside, clip_difference(grown, {window}));
  return geometry::polygons_area(outside.polygons()) > kCrowdingArea;
}

// The waste of a web window that neither the window's cut nor its nested
// pieces' cuts remove, as rings appended to `islands`.
Result<void, NestError> add_window_islands(const Polygon& window, std::span<const part::PartGeometry> pieces,
                                           const std::vector<std::size_t>& nested, double d,
                                           std::vector<Polygon>& islands) {
  KOLVO_TRY(PolygonSet waste, offset_set(PolygonSet({window}), -d));
  auto circles = product::relief_circles(window, true, d / 2);
  if (!circles) return fail(nest::error_from_display(circles.error()));
  for (const Polygon& circle : *circles) {
    KOLVO_TRY(waste, clip_difference(waste, {circle}));
  }
  for (std::size_t q : nested) {
    KOLVO_TRY(PolygonSet grown, offset_set(PolygonSet({pieces[q].outline}), d));
    KOLVO_TRY(waste, clip_difference(waste, grown.polygons()));
  }
  for (const PolygonSet& region : geometry::regions(waste)) {
    if (geometry::polygons_area(region.polygons()) <= kLeastIslandArea) continue;
    islands.insert(islands.end(), region.polygons().begin(), region.polygons().end());
  }
  return {};
}

}  // namespace

Result<IslandPlan, NestError> plan_islands(std::span<const part::PartGeometry> pieces, double d) {
  IslandPlan plan;
  std::vector<PolygonSet> solids;
  for (std::size_t h = 0; h < pieces.size(); ++h) {
    const part::PartGeometry& host = pieces[h];
    for (const Polygon& window : host.windows) {
      std::vector<std::size_t> nested;
      for (std::size_t q = 0; q < pieces.size(); ++q) {
        if (q != h && is_nested_in(pieces[q].outline, window)) nested.push_back(q);
      }
      if (nested.empty()) continue;
      bool crowded = false;
      for (std::size_t q : nested) {
        KOLVO_TRY(crowded, crowds(pieces[q].outline, window, d));
        if (crowded) break;
      }
      if (!crowded) continue;

      std::optional<std::uint64_t> host_hole;
      for (std::size_t j = 0; j < host.holes.size(); ++j) {
        if (part::bit_equal(host.holes[j], window)) {
          host_hole = j;
          break;
        }
      }
      for (std::size_t q : nested) plan.links.push_back({host_hole, window, q, h});
      plan.web_windows.push_back(window);
      KOLVO_TRY(PolygonSet solid, clip_difference(PolygonSet({host.outline}), host.windows));
      solids.push_back(std::move(solid));
      KOLVO_TRY_STATUS(add_window_islands(window, pieces, nested, d, plan.islands));
    }
  }
  KOLVO_TRY(plan.host_area, union_sets(solids));
  return plan;
}

}  // namespace kolvo::exporting
