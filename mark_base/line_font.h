// The nine built-in single-stroke line fonts and the layout of a text run into
// stroke paths: engraved order and serial numbers, labels and plate texts are
// cut as open polylines a laser or V-bit follows once.
//
// Conventions: font units have y up, the baseline at 0 and x = 0 at the glyph's
// origin (its left bearing included); a text laid out at height h is scaled by
// h / cap_height, so h is the capital height in millimetres. Output of
// stroke_text is in millimetres, y up. Text is walked as UTF-16 code units; a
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

struct LineGlyph {
  std::vector<std::vector<geometry::Point>> strokes;  // font units
  double advance = 0.0;                               // font units to the next origin
};

struct LineFont {
  std::string name;               // "Hershey-Sans"
  std::vector<LineGlyph> glyphs;  // glyph i draws code first_code + i
  double cap_height = 662.0;      // font units that one text height spans
  std::uint32_t first_code = 32;

  // The glyph a UTF-16 code unit draws: its own, else the first glyph; null
  // only in a font without glyphs.
  const LineGlyph* glyph_for(std::uint32_t unit) const;
  // Whether the font has a glyph of its own for the code point.
  bool draws(char32_t code_point) const;
};

// The characters of `text` (UTF-8) that `draws` refuses, each once, in the
// order they first appear; white space, which lays out as the space, is never
// one of them. Empty when the font draws the whole text.
std::u32string letters_without_glyph(const LineFont& font, std::string_view text);

// Reads one glyph data text: a line per glyph, "advance|x,y x,y|x,y ...".
// Lenient by design: an advance that does not read is 0, empty strokes are
// dropped and unreadable points skipped. Never fails.
LineFont parse_line_font(std::string name, double cap_height, std::string_view data);

// The nine built-in fonts in their fixed order: Hershey-Sans, -Serif, -Script,
// -Gothic, -Sans-Bold, -Italic, -Serif-Bold, -Script-Bold, -Gothic-German.
// Parsed once per process on first use (safe under concurrent first calls);
// the fonts are never changed afterwards and may be read from any thread.
const std::vector<LineFont>& line_fonts();

// The default line font, "Hershey-Sans" (the first of line_fonts()).
const LineFont& line_font();

// The stroke paths of one drawn character.
using GlyphGroup = std::vector<geometry::Path>;

// Lays `text` (UTF-8) out on one line. (x, y) is the left end of the cap line:
// capitals span y - height to y. Each glyph's strokes are chained into as few
// polylines as possible; a glyph without strokes (the space, and every
// character drawn as one) advances the pen but adds no group. No line breaks.
std::vector<GlyphGroup> stroke_text(const LineFont& font, std::string_view text, double x, double y,
                                    double height);

// What drawing one text a user wrote may cost: the points its strokes or
// outlines come to after flattening, a stroke of no length counted like any,
// so a long text or a font of heavy glyphs stops at this bound, whatever its
// count of characters.
inline constexpr std::size_t kTextMaxPoints = 500'000;
inline constexpr std::string_view kTextCancelledText = "drawing the text was cancelled";

// The points one text has drawn so far, taken as the work is done.
class TextWork {
 public:
  explicit TextWork(std::size_t max_points = kTextMaxPoints) : max_(max_points) {}
  // Fails with "the text draws more than {max} points, the most one text may
  // draw; shorten it" once the points taken pass the most, or with
  // kTextCancelledText when the current token is cancelled.
  Status take(std::size_t points);
  std::size_t taken() const { return taken_; }

 private:
  std::size_t max_;
  std::size_t taken_ = 0;
};

// stroke_text within `work`: fails as soon as the glyphs drawn so far pass it.
Result<std::vector<GlyphGroup>> stroke_text_within(const LineFont& font, std::string_view text, double x, double y,
                                                   double height, TextWork& work);

// stroke_text's paths as one flat list, glyph after glyph, each glyph's paths
// in order; an empty text gives an empty list.
std::vector<geometry::Path> stroke_text_paths(const LineFont& font, std::string_view text, double x, double y,
                                              double height);

// The polylines one glyph draws, chained end to end where strokes meet
// (exact coordinate equality), in font units.
std::vector<std::vector<geometry::Point>> chain_strokes(const std::vector<std::vector<geometry::Point>>& strokes);

// All groups' paths in order, each path's token the number of its group
// (saturating at 2^31 - 1); polygons and areas empty.
ArtRecord flatten_glyph_paths(const std::vector<GlyphGroup>& groups);

// The advance width in millimetres of `text` at `height` (times `scale`) in
// `font`: the sum over its UTF-16 units of advance x scale x height / cap_height,
// term by term in that order so that every caller gets the same last bit.
double line_text_width(const LineFont& font, std::string_view text, double height, double scale = 1.0);
// The same sum carried on from `width`: the width of a line `width` wide with
// `text` put after it, to the last bit what line_text_width gives the whole.
double line_text_width_after(double width, const LineFont& font, std::string_view text, double height,
                             double scale = 1.0);

// The radius of a circle round a two-digit number of text height `height` in
// the default font: 1/2 sqrt((w + 0.51 h)^2 + h^2), w the width of "88".
double number_label_radius(double height);

}  // namespace kolvo::mark_base
