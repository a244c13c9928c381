/*
 * Builds engraved board marks and sizes their text. Drawing and measuring share one line font and
 * one letter height, so a text shortened by the fitting function takes the width that the drawing
 * function adds to x. Widths are summed from glyph advances in font units and scaled to
 * millimetres at the end. Nothing is kept between calls; marks go into the caller's vector or a
 * returned one.
 */
#include "part/board_marks.h"

#include <array>
#include <utility>

#include "base/unicode.h"
#include "geometry/polygon.h"
#include "mark_base/line_font.h"
#include "part/part_geometry.h"

namespace kolvo::part {

namespace {

// Used both to draw strokes and to scale widths; a separate value in either place would make the
// returned x disagree with the drawn text.
constexpr double kTextHeight = 6.0;
constexpr double kTextCapLine = 8.0;
constexpr std::string_view kEngraveLayer = "engrave";
constexpr std::string_view kEngraveClasses = "engrave score";

double glyph_advance(const mark_base::LineFont& font, std::uint32_t unit) {
  // A unit for which the font gives no glyph adds no width.
  const mark_base::LineGlyph* glyph = font.glyph_for(unit);
  return glyph != nullptr ? glyph->advance() : 0.0;
}

// As the font walks the text: UTF-16 units, a unit outside its range by its
// first glyph.
double code_point_advance(const mark_base::LineFont& font, char32_t cp) {
  if (cp < 0x10000) return glyph_advance(font, static_cast<std::uint32_t>(cp));
  // Splits into a surrogate pair, each half measured as its own glyph: U+1F600 gives v = 0xF600,
  // so 0xD83D and 0xDE00.
  const std::uint32_t v = static_cast<std::uint32_t>(cp) - 0x10000;
  return glyph_advance(font, 0xD800 + (v >> 10)) + glyph_advance(font, 0xDC00 + (v & 0x3FF));
}

}  // namespace

std::string piece_label(std::uint64_t part_index, std::uint64_t copy_index, std::uint64_t copy_count) {
  // Indices count from 0, labels from 1: part 2, copy 0 of 3 gives "3-1", and with a single copy
  // "3".
  if (copy_count > 1) return std::to_string(part_index + 1) + "-" + std::to_string(copy_index + 1);
  return std::to_string(part_index + 1);
}

std::vector<document::BoardMark> datum_test_marks() {
  std::vector<document::BoardMark> marks;
  marks.push_back(document::BoardMark::create(
      document::close_path(path_from_points({{0, 0}, {10, 0}, {10, 10}, {0, 10}})), 1, "datum-bl", "datum", "datum"));
  marks.push_back(document::BoardMark::create(path_from_points({{0, 0}, {10, 10}}), 0, "datum-align-0", kEngraveLayer,
                                            kEngraveClasses));
  marks.push_back(document::BoardMark::create(path_from_points({{0, 10}, {10, 0}}), 0, "datum-align-1", kEngraveLayer,
                                            kEngraveClasses));
  constexpr std::array<double, 2> kBitDiameters = {3.175, 6.35};
  for (std::size_t i = 0; i < kBitDiameters.size(); ++i) {
    auto circle = geometry::Polygon::circle(5.0, 5.0, kBitDiameters[i] / 2.0);
    // The id takes the loop index, so the second circle keeps its "-1" even when the first is
    // skipped.
    if (!circle) continue;
    geometry::Path ring{circle->vertices(), circle->edge_arcs()};
    marks.push_back(document::BoardMark::create(document::close_path(ring), 1, "datum-align-bit-" + std::to_string(i),
                                              kEngraveLayer, kEngraveClasses));
  }
  return marks;
}

double item_text_marks(std::vector<document::BoardMark>& marks, std::string_view text, std::string_view id_stem,
                       double x) {
  std::vector<geometry::Path> strokes =
      mark_base::stroke_text_paths(mark_base::line_font(), text, x, kTextCapLine, kTextHeight);
  const std::string stem = std::string(id_stem) + "-";
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    marks.push_back(
        document::BoardMark::create(std::move(strokes[i]), 0, stem + std::to_string(i), kEngraveLayer, kEngraveClasses));
  }
  // Measured from the advances, not the strokes, so spaces count too.
  return x + stroke_text_width(text);
}

double stroke_text_width(std::string_view text) {
  const mark_base::LineFont& font = mark_base::line_font();
  double advances = 0.0;
  for (char32_t cp : unicode::decode_utf8(text)) advances += code_point_advance(font, cp);
  return advances * (kTextHeight / font.cap_height);
}

std::string fitted_stroke_text(std::string_view text, double room) {
  if (stroke_text_width(text) <= room) return std::string(text);
  constexpr std::string_view kDots = "...";
  const mark_base::LineFont& font = mark_base::line_font();
  const double scale = kTextHeight / font.cap_height;
  // The dots are paid for first, so whatever is kept leaves room for them.
  double used = stroke_text_width(kDots);
  // Written negated so that a NaN room also gives an empty text.
  if (!(used <= room)) return {};
  std::string kept;
  for (char32_t cp : unicode::decode_utf8(text)) {
    const double advance = code_point_advance(font, cp) * scale;
    // Stops at the first character too wide, even if a narrower one follows. With dots 6 wide,
    // characters 5 and room 20, two are kept (16), as a third would make 21.
    if (used + advance > room) break;
    unicode::append_utf8(kept, cp);
    used += advance;
  }
  while (!kept.empty() && kept.back() == ' ') kept.pop_back();
  return kept + std::string(kDots);
}

}  // namespace kolvo::part
