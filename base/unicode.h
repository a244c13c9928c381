// Unicode services on ICU: UTF-8 validation, the White_Space property, full case
// mapping of UTF-8 text, and lengths counted in UTF-16 code units (the unit the
// GUI and several text rules measure in).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kolvo::unicode {

// No overlongs, surrogates or values past U+10FFFF.
bool is_valid_utf8(std::string_view text);

// The Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The Alphabetic property or the general category Nd, Nl or No ("٢", "Ⅻ", "½").
bool is_alphanumeric(char32_t code_point);

// Invalid UTF-8 is left as it is.
std::string_view trim_white_space(std::string_view text);

// Full (locale-independent) case mapping; "ß" upper-cases to "SS".
// Invalid UTF-8 sequences come back as U+FFFD.
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

// 0 to 9 for a decimal digit of any script (general category Nd: "7", "۷",
// "٧", "७", "７"), else -1.
int decimal_digit_value(char32_t code_point);

// Unicode normalisation forms C ("e" and a combining acute become "é") and
// KC (also "０．２" becomes "0.2", "ﬁ" becomes "fi"). Invalid UTF-8 sequences
// come back as U+FFFD.
std::string to_nfc(std::string_view text);
std::string to_nfkc(std::string_view text);

// Simple (one character to one character) case mappings; a character without
// a single-character mapping comes back unchanged. "ſ" upper-cases to "S".
char32_t simple_upper(char32_t code_point);
char32_t simple_lower(char32_t code_point);

// Characters outside the basic plane count two; an invalid sequence one per
// replacement character.
std::size_t utf16_length(std::string_view text);

// Invalid sequences count one each.
std::size_t code_point_count(std::string_view text);

// Invalid sequences become U+FFFD.
std::u32string decode_utf8(std::string_view text);

// Each invalid sequence replaced by U+FFFD, for showing bytes from outside
// (paths, names, file contents) as text.
std::string lossy_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t code_point);

}  // namespace kolvo::unicode
