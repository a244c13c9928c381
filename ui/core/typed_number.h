// What a person types into a number field, read alike under every locale.
// The locale's decimal sign and a point are both decimal signs. A group
// separator is never taken: such a text is refused with the number it would
// make, never read off by a power of ten ("0.2" is never 2).
//
// A point where the locale groups with points ("3.175" in German) reads 3.175
// or 3175; the field's range rules one out when it can (no cutter is 3175 mm
// wide), else the text is refused and the sentence gives both ways. Spaces
// are refused too, even where the locale groups with one ("1 000" in
// French). In a whole-number field a point before groups of three zeros
// ("1.000") is refused under every locale, offering 1 and 1000. A unit after
// the number is taken when it is the field's ("0.2 mm") and refused by name
// otherwise. Digits of any script (Persian "۷۵۰") read as their values, and
// full-width forms ("０．２") as what they stand for (NFKC).
#pragma once

#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kolvo::ui {

// Each sign as code points, from Qt's QLocale. The digits are zero and the
// nine code points after it.
struct NumberSigns {
  std::u32string decimal = U".";
  std::u32string group = U",";
  std::u32string minus = U"-";
  char32_t zero = U'0';
};

// At most `decimals` nonzero decimals; `unit` is what the field shows beside
// it (UTF-8, "mm"; empty for none), which a text may repeat after the number.
struct NumberRule {
  int decimals = 6;
  double minimum = -std::numeric_limits<double>::infinity();
  double maximum = std::numeric_limits<double>::infinity();
  std::string unit;
};

enum class TypedNumberFault {
  not_a_number,       // empty, letters, an exponent, a second sign or decimal sign
  group_separator,    // a thousands separator; `thousands` the number without it, when it makes one
  two_readings,       // a point that may be decimal or thousands, both readings in range
  too_many_decimals,  // more nonzero decimals than the field keeps
  space,              // a blank inside the number; `thousands` the number without it, when it makes one
  unit,               // letters after the number that are not the field's unit; `word` holds them
  out_of_range,       // a number outside the field's range
};

struct TypedNumberRefusal {
  TypedNumberFault fault = TypedNumberFault::not_a_number;
  // Readings the sentence may offer (the point as decimal sign, the
  // separators dropped), each only where the fault says.
  double decimal = 0;
  double thousands = 0;
  bool has_thousands = false;  // `thousands` is a number the field takes
  std::string word;            // the unit refused (UTF-8)

  friend bool operator==(const TypedNumberRefusal&, const TypedNumberRefusal&) = default;
};

// `text` is UTF-8: blanks around it dropped; an optional '+', '-', U+2212 or
// the locale's minus; digits (ASCII or the locale's) with at most one decimal
// sign and digits on at least one side ("5.", ".5"); perhaps the field's
// unit. Minus zero reads as zero.
Result<double, TypedNumberRefusal> read_typed_number(std::string_view text, const NumberSigns& signs,
                                                     const NumberRule& rule);

// In English, e.g. "Kerf: a number from 0 to 1 mm",
// "Cutter diameter: type 3,175 or 3175", "Board length: 1000 without the space".
// `caption` is the field's subject without unit (empty: the sentence starts
// with a capital); `shown` writes a value in the locale's signs and digits.
std::string typed_number_sentence(const TypedNumberRefusal& refusal, const NumberRule& rule, const NumberSigns& signs,
                                  std::string_view caption, const std::function<std::string(double)>& shown);

}  // namespace kolvo::ui
