// The nine built-in single-stroke line fonts and text laid out in them as open
// polylines a laser or V-bit follows once.
//
// Font units have y up, the baseline at 0 and x = 0 at the glyph's origin (its
// left bearing included); height h scales by h / cap_height, so h is the
// capital height in millimetres, y up. Text is walked as UTF-16 code units; a
// unit without a glyph draws as the font's first glyph (the space).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/path.h"
#include "geometry/point.h"
#include "mark_base/art_record.h"

namespace kolvo::mark_base {

// Polylines in font units.
using GlyphStrokes = std::vector<std::vector<geometry::Point>>;

// One glyph: its strokes as the font data gives them and, made from them once
// when the glyph is built, the chains it is drawn as (chain_strokes), so
// drawing a letter copies nothing of the font. Built only through the
// constructor, the two cannot disagree: a glyph whose strokes hold a point
// always draws.
class LineGlyph {
 public:
  LineGlyph() = default;
  LineGlyph(GlyphStrokes strokes, double advance);

  const GlyphStrokes& strokes() const { return strokes_; }  // as given
  const GlyphStrokes& chains() const { return chains_; }    // what a drawn letter follows
  double advance() const { return advance_; }               // to the next origin, font units

 private:
  GlyphStrokes strokes_;
  GlyphStrokes chains_;
  double advance_ = 0.0;
};

struct LineFont {
  std::string name;               // "Hershey-Sans"
  std::vector<LineGlyph> glyphs;  // glyph i draws code first_code + i
  double cap_height = 662.0;      // font units that one text height spans
  std::uint32_t first_code = 32;

  // Its own, else the first glyph; null only in a font without glyphs.
  const LineGlyph* glyph_for(std::uint32_t unit) const;
  // A glyph of its own.
  bool draws(char32_t code_point) const;
};

// The characters of `text` (UTF-8) `draws` refuses, each once, in order of
// first appearance; never white space, which lays out as the space.
std::u32string letters_without_glyph(const LineFont& font, std::string_view text);

// A line per glyph, "advance|x,y x,y|x,y ...". Lenient by design: an advance
// that does not read is 0, empty strokes and unreadable points are dropped.
LineFont parse_line_font(std::string name, double cap_height, std::string_view data);

// In fixed order: Hershey-Sans, -Serif, -Script, -Gothic, -Sans-Bold, -Italic,
// -Serif-Bold, -Script-Bold, -Gothic-German. Parsed once on first use (safe
// under concurrent first calls), then read-only from any thread.
const std::vector<LineFont>& line_fonts();

// "Hershey-Sans", the first of line_fonts().
const LineFont& line_font();

// The stroke paths of one drawn character.
using GlyphGroup = std::vector<geometry::Path>;

// One line, no breaks; (x, y) is the left end of the cap line: capitals span
// y - height to y. Each glyph's strokes are chained into as few polylines as
// possible; a glyph without strokes (the space, and every character drawn as
// one) advances the pen but adds no group.
std::vector<GlyphGroup> stroke_text(const LineFont& font, std::string_view text, double x, double y,
                                    double height);

// The points one user text's strokes or outlines may come to after flattening
// (a stroke of no length counted too), so a long text or heavy font stops here
// whatever its count of characters.
inline constexpr std::size_t kTextMaxPoints = 500'000;
inline constexpr std::string_view kTextCancelledText = "drawing the text was cancelled";

// The points one text has drawn so far, taken as the work is done.
class TextWork {
 public:
  explicit TextWork(std::size_t max_points = kTextMaxPoints) : max_(max_points) {}
  // Fails with
  // "the text draws more than {max} points, the most one text may draw; shorten it"
  // once the points taken pass the most, or with kTextCancelledText when the
  // current token is cancelled.
  Status take(std::size_t points);
  std::size_t taken() const { return taken_; }

 private:
  std::size_t max_;
  std::size_t taken_ = 0;
};

// Fails as soon as the glyphs drawn so far pass `work`.
Result<std::vector<GlyphGroup>> stroke_text_within(const LineFont& font, std::string_view text, double x, double y,
                                                   double height, TextWork& work);

// stroke_text's paths as one flat list, glyph after glyph.
std::vector<geometry::Path> stroke_text_paths(const LineFont& font, std::string_view text, double x, double y,
                                              double height);

// Chained end to end where strokes meet exactly, in font units; empty strokes
// are dropped. A LineGlyph holds its own, made by this once.
GlyphStrokes chain_strokes(const GlyphStrokes& strokes);

// All groups' paths in order, each path's token the number of its group
// (saturating at 2^31 - 1); polygons and areas empty.
ArtRecord flatten_glyph_paths(const std::vector<GlyphGroup>& groups);
// The same, the paths moved out of `groups` rather than copied.
ArtRecord flatten_glyph_paths(std::vector<GlyphGroup>&& groups);

// Millimetres: the sum over UTF-16 units of advance x scale x height /
// cap_height, term by term in that order, so every caller gets the same last bit.
double line_text_width(const LineFont& font, std::string_view text, double height, double scale = 1.0);
// The sum carried on from `width`, to the last bit what line_text_width gives
// the whole line.
double line_text_width_after(double width, const LineFont& font, std::string_view text, double height,
                             double scale = 1.0);

// Round a two-digit number in the default font: 1/2 sqrt((w + 0.51 h)^2 + h^2),
// w the width of "88".
double number_label_radius(double height);

}  // namespace kolvo::mark_base
