#include "server/cam/nested/class_tokens.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/float_text.h"
#include "base/unicode.h"

namespace kolvo::server {
namespace {

// The code point starting at `at` and its length in bytes; an invalid
// sequence is one byte that is no white space (U+FFFD).
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return {0xFFFD, 1};
  }
  if (at + length > text.size()) return {0xFFFD, 1};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  return {cp, length};
}

// White_Space; ASCII answered here (tab to carriage return, space), the
// rest by the Unicode tables.
bool is_space(char32_t cp) {
  if (cp < 0x80) return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20;
  return unicode::is_white_space(cp);
}

}  // namespace

std::optional<std::string_view> next_class_token(std::string_view text, std::size_t& at) {
  // Skip white space, then take everything up to the next white space.
  std::size_t begin = std::string_view::npos;
  while (at < text.size()) {
    const auto [cp, length] = code_point_at(text, at);
    if (is_space(cp)) {
      if (begin != std::string_view::npos) return text.substr(begin, at - begin);
    } else if (begin == std::string_view::npos) {
      begin = at;
    }
    at += length;
  }
  if (begin != std::string_view::npos) return text.substr(begin);
  return std::nullopt;
}

bool class_has_token(std::string_view class_text, std::string_view token) {
  std::size_t at = 0;
  while (const auto piece = next_class_token(class_text, at))
    if (*piece == token) return true;
  return false;
}

std::optional<double> parse_decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view body = text;
  bool negative = false;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // from_chars takes no "+" and its own "-" only; a second sign is refused here.
  if (body.empty() || body.front() == '+' || body.front() == '-') return std::nullopt;
  // "nan(...)" is a C library form, not a decimal text.
  if (body.find('(') != std::string_view::npos) return std::nullopt;
  double value = 0.0;
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (end != body.data() + body.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // Too large gives infinity, too small zero.
    value = read_out_of_range_decimal(body);
  } else if (error != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace kolvo::server
