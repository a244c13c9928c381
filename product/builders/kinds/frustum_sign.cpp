/*
 * Puts a sign's images and text, or a grille, on a frustum wall, inside the field that the prism
 * face helpers give. The text path reads the mark, places the images at the ends, picks a letter
 * height, lays the lines out level around the origin and only then turns them to run along the
 * wall. The image size and the 4 mm beside it are also used by frustum_text_fit_scale, so both
 * places must agree or fitted text would run into an image.
 */
#include "product/builders/kinds/frustum_sign.h"

#include <utility>

#include "mark_base/art_transform.h"
#include "mark/logo_art.h"
#include "mark/part_art.h"
#include "mark/text_room.h"
#include "product/builders/elements/prism_face.h"
#include "product/builders/kinds/face_vent.h"
#include "product/builders/kinds/frustum_sign_text.h"
#include "product/builders/patterns/tile_pattern.h"
#include "definition/expr/definition_values.h"

namespace kolvo::product {

using part::PartGeometry;

Result<PartGeometry> add_sign_text(PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                   const definition::SpecTable& section) {
  KOLVO_TRY(SignText sign, read_sign_text(scope, part_name, section));
  const geometry::Rect& f = sign.field;
  const double cx = (f.min_x + f.max_x) / 2;
  const double cy = (f.min_y + f.max_y) / 2;
  const double along = f.max_y - f.min_y;
  const double a = sign_image_size(f);
  const mark::ArtPlacement placement{0, "image"};
  // The image's outer edge lies 5% of the field's length in from its end. In a field 50 by 200, a
  // = 45 and the centre is 100 − 90 + 22.5 = 32.5, so it covers y 10 to 55; the right image
  // mirrors this at 145 to 190.
  if (sign.image_left) {
    KOLVO_TRY(part, mark::place_art(std::move(part), sign.image_left, cx, cy - 0.45 * along + a / 2, a, a, placement));
  }
  if (sign.image_right) {
    KOLVO_TRY(part, mark::place_art(std::move(part), sign.image_right, cx, cy + 0.45 * along - a / 2, a, a, placement));
  }
  // Comes after the images, so a sign with images alone is complete here.
  if (sign.lines.empty()) return part;
  double scale = sign.height;
  // Written as a negation so that a NaN height is fitted as well.
  if (!(scale > 0)) {
    KOLVO_TRY(scale, frustum_text_fit_scale(sign));
    // Fitted to the face, a long line comes out as small as its length asks.
    const double least = mark::least_letter_height(scope);
    for (const SignLine& line : sign.lines) {
      if (scale * line.factor < least) {
        part.text_notes.push_back(mark::text_below_cut_height(line.key, line.text, scale * line.factor, least,
                                                              "shorten it, or lengthen the sign"));
      }
    }
  }
  KOLVO_TRY(mark_base::ArtRecord text, frustum_sign_lines(sign, scale));
  KOLVO_TRY(geometry::Rect box, path_set_bounds(text));
  const double bx = (box.min_x + box.max_x) / 2;
  const double by = (box.min_y + box.max_y) / 2;
  // Half of what the left image takes less what the right one takes.
  const double shift = ((sign.image_left ? a + 4 : 0.0) - (sign.image_right ? a + 4 : 0.0)) / 2;
  // Centres the text's box on the origin, offset by the shift. This must precede the quarter turn,
  // which takes x to the wall's length and would otherwise swing the text off centre.
  KOLVO_TRY(text, mark_base::transform_path_set(text, mark_base::Affine{1, 0, 0, 1, shift - bx, -by}));
  // A quarter turn counter-clockwise: the lines run along the wall from y0.
  KOLVO_TRY(text, mark_base::transform_path_set(text, mark_base::Affine{0, -1, 1, 0, cx, cy}));
  return mark::add_part_art(text, std::move(part), "text", "");
}

Result<PartGeometry> add_sign_vent(PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                   const definition::SpecTable& section, const mark_base::Settings& settings) {
  KOLVO_TRY(PrismFace face, frustum_face(scope, part_name));
  KOLVO_TRY(PrismField field, frustum_face_field(face));
  const definition::TomlValue* pattern_value = section.arg("pattern");
  if (pattern_value == nullptr) return fail("sign_vent has no pattern");
  KOLVO_TRY(definition::ExprValue pattern, definition::eval_toml_value(scope, *pattern_value));
  if (!pattern.is_text()) return fail("pattern is a word");
  KOLVO_TRY(double tool, scope.number("tool"));
  FaceVentRequest request;
  // The request only borrows the section and settings, which outlive it because it is used up
  // within this call.
  request.mark = &section;
  request.settings = &settings;
  request.pattern = tile_pattern_from_name(pattern.as_text());
  // The corner radius grows with the tool: 0.2 gives 0.05 + 0.1 = 0.15, and so holes at least 0.6
  // across.
  return cut_face_vent(scope, std::move(part), geometry::Rect{field.x0, field.y0, field.x1, field.y1},
                       0.05 + 0.5 * tool, request);
}

}  // namespace kolvo::product
