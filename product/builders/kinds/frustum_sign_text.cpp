/*
 * Reads a sign's lines, font, height, field and images into a SignText, then lays the lines out
 * and measures them. Fitting works by laying the text out once at base height 1 and scaling from
 * its bounds, which holds because letter sizes and line steps all grow in proportion to the base
 * height. Lines are laid out level here, so a line's width is compared with the field's y extent
 * and the stack's height with its x extent. Placing and turning are left to the caller.
 */
#include "product/builders/kinds/frustum_sign_text.h"

#include <cmath>
#include <limits>
#include <utility>

#include "mark_base/art_transform.h"
#include "mark/engraving_font.h"
#include "mark/svg_art.h"
#include "mark/text_room.h"
#include "product/builders/elements/prism_face.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"

namespace kolvo::product {
namespace {

using geometry::Rect;

bool starts_with_markup(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n\f\v");
  // Text of blanks alone finds no first character, and the npos test keeps it from being indexed.
  return first != std::string_view::npos && text[first] == '<';
}

}  // namespace

double sign_image_size(const Rect& field) {
  return std::fmin(0.9 * (field.max_x - field.min_x), 0.3 * (field.max_y - field.min_y));
}

Result<std::shared_ptr<const mark::Art>> sign_text_image(definition::EvalScope& scope, const definition::SpecTable& mark,
                                                         std::string_view key) {
  KOLVO_TRY(std::string text, definition::spec_text(scope, mark, key));
  // An unset image is a null pointer and not an error; the layout and fitting code test that
  // pointer to decide whether to keep room.
  if (text.empty()) return std::shared_ptr<const mark::Art>{};
  // Refused naming the parameter the maker typed it in.
  const auto named = [&](const Error& error) {
    return fail(mark::text_parameter_name(scope, mark.arg(key), std::string(key)) + ": " + error.message);
  };
  Result<std::shared_ptr<const mark::ArtPiece>> art =
      starts_with_markup(text) ? mark::parse_svg_art(text) : mark::read_svg_artwork(text);
  if (!art) return named(art.error());
  return std::shared_ptr<const mark::Art>(std::move(*art));
}

Result<SignText> read_sign_text(definition::EvalScope& scope, std::string_view part, const definition::SpecTable& mark) {
  const bool back = literal_flag(mark, "back");
  KOLVO_TRY(std::string text, definition::spec_text(scope, mark, "text"));
  KOLVO_TRY(std::string text2, definition::spec_text(scope, mark, "text2"));
  KOLVO_TRY(std::string back_text, definition::spec_text(scope, mark, "back_text"));
  KOLVO_TRY(std::string back_text2, definition::spec_text(scope, mark, "back_text2"));
  // One back line is enough to replace both front lines: with only back_text2 set, the back shows
  // that line and nothing of the front's text. It is settled before the strings are moved from,
  // and the key names below rely on it too.
  const bool own_back = back && (!back_text.empty() || !back_text2.empty());
  if (own_back) {
    text = std::move(back_text);
    text2 = std::move(back_text2);
  }
  SignText sign;
  // Taken from the argument the text really came from, so a note about a back line names the
  // back's parameter.
  const std::string key = mark::text_parameter_name(scope, mark.arg(own_back ? "back_text" : "text"), "the text");
  const std::string key2 =
      mark::text_parameter_name(scope, mark.arg(own_back ? "back_text2" : "text2"), "the second line");
  if (!text.empty()) sign.lines.push_back({std::move(text), 1.0, key});
  if (!text2.empty()) {
    KOLVO_TRY(double size2, definition::spec_table_require_number(scope, mark, "size2"));
    sign.lines.push_back({std::move(text2), size2, key2});
  }
  KOLVO_TRY(std::string font_name, definition::spec_text(scope, mark, "font"));
  KOLVO_TRY(sign.font, mark::lookup_engraving_font(font_name));
  KOLVO_TRY(sign.height, definition::spec_table_require_number(scope, mark, "height"));
  KOLVO_TRY(PrismFace face, frustum_face(scope, part));
  KOLVO_TRY(PrismField field, frustum_face_field(face));
  sign.field = Rect{field.x0, field.y0, field.x1, field.y1};
  KOLVO_TRY(sign.image_left, sign_text_image(scope, mark, "image_left"));
  KOLVO_TRY(sign.image_right, sign_text_image(scope, mark, "image_right"));
  return sign;
}

Result<SignText> frustum_decals(definition::EvalScope& scope, std::string_view part, const definition::SpecTable& mark) {
  return read_sign_text(scope, part, mark);
}

// With no height set and no lines to measure, this gives the largest double, so check for lines
// before using it as a size.
Result<double> sign_text_height(const SignText& sign) {
  if (sign.height > 0) return sign.height;
  return frustum_text_fit_scale(sign);
}

Result<Rect> path_set_bounds(const mark_base::ArtRecord& paths) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The limits start inside out so that the first real point sets all four.
  double min_x = kInf, min_y = kInf, max_x = -kInf, max_y = -kInf;
  bool any = false;
  for (const geometry::Path& path : paths.paths) {
    for (const geometry::Point& p : path.vertices) {
      // A point with one NaN coordinate is dropped whole, so its good half can't stretch the box.
      if (std::isnan(p.x) || std::isnan(p.y)) continue;
      any = true;
      min_x = std::fmin(min_x, p.x);
      max_x = std::fmax(max_x, p.x);
      min_y = std::fmin(min_y, p.y);
      max_y = std::fmax(max_y, p.y);
    }
  }
  // Without this, a set of no points would give a rectangle with infinite, reversed sides.
  if (!any) return Rect{0, 0, 0, 0};
  auto rect = Rect::create(min_x, min_y, max_x, max_y);
  if (!rect) return fail(rect.error().to_error());
  return *rect;
}

