/*
 * Filters vent cells against the places where the cutter will relieve corners, then adds the
 * survivors to the part as holes. Relief points become circles, the circles are grown by the web
 * into zones, and each cell is tested against the zones until one hits it. Nothing is kept between
 * calls: zones are rebuilt from the outline and holes passed in.
 */
#include "product/builders/elements/vent_grille.h"

#include <cmath>
#include <utility>

#include "geometry/boolean_ops.h"
#include "geometry/offset.h"
#include "geometry/polygon_set.h"
#include "product/builders/patterns/relief/contour_relief.h"
#include "part/contour_builder.h"

namespace kolvo::product {

using geometry::Polygon;
using geometry::PolygonSet;
using geometry::Rect;

namespace {

// A relief zone grown by the web, with its box read once.
struct Zone {
  PolygonSet region;
  Rect box;
};

// Touching boxes count as meeting, so the quick test leaves borderline cells to the exact one.
bool boxes_meet(const Rect& a, const Rect& b) {
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

Result<std::vector<Zone>> grown_zones(const Polygon& outline, const std::vector<Polygon>& holes, double web,
                                      double cutter_radius) {
  std::vector<Polygon> circles;
  KOLVO_TRY(circles, relief_zones(outline, false, cutter_radius));
  for (const Polygon& hole : holes) {
    KOLVO_TRY(std::vector<Polygon> more, relief_zones(hole, true, cutter_radius));
    for (Polygon& circle : more) circles.push_back(std::move(circle));
  }
  std::vector<Zone> zones;
  zones.reserve(circles.size());
  const geometry::OffsetOptions options{};
  for (Polygon& circle : circles) {
    auto grown = geometry::offset_polygon_set(PolygonSet({std::move(circle)}), web, options);
    if (!grown) return fail(grown.error().text());
    // Read before the region is moved out on the next line.
    const Rect box = grown->bounds();
    zones.push_back({std::move(grown).value(), box});
  }
  return zones;
}

// Whether the cell overlaps the zone by more than 1e-9 mm².
Result<bool> overlaps(const Zone& zone, const Polygon& cell) {
  auto common = geometry::polygon_intersection(zone.region, PolygonSet({cell}));
  if (!common) return fail(common.error().text());
  double area = 0.0;
  // Signed areas are summed before the sign is dropped, so the winding of the result does not
  // matter. Mere contact gives no area and does not count.
  for (const Polygon& piece : common->polygons()) area += piece.signed_area();
  return std::fabs(area) > 1e-9;
}

}  // namespace

Result<std::vector<Polygon>> relief_zones(const Polygon& contour, bool inner, double cutter_radius) {
  std::vector<Polygon> circles;
  for (const ReliefPoint& point : contour_reliefs(contour, inner, cutter_radius)) {
    // With a cutter radius of 1.5 the circle has radius 3; a web of 3 then makes a zone reaching 6
    // from the relief point.
    auto circle = Polygon::circle(point.at.x, point.at.y, 2 * cutter_radius);
    if (!circle) return fail(circle.error().text());
    circles.push_back(std::move(circle).value());
  }
  return circles;
}

Result<std::vector<Polygon>> cut_vent_grille(const std::vector<Polygon>& cells, const Polygon& outline,
                                             const std::vector<Polygon>& holes, double web, double cutter_radius) {
  KOLVO_TRY(std::vector<Zone> zones, grown_zones(outline, holes, web, cutter_radius));
  // Without reliefs, as with a cutter radius of 0, the cells come back untouched.
  if (zones.empty()) return cells;
  std::vector<Polygon> kept;
  for (const Polygon& cell : cells) {
    bool clear = true;
    for (const Zone& zone : zones) {
      if (!boxes_meet(zone.box, cell.bounds())) continue;
      KOLVO_TRY(bool hit, overlaps(zone, cell));
      if (hit) {
        clear = false;
        break;
      }
    }
    if (clear) kept.push_back(cell);
  }
  return kept;
}

Result<part::PartGeometry> add_vent_grille(part::PartGeometry part, std::vector<Polygon> cells, double web,
                                     double cutter_radius) {
  // Must run before the part is moved, as it reads the part's outline and holes. Only holes
  // already in the part are considered, so ones added later do not hold cells back.
  KOLVO_TRY(std::vector<Polygon> kept, cut_vent_grille(cells, part.outline, part.holes, web, cutter_radius));
  return part::add_polygons(std::move(part), std::move(kept), "vent", 1, 0);
}

}  // namespace kolvo::product
