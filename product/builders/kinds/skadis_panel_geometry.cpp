/*
 * Turns a panel's layout into cut geometry: an outline with the seam bites taken out, then slots,
 * screw holes and the maker's mark. skadis_panel_part runs these steps in order on one
 * PartGeometry, passing it through each call, and the first failing step ends the build. The mark
 * comes last and goes straight onto the front, or through draw_on_back onto the other face.
 */
#include "product/builders/kinds/skadis_panel_geometry.h"

#include <limits>
#include <string>
#include <utility>

#include "geometry/boolean_ops.h"
#include "mark/part_art.h"
#include "mark/shapes.h"
#include "product/builders/elements/back_face.h"
#include "product/builders/kinds/skadis_maker_mark.h"
#include "product/builders/kinds/skadis_panel_layout.h"
#include "part/contour_builder.h"
#include "part/polygon_moves.h"

namespace kolvo::product {

using part::Obround;
using part::PartGeometry;
using part::add_polygons;
using part::check_obround;
using part::horizontal_obround;
using part::rotated_quarter_polygon;
using part::translated_polygon;

namespace {

// Turns a geometry library result into the project's own Result, so KOLVO_TRY can be used on it.
template <typename T>
Result<T> lifted(geometry::GeometryResult<T> made) {
  if (!made) return fail(made.error().to_error());
  return std::move(made).value();
}

Result<geometry::Polygon> panel_outline(const SkadisPanelLayout& layout) {
  const double w = layout.lattice.width;
  const double h = layout.lattice.height;
  // A radius of 0 or below gives square corners.
  Result<geometry::Polygon> blank = layout.corner_r > 0 ? mark::rounded_rect(0, 0, w, h, layout.corner_r)
                                                        : lifted(geometry::Polygon::rect(0, 0, w, h));
  KOLVO_TRY(geometry::Polygon outline, std::move(blank));
  if (layout.seam_holes.empty()) return outline;
  KOLVO_TRY(std::vector<geometry::Polygon> circles, seam_half_hole_circles(layout.seam_holes));
  // The circles are centred half a gap outside the side edges, so each takes out less than a
  // half-disc: with a 2 mm gap the centre is 1 mm out and the bite 1.5 mm deep.
  KOLVO_TRY(geometry::PolygonSet cut, lifted(geometry::polygon_difference(geometry::PolygonSet({std::move(outline)}),
                                                                          circles)));
  // A part has exactly one outline, so a cut that leaves several pieces, or nothing at all, is
  // refused.
  if (cut.polygons().size() != 1) return fail("the seam screws' half-holes split the panel's outline");
  return cut.polygons().front().clone();
}

// The middle of [a, b] without overflowing near the largest doubles.
double middle(double a, double b) {
  constexpr double kHalfMax = std::numeric_limits<double>::max() / 2;
  // Halving first is kept for huge values only, because halving the tiniest doubles can lose their
  // last bit.
  if (std::fabs(a) > kHalfMax || std::fabs(b) > kHalfMax) return a / 2 + b / 2;
  return (a + b) / 2;
}

}  // namespace

Result<std::vector<geometry::Polygon>> skadis_slot_shapes(const std::vector<geometry::Point>& centres) {
  std::vector<geometry::Polygon> slots;
  slots.reserve(centres.size());
  if (centres.empty()) return slots;
  // One slot is made at the origin, lying, and turned upright once; the loop then only moves
  // copies, so all slots share the same shape.
  KOLVO_TRY(Obround lying, check_obround(0, 0, skadis::kSlotH, skadis::kSlotW));
  KOLVO_TRY(geometry::Polygon flat, horizontal_obround(lying));
  KOLVO_TRY(geometry::Polygon upright, rotated_quarter_polygon(flat));
  for (const geometry::Point& c : centres) {
    KOLVO_TRY(geometry::Polygon slot, translated_polygon(upright, c.x, c.y));
    slots.push_back(std::move(slot));
  }
  return slots;
}

Result<std::vector<geometry::Polygon>> seam_half_hole_circles(const std::vector<geometry::Point>& points) {
  std::vector<geometry::Polygon> circles;
  circles.reserve(points.size());
  for (const geometry::Point& p : points) {
    // The radius is fixed and does not follow the layout's screw_d.
    auto circle = geometry::Polygon::circle(p.x, p.y, 2.5);
    if (!circle) return fail(circle.error().to_error());
    circles.push_back(std::move(circle).value());
  }
  return circles;
}

bool skadis_mark_on_back(const mark_base::Settings& settings) {
  // Both settings must be given, as the defaults, one side and the front, keep the mark on the
  // front.
  return settings.text_or_number("SHEET_SIDES", "one") == "two" && settings.text_or_number("MARK_FACE", "front") == "back";
}

Result<PartGeometry> skadis_panel_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(SkadisPanelLayout layout, skadis_panel_layout(scope, part));
  KOLVO_TRY(double thickness, scope.number("t"));
  KOLVO_TRY(geometry::Polygon outline, panel_outline(layout));
  PartGeometry panel{std::string(part), std::move(outline), thickness};
  KOLVO_TRY(std::vector<geometry::Polygon> slots, skadis_slot_shapes(layout.lattice.slots));
  panel = add_polygons(std::move(panel), std::move(slots), "", 0, 2);
  std::vector<geometry::Polygon> screws;
  // Empty for the mounts none and spacers; then no "fastener" group is added. The seam half-holes
  // are already part of the outline.
  for (const geometry::Point& p : skadis_mount_points(layout)) {
    KOLVO_TRY(geometry::Polygon hole, lifted(geometry::Polygon::circle(p.x, p.y, layout.screw_d / 2)));
    screws.push_back(std::move(hole));
  }
  if (!screws.empty()) panel = add_polygons(std::move(panel), std::move(screws), "fastener", 0, 2);
  if (!skadis_mark_on_back(settings)) {
    KOLVO_TRY(mark_base::ArtRecord art, skadis_maker_mark(layout, settings));
    if (art.empty()) return panel;
    return mark::add_part_art(art, std::move(panel), "maker", "qr");
  }
  // This refers into panel, so the mirror line has to be worked out before panel is moved from
  // below.
  const geometry::Rect& bounds = panel.outline.bounds();
  KOLVO_TRY(mark_base::ArtRecord art, skadis_maker_mark_back(layout, settings, middle(bounds.min_x, bounds.max_x)));
  if (art.empty()) return panel;
  return draw_on_back(std::move(panel), [&art](PartGeometry blank) {
    return mark::add_part_art(art, std::move(blank), "maker", "qr");
  });
}

}  // namespace kolvo::product
