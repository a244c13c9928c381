// The server's SVG texts split into words: class attributes and view boxes
// are split at Unicode white space, one code point at a time.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "base/unicode.h"

namespace kolvo::ui {

// The code point at byte `at` and its length; a stray or cut byte counts as
// itself, one byte long, so a walk over the text always moves on.
inline std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (at + length > text.size()) return {lead, 1};
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {lead, 1};
    value = (value << 6) | (next & 0x3F);
  }
  return {value, length};
}

// Each non-empty word in order, until `visit` answers false.
template <class Visit>
void for_each_class_word(std::string_view text, Visit&& visit) {
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    const auto [c, length] = code_point_at(text, i);
    if (unicode::is_white_space(c)) {
      if (i > start && !visit(text.substr(start, i - start))) return;
      start = i + length;
    }
    i += length;
  }
  if (i > start) visit(text.substr(start, i - start));
}

}  // namespace kolvo::ui
