// A text as messages and debug forms show it: in double quotes, with quotes
// and backslashes escaped and no raw control byte, so a name read from a file
// or a peer can neither break a message's line nor hide part of it.
// Tab, line feed, carriage return and NUL take their short escapes (\t \n \r
// \0), every other byte below 0x20 and DEL take \u{hex}; all other bytes,
// UTF-8 included, pass as they are.
#pragma once

#include <string>
#include <string_view>

namespace kolvo {

// E.g. a"b → "a\"b".
std::string quoted_text(std::string_view text);

void append_quoted(std::string& out, std::string_view text);

}  // namespace kolvo
