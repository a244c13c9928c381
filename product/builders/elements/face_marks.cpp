/*
 * Draws a part's face marks in listed order, on the front or the back, and then pulls the
 * engraving away from the holes. Trimming comes last, so it works against the holes the part has
 * once every mark is drawn. Filled areas are clipped as whole shapes, while engraved contours are
 * redrawn where they cross a hole's rim and otherwise kept. Both faces are trimmed against the
 * same list of holes. A separate helper picks the straight outline edges near a pivot foot.
 */
#include "product/builders/elements/face_marks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "geometry/boolean_ops.h"
#include "geometry/clipper.h"
#include "geometry/offset.h"
#include "geometry/polygon_set.h"
#include "geometry/rect.h"
#include "mark/face_marks.h"
#include "mark/mark_readers.h"
#include "product/builders/elements/back_face.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"

namespace kolvo::product {

using part::EdgeMark;
using part::PartGeometry;

bool is_face_mark_kind(std::string_view kind) {
  return std::find(kFaceMarkKinds.begin(), kFaceMarkKinds.end(), kind) != kFaceMarkKinds.end();
}

const FaceMarkBuilder& face_mark_builder() {
  // Built once on first use and shared afterwards, so callers can hold the returned reference.
  static const FaceMarkBuilder builder = [](const definition::SpecTable& entry, definition::EvalScope& scope, PartGeometry part,
                                            const mark_base::Settings& settings) -> Result<PartGeometry> {
    return mark::build_face_mark(scope, std::move(part), entry, settings);
  };
  return builder;
}

namespace {

// The bare rim a solid engraving leaves round a hole, so that the laser's
// raster never runs into a cut-through.
constexpr double kHoleRim = 1.0;

bool boxes_meet(const geometry::Rect& a, const geometry::Rect& b) {
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

// Solid areas less the rim-grown holes. Areas of one group and token (a glyph
// with its counters, a block of art) are read even-odd and clipped together,
// keeping group and token; a face reaching no hole comes back unchanged.
Status keep_fills_off_holes(PartGeometry& face, const std::vector<geometry::Polygon>& holes) {
  if (holes.empty() || face.fill_areas.empty()) return ok();
  std::vector<geometry::Rect> hole_boxes;
  for (const geometry::Polygon& hole : holes) {
    geometry::Rect box = hole.bounds();
    // The boxes are widened by the same rim as the holes below, so an area that would touch only
    // the bare rim is still found.
    hole_boxes.push_back({box.min_x - kHoleRim, box.min_y - kHoleRim, box.max_x + kHoleRim, box.max_y + kHoleRim});
  }
  const std::size_t n = face.fill_areas.size();
  std::vector<char> reaches(n, 0);
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    const geometry::Rect& box = face.fill_areas[i].bounds();
    // Only boxes are compared, so a mark here means that the area may reach a hole; the clip
    // decides exactly.
    reaches[i] = std::any_of(hole_boxes.begin(), hole_boxes.end(), [&](const geometry::Rect& h) { return boxes_meet(box, h); });
    any = any || reaches[i] != 0;
  }
  // Leaving here keeps the original rings and their order, since no clipping or regrouping has
  // taken place.
  if (!any) return ok();
  auto grown = geometry::offset_polygon_set(geometry::PolygonSet::create(holes), kHoleRim, geometry::OffsetOptions{});
  if (!grown) return fail(grown.error().text());
  std::vector<geometry::Polygon> areas;
  std::vector<std::string> groups;
  std::vector<std::uint32_t> tokens;
  std::vector<char> done(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (done[i]) continue;
    // Every area of this group and token, reached or not: one even-odd shape.
    std::vector<geometry::Polygon> shape;
    bool reached = false;
    // Starting at i is enough: earlier areas are either done or have another group or token.
    for (std::size_t j = i; j < n; ++j) {
      if (done[j] || face.fill_groups[j] != face.fill_groups[i] || face.fill_tokens[j] != face.fill_tokens[i]) continue;
      done[j] = 1;
      reached = reached || reaches[j] != 0;
      shape.push_back(face.fill_areas[j]);
    }
    if (reached) {
      // The rings must be clipped together under even-odd. An O is an outer ring and a counter;
      // clipped one at a time, each would be a solid disc and the counter would be lost as a gap.
      auto kept =
          geometry::polygon_clip(shape, grown->polygons(), geometry::ClipOp::Difference, geometry::FillRule::EvenOdd);
      if (!kept) return fail(kept.error().text());
      shape = std::move(*kept).take_polygons();
    }
    // The pieces take the group and token of the shape they came from, and stand where its first
    // ring stood: areas keyed A, B, A come out as A, A, B. A shape lying wholly within the rims
    // leaves no pieces and disappears.
    for (geometry::Polygon& ring : shape) {
      areas.push_back(std::move(ring));
      groups.push_back(face.fill_groups[i]);
      tokens.push_back(face.fill_tokens[i]);
    }
  }
  // The three lists are read by one index, so they are replaced together, after every clip has
  // succeeded.
  face.fill_areas = std::move(areas);
  face.fill_groups = std::move(groups);
  face.fill_tokens = std::move(tokens);
  return ok();
}

// Engraved contours (an outline finish scored as lines) crossing a hole's rim
// are redrawn as their region less the rim-grown holes, so the line follows
// the bare rim instead of running into the cut-through. One that only
// encloses a hole, or stays clear, is kept as drawn.
Status keep_contours_off_holes(PartGeometry& face, const std::vector<geometry::Polygon>& holes) {
  if (holes.empty() || face.engrave_contours.empty()) return ok();
  std::vector<geometry::Rect> hole_boxes;
  for (const geometry::Polygon& hole : holes) {
    geometry::Rect box = hole.bounds();
    hole_boxes.push_back({box.min_x - kHoleRim, box.min_y - kHoleRim, box.max_x + kHoleRim, box.max_y + kHoleRim});
  }
  std::vector<geometry::Polygon> kept;
  for (geometry::Polygon& contour : face.engrave_contours) {
    const geometry::Rect& box = contour.bounds();
    // Only holes whose widened box meets the contour are gathered, so distant holes do not enter
    // the clip or the area sums below.
    std::vector<geometry::Polygon> near;
    for (std::size_t h = 0; h < holes.size(); ++h) {
      if (boxes_meet(box, hole_boxes[h])) near.push_back(holes[h]);
    }
    if (near.empty()) {
      kept.push_back(std::move(contour));
      continue;
    }
    auto rims = geometry::offset_polygon_set(geometry::PolygonSet::create(near), kHoleRim, geometry::OffsetOptions{});
    if (!rims) return fail(rims.error().text());
    // Turned counter-clockwise, so that its area is positive and can be compared with the signed
    // sum of what the clip leaves.
    const geometry::Polygon region = contour.signed_area() < 0.0 ? contour.reversed() : contour;
    auto left = geometry::polygon_clip({region}, rims->polygons(), geometry::ClipOp::Difference,
                                       geometry::FillRule::NonZero);
    if (!left) return fail(left.error().text());
    // Clear of every rim, or round them whole: the areas add up exactly.
    double rim_area = 0.0;
    for (const geometry::Polygon& rim : rims->polygons()) rim_area += std::fabs(rim.signed_area());
    const double before = std::fabs(region.signed_area());
    double after = 0.0;
    // Signed areas let a rim cut out of the middle count as a loss, which the enclosing case
    // relies on.
    for (const geometry::Polygon& ring : left->polygons()) after += ring.signed_area();
    const double tolerance = 1e-6 * std::max(1.0, before);
    // For a contour of 100 mm² and one rim of 10 mm², 100 left means clear and 90 means the rim
    // lies wholly inside; 95 means that they cross. The tolerance is relative, 0.0001 mm² here,
    // and never below 0.000001.
    if (std::fabs(after - before) <= tolerance || std::fabs(after - (before - rim_area)) <= tolerance) {
      // The contour itself is kept, not the clip's result, so its direction and vertices stay as
      // drawn.
      kept.push_back(std::move(contour));
      continue;
    }
    // A crossing contour may come back as several rings, or as none when the rims cover it.
    for (geometry::Polygon& ring : std::move(*left).take_polygons()) kept.push_back(std::move(ring));
  }
  face.engrave_contours = std::move(kept);
  return ok();
}

// The entries drawn as written, over the holes as they fall.
Result<PartGeometry> draw_face_marks(PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                     const mark_base::Settings& settings, const FaceMarkBuilder& build) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part_name);
  if (def == nullptr) return part;
  for (const definition::SpecTable& entry : def->marks) {
    // The list also holds marks of other kinds, which are left to other steps.
    if (!is_face_mark_kind(entry.name)) continue;
    KOLVO_TRY(bool holds, definition::eval_condition(scope, entry.when));
    if (!holds) continue;
    // A mark without the key goes on the front; a value that is given is evaluated and has to be a
    // boolean.
    bool back = false;
    if (const definition::TomlValue* back_value = entry.arg("back")) {
      KOLVO_TRY(definition::ExprValue value, definition::eval_toml_value(scope, *back_value));
      KOLVO_TRY(back, mark::expect_bool(std::move(value)));
    }
    if (!back) {
      KOLVO_TRY(part, build(entry, scope, std::move(part), settings));
      continue;
    }
    // The same builder serves both faces; here it is given the part that draw_on_back supplies
    // instead of the front.
    KOLVO_TRY(part, draw_on_back(std::move(part), [&](PartGeometry blank) {
                return build(entry, scope, std::move(blank), settings);
              }));
  }
  return part;
}

}  // namespace

