// Converts Hershey vector fonts in James Hurt's .jhf format into the glyph data
// text of the line fonts ("advance|x,y x,y|x,y ...", one line per glyph from the
// space to the tilde). Used by the hershey_convert tool that regenerates
// mark_base/fonts/, and by the test that checks the committed texts against it.
//
// Conventions of the output: integer font units, y up, baseline at 0, each
// glyph's origin (x = 0) at its left bound. The capital H of every font spans
// exactly 0 to the font's cap height: its bottom is the baseline and its height
// sets the scale, so one rule serves all nine fonts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kolvo::tools::hershey {

// An advance the data gives differently from the one the system pins. The
// glyph's strokes are moved right by half the difference (integer division)
// so that the glyph stays centred in its new advance.
struct AdvanceOverride {
  char character = ' ';
  int advance = 0;  // font units
};

struct FontSpec {
  std::string name;          // "Hershey-Sans"
  std::string jhf_file;      // "futural.jhf", in the hershey-fonts-data folder
  std::string output_file;   // "hershey-sans.txt", in mark_base/fonts/
  int cap_height = 0;        // font units
  std::vector<AdvanceOverride> overrides;
};

// The nine built-in line fonts in their fixed order.
const std::vector<FontSpec>& builtin_font_specs();

// The glyph data text of one font: 95 lines, each ended by a line break.
// Fails with a sentence when the .jhf text is truncated or malformed or holds
// fewer than 95 glyphs.
Result<std::string> convert_jhf(std::string_view jhf_text, const FontSpec& font_spec);

}  // namespace kolvo::tools::hershey
