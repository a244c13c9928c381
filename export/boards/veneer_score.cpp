/*
 * Turns the cut contours of a piece into score rings with polygon clips and an offset, and mirrors
 * such lists for the other face. veneer_score_contours runs add_score_rings once per contour, each
 * run appending to one shared list, so the rings follow the order of the calls. The first failure
 * ends the work, and the rings gathered so far are not returned.
 */
#include "export/boards/veneer_score.h"

#include <utility>

#include "geometry/boolean_ops.h"
#include "geometry/offset.h"
#include "geometry/polygon_set.h"
#include "product/builders/patterns/relief/contour_relief.h"
#include "part/part_faces.h"

namespace kolvo::exporting {

using geometry::Polygon;
using geometry::PolygonSet;
using nest::NestError;

namespace {

constexpr double kScoreInset = 0.1;

template <class T>
Result<T, NestError> from_geometry(geometry::GeometryResult<T> r) {
  if (!r) return fail(nest::error_from_display(r.error()));
  return std::move(*r);
}

// The contour with its relief circles taken off (an outline) or added (a
// hole), then moved 0.1 into the material; its rings appended to `out`.
Result<void, NestError> add_score_rings(const Polygon& contour, bool hole, double radius,
                                        std::span<const geometry::Point> keep, std::vector<Polygon>& out) {
  auto circles = product::relief_circles(contour, hole, radius, keep);
  if (!circles) return fail(nest::error_from_display(circles.error()));
  std::vector<Polygon> ring;
  ring.push_back(contour.clone());
  PolygonSet s = PolygonSet::create(std::move(ring));
  // One clip per circle, each on the result of the one before, so overlapping reliefs merge and an
  // outline may fall into several rings.
  for (Polygon& circle : *circles) {
    std::vector<Polygon> clip;
    clip.push_back(std::move(circle));
    KOLVO_TRY(s, from_geometry(geometry::polygon_clip(s.polygons(), clip,
                                                      hole ? geometry::ClipOp::Union : geometry::ClipOp::Difference,
                                                      geometry::FillRule::NonZero)));
  }
  // Offsetting after the clips keeps the distance from the relief arcs too. Negative shrinks an
  // outline: a 60 by 30 rectangle becomes 59.8 by 29.8.
  KOLVO_TRY(PolygonSet moved,
            from_geometry(geometry::offset_polygon_set(s, hole ? kScoreInset : -kScoreInset, geometry::OffsetOptions{})));
  for (const Polygon& p : moved.polygons()) out.push_back(p.clone());
  return {};
}

}  // namespace

Result<std::vector<Polygon>, NestError> veneer_score_contours(const part::PartGeometry& piece,
                                                             double cutter_radius) {
  std::vector<Polygon> out;
  if (piece.cut) KOLVO_TRY_STATUS(add_score_rings(piece.outline, false, cutter_radius, piece.tab_points, out));
  for (const Polygon& hole : piece.holes) KOLVO_TRY_STATUS(add_score_rings(hole, true, cutter_radius, {}, out));
  return out;
}

// Each x becomes 2c - x and y stays: with c = 100, x 10 goes to 190.
Result<std::vector<Polygon>, NestError> mirror_polygon_list(std::span<const Polygon> polygons, double c) {
  std::vector<Polygon> out;
  out.reserve(polygons.size());
  for (const Polygon& p : polygons) {
    KOLVO_TRY(Polygon mirrored, nest::nest_result(part::mirrored_polygon(p, c)));
    out.push_back(std::move(mirrored));
  }
  return out;
}

}  // namespace kolvo::exporting
