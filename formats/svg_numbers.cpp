/*
 * Reads numbers out of attribute text without using the locale. Single numbers and lengths go
 * through parse_number, which settles sign, special words and suffix and then hands the bare
 * digits to a decimal or a hexadecimal converter; lists are cut up by scan_numbers, which calls
 * the decimal converter directly. The converters expect unsigned text, so callers take the sign
 * off first and apply it afterwards. Values too large for a double become infinity and values too
 * small become zero, so callers must be ready for infinities. Nothing is kept between calls.
 */
#include "formats/svg_numbers.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "base/ascii.h"

namespace kolvo::formats {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for anything but a hex digit, which is how the hexadecimal reader notices the p that
// ends its digits.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A checked decimal text (digits, optional '.', digits, optional exponent),
// unsigned, correctly rounded. from_chars leaves the value alone when it is out
// of range, so the direction comes from the decimal exponent of the first
// significant digit: overflow is infinity, underflow zero.
double decimal_value(std::string_view text) {
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  (void)end;
  // Only an out of range result needs the scan below; then the number is far from 1 and the sign
  // of its decimal exponent is enough. For "1e999" the sum is 1 + 999, so infinity; for
  // "0.0001e-400" it is -3 - 400, so zero.
  if (ec != std::errc::result_out_of_range) return value;
  std::int64_t magnitude = 0;  // decimal exponent of the first significant digit
  std::size_t i = 0;
  std::int64_t integer_digits = 0;
  bool significant = false;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    if (text[i] != '0') significant = true;
    if (significant) ++integer_digits;
  }
  magnitude = integer_digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && is_digit(text[i]); ++i) {
      // Only zeros between the point and the first significant digit lower the magnitude; later
      // digits cannot change it.
      if (significant) continue;
      if (text[i] != '0') significant = true;
      else --magnitude;
    }
  }
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size() && is_digit(text[i]); ++i) {
      // Further digits are dropped once the exponent reaches a billion, so a long run of them
      // cannot overflow the integer.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// The decimal form of a single number: digits, optional point and digits (one
// digit at least), optional exponent with at least one digit, then the end.
bool is_decimal_form(std::string_view s) {
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  // "5." and ".5" pass, while a lone "." has no digit and fails.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == s.size();
}

// A hexadecimal float after its 0x: hex digits with at most one point, at
// least one digit, then p, an optional sign and decimal digits. Rounded to
// nearest, ties to even, subnormals and overflow handled exactly.
std::optional<double> hexadecimal_value(std::string_view s) {
  std::uint64_t mantissa = 0;   // the first 15 significant hex digits
  bool sticky = false;          // a non-zero digit beyond them
  std::int64_t scale = 0;       // binary exponent adjustment of the mantissa
  std::size_t taken = 0;
  std::size_t digits = 0;
  bool point = false;
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    const int v = hex_value(c);
    if (v < 0) break;
    ++digits;
    // Leading zeros do not use up the 15 digits, but after the point each still moves the value
    // down by four binary places.
    if (taken == 0 && v == 0) {
      if (point) scale -= 4;
      continue;
    }
    if (taken < 15) {
      mantissa = mantissa * 16 + static_cast<unsigned>(v);
      ++taken;
      if (point) scale -= 4;
    } else {
      sticky = sticky || v != 0;
      // A digit that no longer fits before the point still multiplies the value by 16. After the
      // point it changes only the sticky bit.
      if (!point) scale += 4;
    }
  }
  // The p is required, so "0x10" is not a number here.
  if (digits == 0 || i >= s.size() || (s[i] != 'p' && s[i] != 'P')) return std::nullopt;
  ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size()) return std::nullopt;
  std::int64_t exponent = 0;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) return std::nullopt;
    // The cap keeps the exponent from overflowing however many digits follow.
    exponent = std::min<std::int64_t>(exponent * 10 + (s[i] - '0'), 1048576);
  }
  if (negative) exponent = -exponent;
  // Zero has to leave here: with a large exponent, as in "0x0p2000", the overflow test below would
  // turn it into infinity.
  if (mantissa == 0) return 0.0;

  // value = (mantissa * 2 + sticky) * 2^(e2), the sticky bit below the last digit.
  mantissa = mantissa * 2 + (sticky ? 1 : 0);
  // The -1 makes up for the doubled mantissa. For "1.8p1" the mantissa is 0x18 = 24, doubled to
  // 48, and e2 is 1 - 4 - 1 = -4, so the value is 48 / 16 = 3.
  const std::int64_t e2 = exponent + scale - 1;
  const int bits = 64 - std::countl_zero(mantissa);
  const std::int64_t top = bits - 1 + e2;
  if (top > 1023) return std::numeric_limits<double>::infinity();
  // This is the exponent of the lowest bit the result can hold: 52 below the top bit, but never
  // under -1074, where subnormals end. The shift is the number of mantissa bits below it that must
  // be rounded away.
  const std::int64_t lsb = std::max<std::int64_t>(top - 52, -1074);
  const std::int64_t shift = lsb - e2;
  if (shift <= 0) return std::ldexp(static_cast<double>(mantissa), static_cast<int>(e2));
  // The mantissa has at most 61 bits, so it is less than half of the lowest bit here. Shifting by
  // 64 or more would also be undefined.
  if (shift >= 64) return 0.0;
  std::uint64_t q = mantissa >> shift;
  const std::uint64_t rest = mantissa & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  // In "0x1.00000000000008p0" the rest is exactly half and q is even, so the result stays 1. One
  // more non-zero digit sets the sticky bit and rounds it up.
  if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  return std::ldexp(static_cast<double>(q), static_cast<int>(lsb));
}

