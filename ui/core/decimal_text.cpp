/*
 * Checks number text against a fixed grammar by hand, then converts it with std::from_chars, which
 * takes no notice of the locale. parse_decimal walks one index over the text and hands the whole
 * of it to decimal_value, which reports no bad input and so relies on that check.
 */
#include "ui/core/decimal_text.h"

#include <charconv>
#include <system_error>

#include "base/ascii.h"
#include "base/float_text.h"

namespace kolvo::ui {
namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

double decimal_value(std::string_view digits) {
  std::string_view unsigned_part = digits;
  // from_chars reads a leading minus but not a plus.
  if (unsigned_part.starts_with('+')) unsigned_part.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(unsigned_part.data(), unsigned_part.data() + unsigned_part.size(), value);
  if (error == std::errc() && end == unsigned_part.data() + unsigned_part.size()) return value;
  // Out of range (from_chars leaves the value unset) or a form it refuses:
  // infinity or zero as the reader promises.
  return read_out_of_range_decimal(digits);
}

std::optional<double> parse_decimal(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::string_view word = text.substr(i);
  if (equals_ignoring_ascii_case(word, "inf") || equals_ignoring_ascii_case(word, "infinity") ||
      equals_ignoring_ascii_case(word, "nan")) {
    return decimal_value(text);
  }
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  // Digits on both sides of the point count together, so "5." and ".5" pass while "." and "-" give
  // none.
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent;
    // An exponent mark needs a digit after it: "1e" and "1e+" give none.
    if (exponent == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  return decimal_value(text);
}

}  // namespace kolvo::ui
