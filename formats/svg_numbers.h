// The number syntaxes of the SVG reader: single numbers (decimal, hexadecimal
// floats, NaN, Infinity, a trailing f or d), lengths with units, and the
// lenient number lists of points, path data and transforms. They differ on
// purpose (a '+' separates list numbers but signs a single number; a length
// stops before any exponent). Correctly rounded, ties to even, locale-free.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/xml/svg_error.h"

namespace kolvo::formats {

// Strips characters up to U+0020 at either end; other Unicode white space stays.
std::string_view trim_controls(std::string_view text);

std::optional<double> parse_number(std::string_view text);

// Px and bare numbers at 96 per inch, cm, in, pt, pc; any other unit word as
// millimetres. An empty text, or one without a number, gives `fallback`. Fails
// with InvalidArgument "For input string: \"{}\"" when the number text found
// is not a number (1.2.3).
SvgResult<double> parse_length_mm(std::string_view text, double fallback);

// Other characters separate the numbers.
std::vector<double> scan_numbers(std::string_view text);

// The text without one final line break (CR LF, LF, CR, U+0085, U+2028 or
// U+2029), and that break (empty when there is none).
struct LineBreakSplit {
  std::string_view body;
  std::string_view line_break;
};
LineBreakSplit split_final_line_break(std::string_view text);

}  // namespace kolvo::formats
