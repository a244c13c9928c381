/*
 * Turns doubles into decimal text and, in one function, reads text back into a double.
 * shortest_digits splits the scientific text of std::to_chars into sign, bare digits and point
 * position; positional lays those out, and format_debug, format_display and format_fixed_decimals
 * build on the split. format_fixed and append_json_number call to_chars themselves, the first
 * because it must round the exact value rather than the shortest digits. Non-finite values are
 * answered before any digits are split, since their text has no exponent to parse. The only state
 * kept between calls is a locale object made on first use.
 */
#include "base/float_text.h"
#include "base/given_number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <system_error>

namespace kolvo {

// The value must be finite: the text of an infinity or NaN holds no exponent, so std::stoi would
// throw.
ShortestDigits shortest_digits(double value) {
  ShortestDigits out;
  out.negative = std::signbit(value);
  double magnitude = std::fabs(value);
  if (magnitude == 0.0) {
    out.digits.assign(1, '0');
    out.point = 1;
    return out;
  }
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  std::string text(buf, end);  // d.ddddde[+-]XX
  std::size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  int exponent = std::stoi(text.substr(e + 1));
  for (char c : mantissa) {
    if (c != '.') out.digits.push_back(c);
  }
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  // Scientific text keeps one digit before the point while ShortestDigits puts all of them after
  // it, hence the extra one: 123.45 is 1.2345e+02, so exponent 2 becomes point 3.
  out.point = exponent + 1;
  return out;
}

std::string shortest_repr(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, end);
}

namespace {

std::string non_finite(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-inf" : "inf";
}

// digits with the decimal point placed `point` digits from the left, zero-padded.
std::string positional(const ShortestDigits& d, bool force_decimal) {
  std::string out = d.negative ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  // Three layouts by where the point falls: 0.00123 (digits 123, point -2) needs two zeros after
  // "0.", 1500 (digits 15, point 4) needs two zeros appended, and 123.45 (point 3) is split inside
  // its digits.
  if (d.point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.point), '0');
    out += d.digits;
  } else if (d.point >= n) {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.point - n), '0');
    if (force_decimal) out += ".0";
  } else {
    out += d.digits.substr(0, static_cast<std::size_t>(d.point));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(d.point));
  }
  return out;
}

}  // namespace

std::string format_debug(double value) {
  if (!std::isfinite(value)) return non_finite(value);
  const double magnitude = std::fabs(value);
  ShortestDigits d = shortest_digits(value);
  // Zero is excluded because it is below 1e-4 in size yet must come out as "0.0", not in exponent
  // form.
  if (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
    std::string out = d.negative ? "-" : "";
    out += d.digits[0];
    if (d.digits.size() > 1) {
      out += '.';
      out += d.digits.substr(1);
    }
    out += 'e';
    out += std::to_string(d.point - 1);
    return out;
  }
  return positional(d, true);
}

std::string format_display(double value) {
  if (!std::isfinite(value)) return non_finite(value);
  return positional(shortest_digits(value), false);
}

std::string format_given(double value) {
  const double size = std::fabs(value);
  // NaN fails both size tests and goes to format_display, infinity goes to format_debug; both give
  // the same non-finite words.
  return size >= 1e15 || (size != 0 && size < 1e-6) ? format_debug(value) : format_display(value);
}

