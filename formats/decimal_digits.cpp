#include "formats/decimal_digits.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>

namespace kolvo::formats {
namespace {

// Digits and exponent of an exponential text such as "1.25e-03": every digit
// before the 'e' while fewer than 17 are held, trailing zeros dropped.
DecimalDigits scan_exponential(const char* text, const char* end) {
  DecimalDigits out;
  const char* p = text;
  for (; p != end && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9' && out.count < 17) out.digits[static_cast<unsigned>(out.count++)] = *p;
  }
  if (p != end) ++p;  // 'e'
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  std::int32_t exponent = 0;
  for (; p != end && *p >= '0' && *p <= '9'; ++p) exponent = exponent * 10 + (*p - '0');
  out.exponent = negative ? -exponent : exponent;
  while (out.count > 1 && out.digits[static_cast<unsigned>(out.count - 1)] == '0') --out.count;
  return out;
}

// The shortest round-trip digits, from std::to_chars into a stack buffer (the
// same digits as kolvo::shortest_digits, without its heap text per number).
DecimalDigits from_shortest(double value) {
  char buf[32];
  const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (written.ec != std::errc{}) return DecimalDigits{};  // cannot happen: at most 24 bytes
  return scan_exponential(buf, written.ptr);
}

// The power-of-two exponent of the lowest set bit of a positive finite double.
int lowest_bit_exponent(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  const int trailing = fraction == 0 ? 52 : std::min(std::countr_zero(fraction), 52);
  return trailing + biased - 1075;
}

// One digit times 10^E, built by repeated multiplication, is exactly the value.
bool is_exact_small_whole(const DecimalDigits& d, double value) {
  if (d.exponent < 0 || d.exponent > 15) return false;
  double built = d.digits[0] - '0';
  for (int i = 0; i < d.exponent; ++i) built *= 10.0;
  return built == value;
}

bool needs_exact_rounding(const DecimalDigits& d, double value) {
  if (std::fpclassify(value) == FP_SUBNORMAL) return true;
  if (d.count == 1) return !is_exact_small_whole(d, value);
  if (d.count >= 16) {
    const int low = lowest_bit_exponent(value);
    return low >= 0 || d.exponent - low == d.count;
  }
  return false;
}

}  // namespace

DecimalDigits decimal_digits(double value) {
  assert(std::isfinite(value) && value > 0.0 && "decimal_digits takes a finite positive double");
  DecimalDigits shortest = from_shortest(value);
  if (!needs_exact_rounding(shortest, value)) return shortest;

  // std::to_chars with a precision rounds the exact binary value, ties to even.
  char buf[32];
  const int precision = std::max(shortest.count, 2) - 1;
  const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision);
  if (written.ec != std::errc{}) return shortest;
  double back = 0.0;
  const auto read = std::from_chars(buf, written.ptr, back);
  if (read.ec != std::errc{} || back != value) return shortest;
  return scan_exponential(buf, written.ptr);
}

}  // namespace kolvo::formats
