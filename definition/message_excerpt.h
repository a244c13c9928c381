// How much of an input a message quotes. Product texts, presets texts and
// designs come from anyone, and a message that quoted a whole 50 MB string
// would be a 50 MB message: every message that quotes input (a value found, a
// key, a name) quotes an excerpt instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kolvo::definition {

// The most bytes of one input text a message quotes.
inline constexpr std::size_t kMessageQuoteBytes = 200;

// `text` whole when it is at most kMessageQuoteBytes long; otherwise its first
// kMessageQuoteBytes bytes, cut back to the start of a UTF-8 character, and
// "...".
std::string message_excerpt(std::string_view text);

// Appends message_excerpt(text) to `out`.
void append_excerpt(std::string& out, std::string_view text);

// The length of the longest prefix of `text` of at most `limit` bytes that
// does not end inside a UTF-8 character.
std::size_t excerpt_length(std::string_view text, std::size_t limit);

}  // namespace kolvo::definition
