/*
 * Lets a callback draw on the back as if it were a front: draw_on_back builds a mirrored blank,
 * hands it to the callback, then mirrors the result into the part's back record. Outline, holes
 * and old engraving share one axis, taken from the original outline.
 */
#include "product/builders/elements/back_face.h"

#include <utility>

#include "mark/back_face.h"
#include "product/builders/patterns/pattern_numbers.h"
#include "part/contour_builder.h"

namespace kolvo::product {

using part::PartGeometry;
using part::add_polygons;

namespace {

// Mirroring about the middle keeps the x range: with an outline from 10 to 110 the axis is 60, and
// a hole centred at 30 moves to 90.
double middle_x(const PartGeometry& part) {
  const geometry::Rect& box = part.outline.bounds();
  return midpoint(box.min_x, box.max_x);
}

}  // namespace

Result<PartGeometry> mirror_named_outline(const PartGeometry& part) {
  KOLVO_TRY(geometry::Polygon outline, mark::mirror_polygon_about_x(part.outline, middle_x(part)));
  PartGeometry mirrored(part.name, std::move(outline), part.thickness);
  mirrored.press = part.press;
  return mirrored;
}

Result<PartGeometry> back_face_blank(const PartGeometry& part) {
  const double axis = middle_x(part);
  KOLVO_TRY(PartGeometry blank, mirror_named_outline(part));
  for (const geometry::Polygon& hole : part.holes) {
    KOLVO_TRY(geometry::Polygon mirrored, mark::mirror_polygon_about_x(hole, axis));
    blank = add_polygons(std::move(blank), {std::move(mirrored)}, "", 0, 0);
  }
  if (part.back) {
    KOLVO_TRY(blank, mark::mirror_x(*part.back, std::move(blank), axis));
  }
  return blank;
}

Result<PartGeometry> draw_on_back(PartGeometry part, const BackFaceDrawing& draw) {
  KOLVO_TRY(PartGeometry blank, back_face_blank(part));
  KOLVO_TRY(blank, draw(std::move(blank)));
  return mark::mirror_part_for_back_face(std::move(part), blank);
}

}  // namespace kolvo::product
