// What an engraved text loses to its font: the letters the font that draws it
// has no glyph for (each laid out as a gap of the font's first glyph, the
// space), said in the maker's words with the text they are in, and which of
// the fonts the maker may pick would draw them. Without this a name comes off
// the laser misspelt and nobody is told.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "mark_base/line_font.h"

namespace kolvo::mark {

// The sentence for a text drawn in a line font, none when the font draws
// every letter: "'Zoë' is engraved without ë: the Hershey-Sans line font has
// no glyph for it and leaves a gap in its place; …". With `choosable` (the
// maker picks this text's font among the line fonts) it names the line fonts
// that draw every missing letter, or says that none of them does.
std::optional<std::string> line_font_gaps(const mark_base::LineFont& font, std::string_view text, bool choosable);

// The same for a text in the signs' bold lettering (DejaVu Sans Bold, the one
// font the sign marks draw with). Fails only when the built-in font does not
// open.
Result<std::optional<std::string>> bold_lettering_gaps(std::string_view text);

// Whether a warning is one of the sentences above, wherever it was passed on
// (an item's warnings, a job's, each prefixed with where it was found): the
// design's warnings give it a code of its own by this, as they carry only
// the sentences.
bool is_lettering_gap_sentence(std::string_view warning);

}  // namespace kolvo::mark
