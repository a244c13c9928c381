// Lenient readers of one item setting, for values written by hand in older
// documents: a number may arrive as a text, and a text may be padded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mark_base/settings.h"

namespace kolvo::design {

// A text that reads whole as a decimal float: an optional sign, digits with an
// optional point, an optional exponent, or the words for infinity and
// not-a-number in any letter case. Nothing is trimmed; none when it does not read.
std::optional<double> read_decimal_text(std::string_view text);

// The key's number: a Number as it is, a Text that reads whole as a decimal
// float once trimmed of white space (" 0.4 ", "1e3", "inf"); the default for an
// absent key, a list or a text that does not read ("12mm"). Notes no read.
double setting_number_or(const mark_base::Settings& settings, std::string_view key, double default_value);

// A Number by format_plain_number (3 gives "3.0"), a Text trimmed of white
// space, the empty text for a list or no value.
std::string setting_text(const mark_base::SettingValue* value);

}  // namespace kolvo::design
