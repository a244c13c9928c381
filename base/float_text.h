// Text forms of doubles, all from the shortest round-trip digits of
// std::to_chars; the SVG, STEP and settings forms live beside their users.
#pragma once

#include <string>
#include <string_view>

namespace kolvo {

// value = (negative ? -1 : 1) * 0.d1d2d3... * 10^point. Zero has digits "0"
// and point 1. Finite values only.
struct ShortestDigits {
  bool negative = false;
  std::string digits;  // no leading or trailing zeros except for zero itself
  int point = 0;
};
ShortestDigits shortest_digits(double value);

// As std::to_chars writes it.
std::string shortest_repr(double value);

// The message form: shortest digits with at least one decimal ("5.0", "-0.0"),
// exponent form below 1e-4 and from 1e16 on ("1e-5", "1.5e16"), and "NaN",
// "inf", "-inf" for the non-finite values.
std::string format_debug(double value);

// The display form: shortest digits, never an exponent, no decimals for whole
// numbers ("5", "0.1", "10000000000000000"); "NaN", "inf", "-inf".
std::string format_display(double value);

// Exactly `decimals` decimals (none and no point for 0), rounded from the
// shortest digits: the first dropped shortest digit decides, 5 or more rounding
// up, so 2.675 (shortest digits 2675) gives "2.68" with 2 decimals although the
// double lies just below 2.675. "-" whenever the sign bit is set, also for -0
// and for negative values that round to zero; "NaN", "Infinity", "-Infinity".
// A negative count counts as 0.
std::string format_fixed_decimals(double value, int decimals);

// Exactly `decimals` decimals, correctly rounded from the double's exact value
// (printf's "%.Nf"): 2.675 gives "2.67". The form of "{:.N}" in messages;
// "NaN", "inf", "-inf" as the message form writes them. A negative count
// counts as 0.
std::string format_fixed(double value, int decimals);

// The JSON number form of the server's answers and frames: shortest digits,
// plain notation while the first digit's power of ten E is within -5..15
// ("100.0", "1000000000000000.0", "0.00001", "123.456"; a whole value keeps
// ".0", zero is "0.0" and "-0.0"), scientific notation beyond ("1e+16",
// "1.5e+300", "1e-6", "5e-324"). Not finite: "null". At most 24 characters.
std::string format_json(double value);
// In a stack buffer.
void append_json_number(std::string& out, double value);
// Lengths shown to people in short: format_fixed_decimals with one decimal, a
// trailing ".0" dropped: 406.4 gives "406.4", 12 gives "12", 9.96 gives "10",
// -0.04 gives "-0"; "NaN", "Infinity", "-Infinity".
std::string format_one_decimal(double value);

// For a text std::from_chars read as well formed but past the double's range
// (leaving its value unset): correctly rounded infinity, zero or subnormal,
// with the text's sign. The C library's reader, always in the C locale, so a
// decimal comma never stops it. An optional leading '+' is taken.
double read_out_of_range_decimal(std::string_view text);

}  // namespace kolvo
