/*
 * Breaks a placed part with pockets into flat prisms and projects their faces onto two axes. The
 * part itself becomes a slab with its pockets cut right through, and floor_slabs puts back the
 * material left under a pocket as slabs of its own. project_slab_region maps a slab's outline and
 * holes to 2-D and subtracts the holes; slab_region_in_band trims that face to an x band with a
 * strip from band_strip_covering. The projection reads outline and holes but not pockets, so a
 * pocketed part has to be split into slabs first.
 */
#include "assembly/oblique_slabs/slabs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "assembly/oblique_slabs/vec3_math.h"
#include "geometry/boolean_ops.h"
#include "mark_base/art_transform.h"
#include "part/contour_builder.h"

namespace kolvo::assembly {
namespace {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;
using geometry::Rect;
using part::PartGeometry;
namespace sm = slab_math;

// The least reach of a strip to either side of y = 0; band_strip_covering may lengthen it.
constexpr double kStripHalfLength = 10000000.0;

// The floor slabs of one pocket that leaves material under it.
Result<std::vector<PlacedPart>> floor_slabs(const PlacedPart& placed, const part::Pocket& pocket) {
  const PartGeometry& piece = *placed.part;
  auto floor = geometry::polygon_clip({piece.outline}, {pocket.region}, geometry::ClipOp::Intersection,
                                      geometry::FillRule::NonZero);
  if (!floor) return fail(floor.error().to_error());
  std::vector<Polygon> outers;
  std::vector<Polygon> holes;
  // The sign of a ring's area tells its role: a positive ring becomes a floor slab, the others
  // count as holes in the floor.
  for (const Polygon& ring : floor->polygons()) {
    (ring.signed_area() > 0.0 ? outers : holes).push_back(ring);
  }
  // Each floor slab gets the same full list of cut-outs, the piece's own holes included, even
  // those that lie in another floor area.
  std::vector<Polygon> cut_outs = piece.holes;
  cut_outs.insert(cut_outs.end(), holes.begin(), holes.end());
  // A pocket 12 deep in an 18 thick piece leaves a 6 thick floor: at z 12 to 18 when the pocket
  // opens at z = 0, else at z 0 to 6, where the origin can stay.
  const double s = pocket.from_front ? pocket.depth : 0.0;
  part::Frame3 frame = placed.frame;
  frame.origin = sm::add(frame.origin, sm::scale(frame.w, s));
  std::vector<PlacedPart> out;
  out.reserve(outers.size());
  for (Polygon& outer : outers) {
    PartGeometry floor_piece(piece.name, std::move(outer), piece.thickness - pocket.depth);
    floor_piece.press = 0.0;
    floor_piece.orientation = piece.orientation;
    floor_piece = part::add_polygons(std::move(floor_piece), cut_outs, "floor", 0, 0);
    out.push_back(PlacedPart::make(placed.name, std::move(floor_piece), frame));
  }
  return out;
}

// Boxes that only touch count as meeting. Infinite window sides work too and put no limit on that
// side.
bool boxes_meet(const Rect& window, const Rect& box) {
  return window.max_x >= box.min_x && box.max_x >= window.min_x && window.max_y >= box.min_y &&
         box.max_y >= window.min_y;
}

}  // namespace

// A null part gives one slab, the unchanged copy, because both halves accept null. If a floor
// fails, the slabs already gathered are dropped.
Result<std::vector<PlacedPart>> slabs_of_placed_part(const PlacedPart& placed) {
  std::vector<PlacedPart> slabs{cut_slab_of_placed_part(placed)};
  auto floors = floor_slabs_of_placed_part(placed);
  if (!floors) return fail(floors.error());
  for (PlacedPart& f : *floors) slabs.push_back(std::move(f));
  return slabs;
}

// Edits a clone, since the piece is shared with the caller's part. Clearing the pockets as their
// outlines become cut-outs leaves a piece that comes back unchanged if it is passed in again.
PlacedPart cut_slab_of_placed_part(const PlacedPart& placed) {
  if (!placed.part || placed.part->pockets.empty()) return placed;
  const PartGeometry& piece = *placed.part;
  PartGeometry cut = piece.clone();
  cut.pockets.clear();
  std::vector<Polygon> pocket_outlines;
  pocket_outlines.reserve(piece.pockets.size());
  for (const part::Pocket& pocket : piece.pockets) pocket_outlines.push_back(pocket.region);
  cut = part::add_polygons(std::move(cut), std::move(pocket_outlines), "pocket", 0, 0);
  return PlacedPart::make(placed.name, std::move(cut), placed.frame);
}

Result<std::vector<PlacedPart>> floor_slabs_of_placed_part(const PlacedPart& placed) {
  std::vector<PlacedPart> slabs;
  if (!placed.part) return slabs;
  const PartGeometry& piece = *placed.part;
  for (const part::Pocket& pocket : piece.pockets) {
    if (piece.thickness - pocket.depth <= 1e-6) continue;  // cut through: already a hole of the first slab
    auto floors = floor_slabs(placed, pocket);
    if (!floors) return fail(floors.error());
    for (PlacedPart& f : *floors) slabs.push_back(std::move(f));
  }
  return slabs;
}

// Maps the face at z = 0 only: w plays no part, so the slab's thickness does not show in the
// result. slab.part must not be null.
Result<PolygonSet> project_slab_region(const PlacedPart& slab, const Vec3& a, const Vec3& b,
                                       const std::optional<Rect>& window) {
  const part::Frame3& f = slab.frame;
  const mark_base::Affine map{sm::dot(a, f.u), sm::dot(a, f.v), sm::dot(b, f.u),
                         sm::dot(b, f.v), sm::dot(a, f.origin), sm::dot(b, f.origin)};
  auto outline = mark_base::transform_polygon(slab.part->outline, map);
  if (!outline) return fail(outline.error());
  std::vector<Polygon> cut_outs;
  for (const Polygon& hole : slab.part->holes) {
    auto mapped = mark_base::transform_polygon(hole, map);
    if (!mapped) return fail(mapped.error());
    // Skipped cut-outs stay filled in, so with a window the result holds only inside that window.
    if (window && !boxes_meet(*window, mapped->bounds())) continue;
    cut_outs.push_back(std::move(*mapped));
  }
  PolygonSet region(std::vector<Polygon>{std::move(*outline)});
  if (cut_outs.empty()) return region;
  // One difference with every cut-out as clip is the region the cut-outs,
  // subtracted one by one under the non-zero rule, leave.
  auto cut = geometry::polygon_difference(region, cut_outs);
  if (!cut) return fail(cut.error().to_error());
  return std::move(*cut);
}

Polygon band_strip(double lo, double hi) {
  return band_strip_covering(lo, hi, Rect{0.0, 0.0, 0.0, 0.0});
}

Polygon band_strip_covering(double lo, double hi, const Rect& covered) {
  double reach = kStripHalfLength;
  for (double y : {covered.min_y, covered.max_y}) {
    // An infinite or NaN bound is passed over, as it would spoil the strip's corners; a finite
    // bound of 2.5e7 gives a reach of 25000001.
    if (std::isfinite(y)) reach = std::max(reach, std::fabs(y) + 1.0);
  }
  auto strip = Polygon::create({{lo, -reach}, {hi, -reach}, {hi, reach}, {lo, reach}});
  if (strip) return std::move(*strip);
  // A band end that is not a number: an empty strip clips nothing in.
  return Polygon::create({{0.0, 0.0}, {0.0, 0.0}}).value();
}

Result<std::optional<PolygonSet>> slab_region_in_band(const PlacedPart& slab, const Vec3& a, const Vec3& b,
                                                      double lo, double hi, double tolerance) {
  const double lo2 = lo + tolerance;
  const double hi2 = hi - tolerance;
  if (!(hi2 - lo2 > 1e-6)) return std::optional<PolygonSet>{};
  constexpr double inf = std::numeric_limits<double>::infinity();
  // The window has the same x range as the strip below and no limit in y, so the cut-outs it
  // leaves unsubtracted lie in parts the strip trims away.
  auto region = project_slab_region(slab, a, b, Rect{lo2, -inf, hi2, inf});
  if (!region) return fail(region.error());
  const Polygon strip = band_strip_covering(lo2, hi2, region->bounds());
  auto inside = geometry::polygon_intersection(*region, PolygonSet(std::vector<Polygon>{strip}));
  if (!inside) return fail(inside.error().to_error());
  if (inside->empty()) return std::optional<PolygonSet>{};
  return std::optional<PolygonSet>{std::move(*inside)};
}

}  // namespace kolvo::assembly
