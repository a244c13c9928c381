// Where a text stops being UTF-8, in the standard wording that readers of
// outside texts (XML, YAML) put in their messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kolvo::unicode {

// Nothing for well-formed UTF-8 (no overlongs, surrogates or values past
// U+10FFFF), else "invalid utf-8 sequence of {n} bytes from index {i}" (n the
// bytes valid so far, at least 1) or
// "incomplete utf-8 byte sequence from index {i}" (the text ends inside one).
std::optional<std::string> utf8_error(std::string_view text);

}  // namespace kolvo::unicode
