// A guide text as the pieces that print it: runs of letters the Charter face
// has, in WinAnsiEncoding bytes, and runs of the rest shaped in the face's
// DejaVu fallback (right-to-left runs in reading order, Arabic joined), so a
// maker's name, a stock or a note prints in any script the fallback has.
// Measuring and drawing both go through here, so what is measured is what is
// drawn. Widths are in thousandths of the font size.
//
// A letter neither font has (CJK, most emoji) is left out of the page, never
// drawn as a box and never a failure: where it was typed, the design's
// warnings name it (mark_base::letters_guides_cannot_print).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "guide/pdf/font.h"

namespace kolvo::guide {

struct FallbackGlyph {
  std::uint16_t id = 0;  // the fallback font's glyph, written as its CID
  // The letters it prints (UTF-8), empty for a glyph sharing them with the
  // one before; in a right-to-left run in the order they stand (a lam-alef
  // ligature's alef first), as readers reverse such runs letter by letter.
  std::string text;
  double advance = 0.0;  // as shaped
  double x_offset = 0.0;
  double y_offset = 0.0;
  double width = 0.0;  // the font's own advance, the document's /W entry
};

struct TextPiece {
  bool fallback = false;
  std::string bytes;                  // WinAnsi bytes, for the Charter face
  std::vector<FallbackGlyph> glyphs;  // left to right, for the fallback
  double width = 0.0;
};

// Left to right as the text stands on the page. White space the Charter face
// lacks (a tab, a line break, an em space) prints as its space; invisible
// format characters (joiners, direction marks) print nothing.
std::vector<TextPiece> text_pieces(const GuideFont& font, std::string_view text);

double guide_text_width(const GuideFont& font, std::string_view text);

}  // namespace kolvo::guide
