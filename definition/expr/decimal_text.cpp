/*
 * Checks a text against the accepted grammar character by character, and only then lets
 * std::from_chars do the rounding, so the scan decides what is legal and the library decides the
 * value. text_to_number takes off one sign, handles the words for infinity and NaN itself and
 * leaves the rest to read_unsigned_decimal.
 */
#include "definition/expr/decimal_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/ascii.h"
#include "base/float_text.h"

namespace kolvo::definition {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> read_unsigned_decimal(std::string_view text, bool allow_exponent) {
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  // A lone point or an empty text stops here, while 5. and .5 each have a digit and pass.
  if (digits == 0) return std::nullopt;
  if (allow_exponent && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0.0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // from_chars gives overflow and underflow the same code and leaves value unchanged, so the 0.0
  // it started with cannot serve as the answer.
  if (ec == std::errc::result_out_of_range) return read_out_of_range_decimal(text);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> text_to_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  std::optional<double> magnitude;
  if (equals_ignoring_ascii_case(text, "inf") || equals_ignoring_ascii_case(text, "infinity")) {
    magnitude = std::numeric_limits<double>::infinity();
  } else if (equals_ignoring_ascii_case(text, "nan")) {
    magnitude = std::numeric_limits<double>::quiet_NaN();
  } else {
    magnitude = read_unsigned_decimal(text, true);
  }
  if (!magnitude) return std::nullopt;
  return negative ? -*magnitude : *magnitude;
}

}  // namespace kolvo::definition
