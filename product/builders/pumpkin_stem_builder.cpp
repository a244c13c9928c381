/*
 * Makes the lantern stem as a single outline that grows step by step: bar and neck first, then a
 * hook on each side of the centre line, then the eye disc. Each step works on the outline the one
 * before returned, and the eye's hole is added once the part exists. The entry function reads the
 * layout and uses the literal role to choose between this stem and the side piece.
 */
#include "product/builders/pumpkin_stem_builder.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "geometry/boolean_ops.h"
#include "mark/shapes.h"
#include "product/builders/kinds/pumpkin_stem_side.h"
#include "product/builders/kinds/pumpkin_stem_hooks.h"
#include "product/builders/readers/spec_readers.h"
#include "part/contour_builder.h"

namespace kolvo::product {

namespace {

using geometry::Point;
using geometry::Polygon;
using part::PartGeometry;
using part::add_polygons;

// The eye's hole, whatever the stem's size: a 6 mm cord or ring fits it.
constexpr double kEyeHoleRadius = 3.0;

Result<Polygon> circle(Point centre, double radius) {
  auto disc = Polygon::circle(centre.x, centre.y, radius);
  if (!disc) return fail(disc.error().to_error());
  return std::move(disc).value();
}

// Before pegs and eye: eight corners, the bar's shoulders rounded by half its
// height, the neck's feet on the slants by k, its top corners by j. fmin takes
// the operand that is a number when the other is not.
Result<Polygon> bar_and_neck(const PumpkinStemLayout& layout) {
  const double half = layout.half_length;
  const double shoulder = layout.bar_height;
  const double neck = layout.neck_width;
  const double height = layout.height;
  // 0.4 of the neck's straight side, which runs from height / 2 to height. The roundings at its
  // two ends each take at most this much, so they cannot meet: a height of 40 gives 8 of the 20
  // mm.
  const double rise = 0.4 * (height - height / 2);
  const double d = height / 2 - shoulder;
  const double slant = std::hypot(half - neck / 2, d);
  // Keeps a flat of at least twice the web on top of the neck: neck 12 and web 2 give 4, leaving
  // 12 − 8 = 4 mm.
  const double j = std::fmin(neck / 2 - layout.web, rise);
  // The acos is the angle between slant and neck; the tangent of its half turns a length along the
  // edges into a radius. With half 30, neck 12, height 40 and shoulder 8, d is 12 and the slant
  // 26.8; the length is min(12.1, 8) = 8, the radius 12.9, and d caps it at 12.
  const double k = std::fmin(d, std::tan(std::acos(-d / slant) / 2) * std::fmin(0.45 * slant, rise));
  const std::array<Point, 8> corners{Point{0, 0},
                                     Point{2 * half, 0},
                                     Point{2 * half, shoulder},
                                     Point{half + neck / 2, height / 2},
                                     Point{half + neck / 2, height},
                                     Point{half - neck / 2, height},
                                     Point{half - neck / 2, height / 2},
                                     Point{0, shoulder}};
  // Matched to the corners by index, so the two arrays must change together. The foot's two
  // corners stay sharp.
  const std::array<double, 8> radii{0, 0, shoulder / 2, k, j, j, k, shoulder / 2};
  return mark::rounded_polygon(corners, radii);
}

}  // namespace

Result<PartGeometry> pumpkin_stem_piece(const PumpkinStemLayout& layout) {
  const double half = layout.half_length;
  KOLVO_TRY(Polygon outline, bar_and_neck(layout));
  KOLVO_TRY(outline, grow_stem_hook(layout, outline, half - layout.inner_at));
  KOLVO_TRY(outline, grow_stem_hook(layout, outline, half + layout.outer_at));
  // Set half a radius above the neck's top so that disc and neck overlap: height 40 and eye_radius
  // 8 put the centre at 44 and the disc's lowest point at 36.
  const Point eye{half, layout.height + layout.eye_radius / 2};
  KOLVO_TRY(Polygon disc, circle(eye, layout.eye_radius));
  auto joined = geometry::polygon_union({outline}, {disc});
  if (!joined) return fail(joined.error().to_error());
  // front() below needs at least one polygon, hence the test first.
  if (joined->empty()) return fail("the stem has no outline");
  PartGeometry stem("stem", joined->polygons().front(), layout.thickness);
  KOLVO_TRY(Polygon hole, circle(eye, kEyeHoleRadius));
  return add_polygons(std::move(stem), {std::move(hole)}, "eye", 0, 0);
}

Result<PartGeometry> build_pumpkin_stem_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings&) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "pumpkin_stem",
                                                 std::string(part) + " is not part of a pumpkin stem"));
  KOLVO_TRY(PumpkinStemLayout layout, pumpkin_stem_layout(scope, section));
  const definition::TomlValue* role = section.arg("role");
  // A role that is missing or not a plain text skips both choices and ends in the failure below.
  if (role != nullptr && role->is_string()) {
    if (role->as_string() == "side") return pumpkin_stem_side(layout);
    if (role->as_string() == "stem") return pumpkin_stem_piece(layout);
  }
  return fail("no pumpkin stem role " + literal_text_shown(section, "role"));
}

}  // namespace kolvo::product
