// Filled text from TrueType or OpenType fonts, read by FreeType. A loaded font
// is a private copy of the file's bytes; its cap height is that of the capital
// H's outline, control points included. Every size here is a cap height; y up.
//
// Each call opens its own FreeType library over the stored bytes, so fonts and
// texts may be used from any thread. Fonts (8) and laid-out texts (256) are
// memoised process-wide; a text holds its font, so a font address in a text
// key cannot be reused while that entry lives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "mark/art_fit.h"
#include "mark_base/art_record.h"
#include "mark_base/line_font.h"
#include "mark_base/text_shaping.h"

namespace kolvo::mark {

inline constexpr char kNotAValidFont[] = "not a valid font";
inline constexpr char kFontStoppedParsing[] = "a loaded font stopped parsing";

class OutlineFont {
 public:
  OutlineFont(std::string bytes, double cap_height);

  const std::string& bytes() const { return *bytes_; }
  // Font units; always > 0.
  double cap_height() const { return cap_height_; }
  // Lays lines out in reading order with joined forms; null for a font
  // HarfBuzz cannot read though FreeType can, laid out a glyph a character.
  const mark_base::ShapingFace* shaping() const { return shaping_.get(); }

 private:
  std::shared_ptr<const std::string> bytes_;
  double cap_height_;
  std::shared_ptr<const mark_base::ShapingFace> shaping_;
};

// The characters of `text` (UTF-8) with no glyph, each once, in order of first
// appearance, never white space. Fails with kFontStoppedParsing when the bytes
// no longer open.
Result<std::u32string> outline_letters_without_glyph(const OutlineFont& font, std::string_view text);

// Filled text laid out at cap height 100 (first line's cap top at y = 100):
// every glyph polygon is an area, tokened by its glyph's number in the text.
class OutlineText final : public Art {
 public:
  OutlineText(mark_base::ArtRecord art, std::shared_ptr<const OutlineFont> font, geometry::Rect bounds)
      : art_(std::move(art)), font_(std::move(font)), bounds_(bounds) {}

  const mark_base::ArtRecord& geometry() const override { return art_; }
  geometry::Rect bounds() const override { return bounds_; }
  bool fits_curves() const override { return true; }
  const std::shared_ptr<const OutlineFont>& font() const { return font_; }

 private:
  mark_base::ArtRecord art_;
  std::shared_ptr<const OutlineFont> font_;
  geometry::Rect bounds_;
};

// "not a valid font" also when its H has no outline of positive height. The
// same bytes give the same font while they stay in the memo.
Result<std::shared_ptr<const OutlineFont>> load_outline_font(std::string_view bytes);

// The advance width of one line at cap height `size`, shaped (no kerning): a
// letter the font lacks keeps the missing glyph's advance as a gap.
Result<double> outline_line_width(const OutlineFont& font, std::string_view text, double size);

// One line with its cap top at y (baseline y - size), the pen starting at x:
// one polygon list per glyph that has any, left to right as the line reads on
// the part (right-to-left runs mirrored, Arabic joined), a letter the font
// lacks left as a gap and never drawn as the missing-glyph box; curves fitted with
// lines and arcs within `tolerance`. With `work`, each glyph's flattened points
// are charged to it first. The first fitting failure or refusal is the result.
Result<std::vector<std::vector<geometry::Polygon>>> outline_line_glyphs(const OutlineFont& font, std::string_view text,
                                                                        double x, double y, double size,
                                                                        double tolerance, mark_base::TextWork* work = nullptr);

// The whole text, split at line feeds, lines `line_spacing` cap heights apart
// (1.2 when not finite and > 0), aligned left (0), centred (1) or right (any
// other value), within one TextWork for the whole text. Memoised on (text,
// font identity, alignment, spacing used); a refusal is not.
Result<std::shared_ptr<const OutlineText>> outline_text(const std::shared_ptr<const OutlineFont>& font,
                                                        std::string_view text, double line_spacing,
                                                        std::uint8_t alignment);

// `time` is a memo_clock_now reading.
void release_outline_text_memo_unused_since(std::uint64_t time);
// Drops every layout of exactly this text, in any font, alignment or spacing.
void release_outline_text_memo_of(std::string_view text);
std::size_t outline_text_memo_bytes();

// For tests.
std::uint64_t outline_font_render_count();
std::uint64_t outline_text_render_count();

}  // namespace kolvo::mark
