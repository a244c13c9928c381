// The letters an engraved text's font has no glyph for (each laid out as a gap
// the width of the font's first glyph, the space), told to the maker with the
// fonts that would draw them: else a name comes off the laser misspelt unseen;
// and the letters a guide cannot print, which it leaves out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "mark_base/line_font.h"

namespace kolvo::mark {

// None when the font draws every letter, else
// "'Zoë' is engraved without ë: the Hershey-Sans line font has no glyph for it and leaves a gap in its place; …".
// With `choosable` (the maker picks this text's line font) it names the line
// fonts that draw every missing letter, or says none does.
std::optional<std::string> line_font_gaps(const mark_base::LineFont& font, std::string_view text, bool choosable);

// The same for the signs' bold lettering (DejaVu Sans Bold). Fails only when
// the built-in font does not open.
Result<std::optional<std::string>> bold_lettering_gaps(std::string_view text);

// None when a guide prints every letter, else
// "'Shop 中文' is printed in the guides without 中 and 文: no font the guides carry has them, so they are left out".
std::optional<std::string> guide_print_gaps(std::string_view text);

// Whether a warning is one of the sentences above, even prefixed with where it
// was found: the design's warnings carry only sentences and code it by this.
bool is_lettering_gap_sentence(std::string_view warning);

}  // namespace kolvo::mark
