/*
 * Engraves two lines of lettering across the ends of a box bottom. Strips are first laid out
 * inside the walls; the maker's credit goes into the first and the order and serial lines into the
 * second, turned the opposite way. Each line is scaled to its strip, centred on the origin, then
 * rotated and moved into place. Lack of room or blank text leaves the part as it was, while
 * failures in geometry or text are returned.
 */
#include "product/builders/elements/strip_lettering.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "geometry/point.h"
#include "mark_base/art_transform.h"
#include "mark_base/line_font.h"
#include "mark_base/maker_identity.h"
#include "mark/part_art.h"
#include "product/builders/elements/maker_lines.h"

namespace kolvo::product {

using geometry::Rect;
using part::PartGeometry;

namespace {

// The line font's line height over its capital height (882 / 662 units).
constexpr double kLineHeight = 1.3323262839879155;
constexpr double kCapShare = 0.6676737160120846;  // descender room below the baseline, per unit size

Result<Rect> checked_rect(double x0, double y0, double x1, double y1) {
  auto rect = Rect::create(x0, y0, x1, y1);
  if (!rect) return fail(rect.error().message);  // the rectangle's own sentence
  return *rect;
}

}  // namespace

// Coordinates start at the inner corner, with the wall thickness already taken off. A 200 by 100
// box with t 3 and border 10 has a 194 by 94 interior, giving strips at x 0 to 14 and 180 to 194,
// both y 10 to 84. No strips is a normal result, not an error.
Result<std::optional<std::array<Rect, 2>>> bottom_end_strips(const BoxVentParams& p) {
  const double inner_length = p.length - 2 * p.t;
  const double inner_width = p.width - 2 * p.t;
  const double b = p.border;
  if (!(inner_length - b > b && inner_width - b > b)) return std::nullopt;
  const double d = std::fmax(b, 14.0);
  KOLVO_TRY(Rect first, checked_rect(0, b, d, inner_width - b));
  KOLVO_TRY(Rect second, checked_rect(inner_length - d, b, inner_length, inner_width - b));
  return std::optional(std::array<Rect, 2>{first, second});
}

Result<PartGeometry> engrave_strip_line(PartGeometry part, const Rect& strip, std::string_view text, double turn) {
  if (unicode::trim_white_space(text).empty()) return part;
  const mark_base::LineFont& font = mark_base::line_font();
  // Measured at size 1, so the width at any size is a plain multiple of it.
  const double unit_width = std::fmax(0.0, mark_base::line_text_width(font, text, 1.0));
  const double dx = strip.max_x - strip.min_x, dy = strip.max_y - strip.min_y;
  const double size = std::fmin(std::fmin(0.9 * dx / kLineHeight, 0.9 * dy / unit_width), 4.0);
  if (!(size >= 1)) return part;
  // The line centred on the origin: its box runs half a line height above and
  // below y = 0.
  const double start_x = -0.5 * (unit_width * size);
  // Equals half the line height times the size, about 2.0 at size 3.
  const double top = size - 0.5 * kCapShare * size;
  mark_base::TextWork work;
  KOLVO_TRY(std::vector<mark_base::GlyphGroup> strokes, mark_base::stroke_text_within(font, text, start_x, top, size, work));
  const mark_base::ArtRecord line = mark_base::append_path_set(mark_base::ArtRecord{}, mark_base::flatten_glyph_paths(std::move(strokes)));
  const double cx = geometry::midpoint(strip.min_x, strip.max_x), cy = geometry::midpoint(strip.min_y, strip.max_y);
  // A turn of 1 makes the line read towards +y and −1 towards −y. Other values would also scale
  // the text, so `turn` must be one of these two.
  KOLVO_TRY(mark_base::ArtRecord placed, mark_base::transform_path_set(line, mark_base::Affine{0.0, -turn, turn, 0.0, cx, cy}));
  return mark::add_part_art(std::move(placed), std::move(part), "footer", "");
}

Result<PartGeometry> bottom_strip_lettering(PartGeometry part, const BoxVentParams& params,
                                            const mark_base::Settings& settings) {
  KOLVO_TRY(auto strips, bottom_end_strips(params));
  if (!strips) return part;
  const mark_base::MakerIdentity maker = mark_base::maker_identity(settings);
  const std::string credit = maker.name + " - " + maker.web_address;
  // Stays empty when there are no order or serial lines; the blank test in engrave_strip_line then
  // leaves the second strip bare.
  std::string numbers;
  for (const std::string& line : order_serial_lines(settings)) {
    if (!numbers.empty()) numbers += "   ";
    numbers += line;
  }
  // The opposite turns point the tops of both lines at their own end of the box and their feet at
  // its middle.
  KOLVO_TRY(part, engrave_strip_line(std::move(part), (*strips)[0], credit, 1.0));
  return engrave_strip_line(std::move(part), (*strips)[1], numbers, -1.0);
}

}  // namespace kolvo::product
