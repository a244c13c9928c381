// The Charter faces' character set, WinAnsiEncoding's 216 printable
// characters (ASCII, Latin-1 and the 27 of codes 128 to 159), each with a
// glyph name and a byte. Texts are UTF-8; widths are in thousandths of the
// font size. What the set lacks prints in the fallback (text_pieces.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "guide/pdf/font.h"

namespace kolvo::guide {

// None outside the set.
std::optional<std::string_view> glyph_name(char32_t c);
std::optional<unsigned char> win_ansi_code(char32_t c);

// None outside the set or when the font lacks the glyph (an empty width map
// lacks every glyph).
std::optional<double> glyph_width(const Type1Font& font, char32_t c);

// A missing width counts 0, so never wider than the text prints.
double measure_text(const Type1Font& font, std::string_view text);

// One byte a character; fails at the first without a code or glyph with
// "'{c}' in "{text}" cannot be printed in a guide: its font {font} has plain Latin letters, digits and common signs only".
Result<std::string> encode_win_ansi(const Type1Font& font, std::string_view text);

// Every character of the set, ASCII first, in code point order.
const std::u32string& guide_characters();

}  // namespace kolvo::guide
