// Decimal numbers as the server's SVG writes them, read the same way whatever
// locale the process runs in (the Qt side may set one with a decimal comma).
#pragma once

#include <optional>
#include <string_view>

namespace kolvo::ui {

// The nearest double to a text known to be a number; overflow gives
// infinity, underflow zero.
double decimal_value(std::string_view digits);

// An optional sign, digits with an optional point (5., .5), an optional
// exponent; or inf, infinity, nan in any case. Else none, "" included.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace kolvo::ui
