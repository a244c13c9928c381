/*
 * Appends doubles to a string in two notations, both built on decimal_digits, which takes only
 * finite positive values: zero, non-finite numbers and the sign are therefore dealt with before it
 * is called. The SVG path splits whole values, written through int64, from fractional ones, which
 * are rounded on the digit characters with no further floating-point arithmetic. The STEP path
 * keeps all digits and only chooses where the point goes.
 */
#include "formats/number_formats.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "formats/decimal_digits.h"

namespace kolvo::formats {
namespace {

// 2^63 is exact as a double, while the int64 maximum 2^63 - 1 is not and would round up to it, so
// the limit is compared in this form.
constexpr double two_to_63 = 9223372036854775808.0;

bool write_non_finite(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-Infinity" : "Infinity";
  } else {
    return false;
  }
  return true;
}

template <class Integer>
void append_integer(std::string& out, Integer value) {
  char buf[24];
  const auto written = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, written.ptr);
}

void write_svg_whole(std::string& out, double value) {
  if (value >= two_to_63) {
    out += "9223372036854775807";
  } else if (value == 0.0) {
    out += '0';
  } else if (value <= -two_to_63) {
    out += "-9223372036854775808";
  } else {
    // Whole and strictly inside the int64 range, so the conversion is exact.
    append_integer(out, static_cast<std::int64_t>(value));
  }
}

// Digits from 10^E down to 10^-6, rounded half up on the 10^-7 digit.
void write_svg_fraction(std::string& out, double value) {
  if (std::signbit(value)) out += '-';
  const DecimalDigits d = decimal_digits(std::fabs(value));
  // Counts the digits from 10^E to 10^-6. For 2.9999999, E is 0 and 7 digits, 2999999, are kept;
  // the next, 9, rounds them up to 3000000, giving "3". For 0.0000005 the count is 0: nothing is
  // kept, and the 5 leaves a lone carried 1, giving "0.000001".
  const int positions = d.exponent + 7;

  // One spare slot in front takes the carry out of the leading digit.
  char kept[25];
  int first = 1;
  int end = 1;
  if (positions >= 0) {
    const int take = positions < 24 ? positions : 24;
    for (int i = 0; i < take; ++i) kept[end++] = d.at(i);
    if (positions <= 16 && d.at(positions) >= '5') {
      int i = end - 1;
      while (i >= first && kept[i] == '9') kept[i--] = '0';
      if (i >= first) {
        ++kept[i];
      } else {
        kept[--first] = '1';
      }
    }
  }
  const int k = end - first;
  const char* digits = kept + first;

  if (k < 7) {
    out += '0';
  } else {
    out.append(digits, static_cast<std::size_t>(k - 6));
  }
  char fraction[6];
  const int fraction_digits = k < 6 ? k : 6;
  // Right-aligned, since the last digit kept is the 10^-6 one: 0.05 keeps 50000, five digits,
  // which becomes 050000 and then 05.
  for (int i = 0; i < 6 - fraction_digits; ++i) fraction[i] = '0';
  for (int i = 0; i < fraction_digits; ++i) fraction[6 - fraction_digits + i] = digits[k - fraction_digits + i];
  int length = 6;
  while (length > 0 && fraction[length - 1] == '0') --length;
  if (length > 0) {
    out += '.';
    out.append(fraction, static_cast<std::size_t>(length));
  }
}

}  // namespace

void write_svg_number(std::string& out, double value) {
  if (std::isfinite(value) && std::trunc(value) == value) {
    write_svg_whole(out, value);
    return;
  }
  if (write_non_finite(out, value)) return;
  write_svg_fraction(out, value);
}

void write_step_real(std::string& out, double value) {
  if (write_non_finite(out, value)) return;
  if (value == 0.0) {  // either zero
    out += "0.0";
    return;
  }
  if (value < 0) out += '-';
  const DecimalDigits d = decimal_digits(std::fabs(value));
  const int n = d.count;
  const int e = d.exponent;
  const char* digits = d.digits.data();
  if (e >= 0 && e <= 6) {
    const int whole = e + 1;
    if (n >= whole) {
      out.append(digits, static_cast<std::size_t>(whole));
    } else {
      out.append(digits, static_cast<std::size_t>(n));
      out.append(static_cast<std::size_t>(whole - n), '0');
    }
    out += '.';
    if (n > whole) {
      out.append(digits + whole, static_cast<std::size_t>(n - whole));
    } else {
      out += '0';
    }
  } else if (e >= -3 && e <= -1) {
    out += "0.";
    // 0.0025 has exponent -3, so 3 - 1 = 2 zeros go before the digits 25.
    out.append(static_cast<std::size_t>(-e - 1), '0');
    out.append(digits, static_cast<std::size_t>(n));
  } else {
    out += digits[0];
    out += '.';
    if (n > 1) {
      out.append(digits + 1, static_cast<std::size_t>(n - 1));
    } else {
      out += '0';
    }
    out += 'E';
    append_integer(out, e);
  }
}

}  // namespace kolvo::formats
