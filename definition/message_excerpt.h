// How much of an input a message quotes. Texts and designs come from anyone,
// and quoting a whole 50 MB string would make a 50 MB message, so every
// message quoting input quotes an excerpt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kolvo::definition {

inline constexpr std::size_t kMessageQuoteBytes = 200;

// Whole when at most kMessageQuoteBytes long; else its first kMessageQuoteBytes
// bytes, cut back to a UTF-8 character's start, and "...".
std::string message_excerpt(std::string_view text);

void append_excerpt(std::string& out, std::string_view text);

// The longest prefix of at most `limit` bytes not ending inside a UTF-8
// character.
std::size_t excerpt_length(std::string_view text, std::size_t limit);

}  // namespace kolvo::definition
