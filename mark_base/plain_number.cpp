/*
 * Writes a double as decimal text from its shortest digits and the position of their point.
 * Special values and zero are answered first; the rest is set out plainly or in scientific form.
 */
#include "mark_base/plain_number.h"

#include <cmath>

#include "base/float_text.h"

namespace kolvo::mark_base {

std::string format_plain_number(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  std::string out = std::signbit(x) ? "-" : "";
  if (x == 0.0) return out + "0.0";

  ShortestDigits d = shortest_digits(x);
  const std::string& digits = d.digits;
  const int n = static_cast<int>(digits.size());
  const int e = d.point - 1;  // magnitude = d1.d2...dn x 10^e

  if (e >= -3 && e <= 6) {
    if (e < 0) {
      out += "0.";
      // With digits "5" and e = -2 one zero goes in: "0.05".
      out.append(static_cast<std::size_t>(-e - 1), '0');
      out += digits;
    } else {
      const int whole = e + 1;
      // 1200 with digits "12" has whole = 4, so two zeros are added.
      if (n <= whole) {
        out += digits;
        out.append(static_cast<std::size_t>(whole - n), '0');
        out += ".0";
      } else {
        out += digits.substr(0, static_cast<std::size_t>(whole));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(whole));
      }
    }
    return out;
  }
  out += digits[0];
  out += '.';
  out += n > 1 ? digits.substr(1) : std::string("0");
  out += 'E';
  out += std::to_string(e);
  return out;
}

}  // namespace kolvo::mark_base
