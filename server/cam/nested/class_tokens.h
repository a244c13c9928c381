// Class words: the panel SVG writer marks every element with white-space
// separated words, and the CAM export reads every decision back from them
// with one rule: a class has a word when splitting it at white space (the
// Unicode White_Space characters) gives a piece equal to the word, byte for
// byte; empty pieces do not count.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kolvo::server {

// The next non-empty piece of `text` at or after byte `at`, which moves past
// it; none at the end. Bytes that are not valid UTF-8 count as part of a piece.
std::optional<std::string_view> next_class_token(std::string_view text, std::size_t& at);

// Whether some piece of the class text equals `token`.
bool class_has_token(std::string_view class_text, std::string_view token);

// A decimal floating-point number written alone: an optional sign, digits
// with an optional point and exponent, or the words for infinity and
// not-a-number in any letter case. No white space; anything else is none.
// Magnitudes past the 64-bit range read as infinity, as the text says.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace kolvo::server
