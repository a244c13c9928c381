#include "mark_base/arc_text.h"

#include <cmath>
#include <string>

#include "base/unicode.h"
#include "mark_base/art_transform.h"
#include "mark_base/line_font.h"

namespace kolvo::mark_base {

ArtRecord engrave_arc_line(std::string_view text, double height, double cx, double cy, double radius,
                           bool on_bottom) {
  constexpr double kPi = 3.141592653589793;
  const LineFont& font = line_font();
  const double total = line_text_width(font, text, height);
  // Angles in radians, anticlockwise from +x. The top reads clockwise (angles
  // fall), the bottom anticlockwise (angles rise).
  const double sign = on_bottom ? 1.0 : -1.0;
  const double base = on_bottom ? 3.0 * kPi / 2.0 : kPi / 2.0;

  ArtRecord result;
  double along = 0.0;  // arc length already used, mm
  for (char32_t cp : unicode::decode_utf8(text)) {
    std::string character;
    unicode::append_utf8(character, cp);
    const double w = line_text_width(font, character, height);
    const double theta = base + sign * (along + w / 2.0 - total / 2.0) / radius;
    // Laid out with its advance centred on x = 0 and its baseline on y = 0.
    ArtRecord glyph = flatten_glyph_paths(stroke_text(font, character, -w / 2.0, height, height));
    const double turn = theta - base;
    const Affine place{std::cos(turn), -std::sin(turn), std::sin(turn), std::cos(turn),
                       cx + radius * std::cos(theta), cy + radius * std::sin(theta)};
    // Glyph strokes carry no polygons, so the transform cannot fail.
    auto placed = transform_path_set(glyph, place);
    if (placed) result = append_path_set(result, *placed);
    along += w;
  }
  return result;
}

}  // namespace kolvo::mark_base
