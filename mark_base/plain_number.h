// The number text of settings values and of the messages that quote them.
#pragma once

#include <string>

namespace kolvo::mark_base {

// Shortest round-trip digits, always with a fractional part, and in scientific
// form ("1.0E7", "1.0E-4") when the decimal exponent is below -3 or above 6:
// 1 -> "1.0", 9999999 -> "9999999.0", 0.001 -> "0.001", -0.0 -> "-0.0";
// "NaN", "Infinity", "-Infinity" for the non-finite values.
std::string format_plain_number(double x);

}  // namespace kolvo::mark_base
