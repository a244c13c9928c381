// Correctly rounded decimal-to-double conversion that never depends on the
// process locale (the GUI sets one), for the scanner's number runs and the
// text-to-number rule of the == operator.
#pragma once

#include <optional>
#include <string_view>

namespace kolvo::definition {

// The whole text as digits with an optional fraction (digits on at least one
// side of the point) and, when `allow_exponent`, an optional exponent (e or E,
// optional sign, digits); no sign, blanks, hexadecimal or words. Values beyond
// the double range round to infinity or zero.
std::optional<double> read_unsigned_decimal(std::string_view text, bool allow_exponent);

// The language's conversion: an optional + or -, then an unsigned decimal with
// optional exponent, or inf, infinity or nan in any letter case. Nothing else,
// white space included.
std::optional<double> text_to_number(std::string_view text);

}  // namespace kolvo::definition