Result<mark_base::ArtRecord> frustum_sign_lines(const SignText& sign, double x) {
  mark_base::ArtRecord laid;
  if (sign.font == nullptr) return laid;
  double y = 0.0;
  mark_base::TextWork work;  // the sign's lines together, bounded as one text
  for (const SignLine& line : sign.lines) {
    const double size = x * line.factor;
    KOLVO_TRY(std::vector<mark_base::GlyphGroup> strokes, mark_base::stroke_text_within(*sign.font, line.text, 0.0, y, size, work));
    mark_base::ArtRecord run = mark_base::flatten_glyph_paths(std::move(strokes));
    KOLVO_TRY(Rect box, path_set_bounds(run));
    // Each line is centred by its own drawn bounds, so lines of different length share the middle
    // x = 0. A line of blanks has a zero box and needs no shift.
    if (box.max_x - box.min_x > 0) {
      KOLVO_TRY(run, mark_base::transform_path_set(run, mark_base::Affine{1, 0, 0, 1, -(box.min_x + box.max_x) / 2, 0}));
    }
    laid = mark_base::append_path_set(laid, run);
    // The step uses this line's size, not the next one's. At x = 10 with factors 1 and 0.6, the
    // first line sits at y = 0 and the second at −(4 + 10) = −14 with size 6.
    y -= 0.4 * x + size;
  }
  return laid;
}

Result<double> frustum_text_fit_scale(const SignText& sign) {
  constexpr double kMax = std::numeric_limits<double>::max();
  KOLVO_TRY(mark_base::ArtRecord unit, frustum_sign_lines(sign, 1.0));
  KOLVO_TRY(Rect box, path_set_bounds(unit));
  const double dx = box.max_x - box.min_x;
  const double dy = box.max_y - box.min_y;
  const double along = sign.field.max_y - sign.field.min_y;
  const double across = sign.field.max_x - sign.field.min_x;
  // Same room as the a + 4 in add_sign_text, which shifts the text by it.
  const double room = sign_image_size(sign.field) + 4;
  const double room_left = sign.image_left ? room : 0.0;
  const double room_right = sign.image_right ? room : 0.0;
  // A zero extent would divide by zero; the largest double leaves the other direction to decide.
  // For a field 50 by 200 with one image the room is 49, so a unit text 10 wide and 1 high gives
  // sx = (180 − 49) / 10 = 13.1 and sy = 45, and the scale is 13.1.
  const double sx = dx > 0 ? (0.9 * along - room_left - room_right) / dx : kMax;
  const double sy = dy > 0 ? 0.9 * across / dy : kMax;
  const double scale = std::fmin(sx, sy);
  // On a short field the images can take more than the whole length: at 20 long and wide enough
  // for images of 6, two rooms of 10 leave 18 − 20 = −2. The negative scale becomes 0 and so can't
  // mirror the text.
  return scale > 0 ? scale : 0.0;
}

}  // namespace kolvo::product
