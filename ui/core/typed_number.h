// What a person types into a number field, read the same way under every
// locale. The window shows numbers in the user's locale (a decimal comma in
// German); what is typed may carry the locale's decimal sign or a point,
// and either is the decimal sign. A group separator is never taken: a text
// that uses one is refused with the number it would have made, never read
// with its value changed by a power of ten ("0.2" is never 2).
//
// A point where the locale groups thousands with points ("3.175" in German)
// has two readings, 3.175 and 3175. The field's range decides when it rules
// one out (no cutter is 3175 mm wide, so 3.175 it is); when both fit, the
// text is refused and the sentence gives both ways to write the value.
// Spaces are refused too, also where the locale groups with one ("1 000" in
// French): the sentence names the space and the number without it. A unit
// after the number is taken when it is the one the field shows ("0.2 mm"),
// and refused by name otherwise.
#pragma once

#include <functional>
#include <limits>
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

// What a field takes: at most `decimals` decimals that are not zero, a value
// from `minimum` to `maximum`, and the unit it shows beside it (UTF-8,
// "mm"; empty when none), which a typed text may repeat after the number.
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
  // The readings the sentence may offer: the point as the decimal sign, and
  // the separators dropped; each only where the fault says.
  double decimal = 0;
  double thousands = 0;
  bool has_thousands = false;  // `thousands` is a number the field takes
  std::string word;            // the unit refused (UTF-8)

  friend bool operator==(const TypedNumberRefusal&, const TypedNumberRefusal&) = default;
};

// The number `text` (UTF-8) names under `rule`: blanks around it dropped; an
// optional '+', '-', U+2212 or the locale's minus; digits (ASCII or the
// locale's) with at most one decimal sign, a point or the locale's own, and
// digits on at least one side of it ("5.", ".5"); then perhaps the field's
// unit. Minus zero reads as zero.
Result<double, TypedNumberRefusal> read_typed_number(std::string_view text, const NumberSigns& signs,
                                                     const NumberRule& rule);

// The sentence beside a field that refused a text, in English: "Kerf: a
// number from 0 to 1 mm", "Cutter diameter: type 3,175 or 3175", "Board
// length: 1000 without the space". `caption` is the field's subject without
// its unit (empty: the sentence starts with a capital); `shown` writes a
// value as the field shows it (the locale's decimal sign and digits).
std::string typed_number_sentence(const TypedNumberRefusal& refusal, const NumberRule& rule, const NumberSigns& signs,
                                  std::string_view caption, const std::function<std::string(double)>& shown);

}  // namespace kolvo::ui
