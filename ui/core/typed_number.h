// What a person types into a number field, read the same way under every
// locale. The window shows numbers in the user's locale (a decimal comma in
// German); what is typed may carry the locale's decimal sign or a point,
// and either is the decimal sign. A group separator is never meant in a
// field of lengths and counts: a text that uses one is refused, never read
// with its value changed by a power of ten ("0.2" is never 2, "2.440" under a
// locale grouping with points neither 2440 nor 2.44 without a word).
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kolvo::ui {

// How the user's locale writes a number, each sign as its code points (Qt's
// QLocale gives them). The digits are zero and the nine code points after it.
struct NumberSigns {
  std::u32string decimal = U".";
  std::u32string group = U",";
  std::u32string minus = U"-";
  char32_t zero = U'0';
};

enum class TypedNumberFault {
  not_a_number,         // empty, letters, an exponent, blanks inside, a second sign or decimal sign
  group_separator,      // the locale's group separator where no decimal sign can be meant
  too_many_decimals,    // more nonzero decimals than the field keeps
};

// The number `text` (UTF-8) names: blanks around it dropped; an optional
// '+', '-', U+2212 or the locale's minus; digits (ASCII or the locale's)
// with at most one decimal sign, a point or the locale's own, and digits on
// at least one side of it ("5.", ".5"); at most `decimals` decimals that are
// not zero. Minus zero reads as zero. The range is the caller's to judge.
Result<double, TypedNumberFault> read_typed_number(std::string_view text, const NumberSigns& signs, int decimals);

}  // namespace kolvo::ui