std::string format_fixed_decimals(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  const std::size_t n = decimals > 0 ? static_cast<std::size_t>(decimals) : 0;
  const ShortestDigits d = shortest_digits(value);
  // Put the digits on a grid with `whole` places before the point.
  std::string digits = d.digits;
  std::size_t whole = 0;
  if (d.point > 0) {
    whole = static_cast<std::size_t>(d.point);
  } else if (d.digits != "0") {
    // Below 0.1 the zeros after the point must become real digits so that grid positions count
    // decimals: 0.05 has digits 5 and point -1, giving 05.
    digits.insert(0, static_cast<std::size_t>(-d.point), '0');
  } else {
    digits.clear();
  }
  const std::size_t keep = whole + n;
  // The decision needs the first dropped digit, so it is taken before resize cuts it off. For
  // 2.675 with 2 decimals, keep is 3 and digits[3] is 5, so 267 becomes 268.
  const bool round_up = digits.size() > keep && digits[keep] >= '5';
  digits.resize(keep, '0');
  if (round_up) {
    // Carries through trailing nines. 9.96 with one decimal keeps 99, both turn to 0 and i reaches
    // 0, so a 1 is put in front and whole grows to 2: 100 reads as "10.0". With nothing kept, as
    // for 0.5 with no decimals, the same branch yields "1".
    std::size_t i = keep;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
      ++whole;
    } else {
      ++digits[i - 1];
    }
  }
  std::string out = d.negative ? "-" : "";
  out += whole == 0 ? std::string("0") : digits.substr(0, whole);
  if (n > 0) {
    out += '.';
    out += digits.substr(whole);
  }
  return out;
}

std::string format_fixed(double value, int decimals) {
  if (!std::isfinite(value)) return non_finite(value);
  const int n = decimals > 0 ? decimals : 0;
  // 309 integer digits, the point, the decimals and the sign.
  std::string buf(static_cast<std::size_t>(n) + 320, '\0');
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, n);
  buf.resize(static_cast<std::size_t>(end - buf.data()));
  return buf;
}

// The JSON form works on to_chars' scientific text in a stack buffer, so the
// writers that call it per number allocate nothing for it.
void append_json_number(std::string& out, double value) {
  // JSON has no spelling for NaN or infinity.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0.0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  char sci[40];
  auto [end, ec] = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  // sci holds [-]d[.ddd]e[+-]XX; split it into sign, digits and exponent.
  const char* p = sci;
  const bool negative = *p == '-';
  if (negative) ++p;
  // The shortest form of a double has at most 17 significant digits, so 20 places suffice.
  char digits[20];
  int count = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digits[count++] = *p;
  while (count > 1 && digits[count - 1] == '0') --count;
  int exponent = 0;
  // std::from_chars accepts a minus but not a plus, so a plus after the 'e' is stepped over.
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);

  char text[40];
  int n = 0;
  if (negative) text[n++] = '-';
  if (exponent >= -5 && exponent <= 15) {
    if (exponent < 0) {
      text[n++] = '0';
      text[n++] = '.';
      // The zeros between point and first digit number one less than the exponent's size: 0.00012
      // has exponent -4 and gets three.
      for (int i = -1; i > exponent; --i) text[n++] = '0';
      for (int i = 0; i < count; ++i) text[n++] = digits[i];
    } else {
      // Places past the last digit are filled with zeros: 1500 has digits 15 and exponent 3,
      // giving 1500, then ".0" below.
      for (int i = 0; i <= exponent; ++i) text[n++] = i < count ? digits[i] : '0';
      text[n++] = '.';
      if (count > exponent + 1) {
        for (int i = exponent + 1; i < count; ++i) text[n++] = digits[i];
      } else {
        text[n++] = '0';
      }
    }
  } else {
    text[n++] = digits[0];
    if (count > 1) {
      text[n++] = '.';
      for (int i = 1; i < count; ++i) text[n++] = digits[i];
    }
    text[n++] = 'e';
    text[n++] = exponent < 0 ? '-' : '+';
    // Writing the exponent as an integer drops the zero padding of the scientific text, so e-06
    // becomes e-6.
    auto [exp_end, exp_ec] = std::to_chars(text + n, text + sizeof text, exponent < 0 ? -exponent : exponent);
    n = static_cast<int>(exp_end - text);
  }
  out.append(text, static_cast<std::size_t>(n));
}

std::string format_json(double value) {
  std::string out;
  append_json_number(out, value);
  return out;
}

std::string format_one_decimal(double value) {
  std::string text = format_fixed_decimals(value, 1);
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  return text;
}

double read_out_of_range_decimal(std::string_view text) {
  // Made once, thread-safely, and kept for the life of the process; the process's own locale is
  // not touched.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  // strtod_l reads up to a terminating null, which a string_view need not have.
  const std::string copy(text);
  return strtod_l(copy.c_str(), nullptr, c_locale);
}

}  // namespace kolvo