bool is_ascii_space(char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// Bytes are compared as unsigned, since with a signed char those of UTF-8 sequences would be
// negative and be trimmed too.
std::string_view trim_controls(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  return text;
}

std::optional<double> parse_number(std::string_view text) {
  std::string_view s = trim_controls(text);
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  std::optional<double> value;
  if (s == "NaN") {
    value = std::numeric_limits<double>::quiet_NaN();
  } else if (s == "Infinity") {
    value = std::numeric_limits<double>::infinity();
  } else {
    // One suffix letter is dropped: "1.5f" is 1.5 but "1.5ff" fails. It cannot be mistaken for a
    // hex digit of a valid number, because a hexadecimal form ends in the decimal digits after its
    // p.
    if (!s.empty() && (s.back() == 'f' || s.back() == 'F' || s.back() == 'd' || s.back() == 'D')) s.remove_suffix(1);
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      value = hexadecimal_value(s.substr(2));
    } else if (is_decimal_form(s)) {
      value = decimal_value(s);
    }
  }
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

SvgResult<double> parse_length_mm(std::string_view text, double fallback) {
  if (text.empty()) return fallback;
  const std::string_view s = trim_controls(text);
  std::size_t start = 0;
  for (; start < s.size(); ++start) {
    const char c = s[start];
    if (is_digit(c) || c == '.') break;
    // Text before the number is passed over. A minus counts only directly before a digit or point,
    // so "a-b 12mm" starts at the 12.
    if (c == '-' && start + 1 < s.size() && (is_digit(s[start + 1]) || s[start + 1] == '.')) break;
  }
  if (start == s.size()) return fallback;
  std::size_t end = start + (s[start] == '-' ? 1 : 0);
  while (end < s.size() && (is_digit(s[end]) || s[end] == '.')) ++end;
  // Digits and points are collected without regard to their order, which is how "1.2.3" reaches
  // parse_number whole and is refused.
  const std::string_view number_text = s.substr(start, end - start);
  while (end < s.size() && is_ascii_space(s[end])) ++end;
  std::string unit;
  while (end < s.size() && (is_ascii_letter(s[end]) || is_digit(s[end]) || s[end] == '_')) {
    unit.push_back(ascii_lower(s[end++]));
  }
  const std::optional<double> number = parse_number(number_text);
  if (!number) return fail(SvgError::invalid_argument("For input string: \"" + std::string(number_text) + "\""));
  // 96 px, 72 pt, 6 pc and 1 in all come to 25.4.
  if (unit.empty() || unit == "px") return *number * 25.4 / 96.0;
  if (unit == "cm") return *number * 10.0;
  if (unit == "in") return *number * 25.4;
  if (unit == "pt") return *number * 25.4 / 72.0;
  if (unit == "pc") return *number * 25.4 / 6.0;
  return *number;
}

// Takes the longest number at each position, so neighbours need no separator: "10-5" gives 10 and
// -5, and "1.5.5" gives 1.5 and 0.5.
std::vector<double> scan_numbers(std::string_view text) {
  std::vector<double> numbers;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t i = pos;
    if (text[i] == '-') ++i;
    const std::size_t mantissa_start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    bool mantissa = i > mantissa_start;
    if (mantissa) {
      if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i;
      }
    } else if (i + 1 < text.size() && text[i] == '.' && is_digit(text[i + 1])) {
      ++i;
      while (i < text.size() && is_digit(text[i])) ++i;
      mantissa = true;
    }
    if (!mantissa) {
      // Moving on by one character makes the scan advance past anything that starts no number. A
      // minus apart from its digits is lost this way: "- 5" gives 5.
      ++pos;
      continue;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
      std::size_t j = i + 1;
      if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
      // An e without digits after it is left out of the number and then skipped as a separator:
      // "1e" gives 1.
      if (j < text.size() && is_digit(text[j])) {
        while (j < text.size() && is_digit(text[j])) ++j;
        i = j;
      }
    }
    const bool negative = text[pos] == '-';
    const double value = decimal_value(text.substr(mantissa_start, i - mantissa_start));
    numbers.push_back(negative ? -value : value);
    pos = i;
  }
  return numbers;
}

LineBreakSplit split_final_line_break(std::string_view text) {
  std::size_t length = 0;
  // CR LF is tested first so that the pair comes off as one break. Both results are views into
  // text and live no longer than it does.
  if (text.ends_with("\r\n")) length = 2;
  else if (text.ends_with("\n") || text.ends_with("\r")) length = 1;
  else if (text.ends_with("\xC2\x85")) length = 2;
  else if (text.ends_with("\xE2\x80\xA8") || text.ends_with("\xE2\x80\xA9")) length = 3;
  return {text.substr(0, text.size() - length), text.substr(text.size() - length)};
}

}  // namespace kolvo::formats