Result<PartGeometry> add_face_marks(PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                    const mark_base::Settings& settings, const FaceMarkBuilder& build) {
  KOLVO_TRY(part, draw_face_marks(std::move(part), scope, part_name, settings, build));
  KOLVO_TRY_STATUS(keep_fills_off_holes(part, part.holes));
  KOLVO_TRY_STATUS(keep_contours_off_holes(part, part.holes));
  if (part.back) {
    // The back is trimmed against the front part's holes, since a hole goes through the whole
    // plate.
    KOLVO_TRY_STATUS(keep_fills_off_holes(*part.back, part.holes));
    KOLVO_TRY_STATUS(keep_contours_off_holes(*part.back, part.holes));
  }
  return part;
}

std::vector<EdgeMark> pivot_foot_edges(const geometry::Polygon& outline, double arm_outer, double reach) {
  std::vector<EdgeMark> edges;
  const auto& v = outline.vertices();
  const std::size_t n = v.size();
  // Both ends must pass. With arm_outer = 10 and reach = 5, the edge (−8, 0) to (8, 0) is taken,
  // while (8, 0) to (8, 20) is not. There is no lower limit on y.
  auto inside = [&](geometry::Point p) { return std::abs(p.x) <= arm_outer && p.y <= reach; };
  for (std::size_t i = 0; i < n; ++i) {
    // The arc list is read only when the outline has arcs, so an outline of straight edges does
    // not need one.
    const bool straight = !outline.has_arcs() || !outline.edge_arcs()[i].is_arc();
    const geometry::Point a = v[i];
    // The index wraps, so the closing edge from the last vertex to the first is tested too.
    const geometry::Point b = v[(i + 1) % n];
    if (straight && inside(a) && inside(b)) edges.push_back(EdgeMark{a, b, false, false});
  }
  return edges;
}

}  // namespace kolvo::product
