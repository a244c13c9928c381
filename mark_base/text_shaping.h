// A line of text laid out as a reader reads it: split into runs of one
// direction by the Unicode bidirectional algorithm (ICU's ubidi) and of one
// script, each run shaped by HarfBuzz in one outline font, so Hebrew reads
// right to left, Arabic letters take their joined forms and a combining mark
// sits on its letter. Every outline text (signs, plates, text decals, the
// guides' fallback font) goes through here; the line fonts draw plain Latin
// only and need none of it.
//
// Units are the font's own (units_per_em to the em), x to the right, y up.
// Clusters are byte offsets into the line given, so a glyph names the letters
// it draws. Glyph 0 stands for a letter the font lacks: callers leave its place
// empty and never draw the font's missing-glyph box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct hb_font_t;

namespace kolvo::mark_base {

// A HarfBuzz font over borrowed bytes, read-only once made, so one face
// shapes on any number of threads at once.
class ShapingFace {
 public:
  // Null when HarfBuzz finds no glyph in the bytes (not a TrueType or
  // OpenType font). `owner` keeps the bytes alive as long as the face (null
  // for bytes that live as long as the program).
  static std::shared_ptr<const ShapingFace> create(std::string_view bytes, std::shared_ptr<const void> owner = nullptr);
  ~ShapingFace();
  ShapingFace(const ShapingFace&) = delete;
  ShapingFace& operator=(const ShapingFace&) = delete;

  unsigned units_per_em() const { return units_per_em_; }
  // The font's own glyph for the character, 0 when it has none.
  std::uint32_t glyph_of(char32_t code_point) const;
  // Font units.
  double advance_of(std::uint32_t glyph) const;
  hb_font_t* font() const { return font_; }
  std::string_view bytes() const { return bytes_; }

 private:
  ShapingFace(std::string_view bytes, std::shared_ptr<const void> owner, hb_font_t* font, unsigned units_per_em);

  std::string_view bytes_;
  std::shared_ptr<const void> owner_;
  hb_font_t* font_;
  unsigned units_per_em_;
};

// A stretch of a line read in one direction, byte offsets [begin, end).
struct DirectionRun {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool right_to_left = false;
};

// The line's runs in the order they stand on the page, left to right. The
// paragraph reads left to right unless its first strong letter is a
// right-to-left one. An empty line has no runs; text that is not UTF-8 reads
// with U+FFFD in place of each bad sequence.
std::vector<DirectionRun> visual_runs(std::string_view line);

struct ShapedGlyph {
  std::uint32_t glyph = 0;   // 0: a letter the font lacks
  std::size_t cluster = 0;   // byte offset of the first letter it draws
  double x_advance = 0.0;    // font units
  double x_offset = 0.0;
  double y_offset = 0.0;
};

// The line's glyphs left to right as they are drawn.
std::vector<ShapedGlyph> shape_line(const ShapingFace& face, std::string_view line);

// One run of `line` ([begin, end), one direction) shaped with the rest of the
// line as its context, glyphs left to right.
std::vector<ShapedGlyph> shape_run(const ShapingFace& face, std::string_view line, const DirectionRun& run);

// The summed advances, font units.
double shaped_width(const std::vector<ShapedGlyph>& glyphs);

}  // namespace kolvo::mark_base
