#include "ui/core/typed_number.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/unicode.h"
#include "ui/core/decimal_text.h"

namespace kolvo::ui {

namespace {

using Fault = TypedNumberFault;
using Refused = Unexpected<TypedNumberRefusal>;

Refused refused(Fault fault) {
  TypedNumberRefusal refusal;
  refusal.fault = fault;
  return Refused{refusal};
}

// Bounds at or beyond this are "no bound" to a reader (the forms' stand-in
// for an open end).
constexpr double kOpenBound = 1e9;

bool starts_with(std::u32string_view text, std::u32string_view prefix) {
  return !prefix.empty() && text.starts_with(prefix);
}

// ASCII, the locale's, or any other script's decimal digit (Persian ۷,
// Arabic-Indic ٧, Devanagari ७), else -1.
int digit_of(char32_t c, char32_t zero) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= zero && c <= zero + 9) return static_cast<int>(c - zero);
  return unicode::decimal_digit_value(c);
}

// The Arabic decimal separator, which Persian and Arabic keyboards type
// whatever the locale.
constexpr char32_t kArabicDecimalSign = U'\u066B';

// A blank a typist or a paste may put between digits: the ASCII space and
// the no-break, narrow no-break, thin and figure spaces locales group with.
bool is_blank(char32_t c) {
  return c == U' ' || c == U'\u00A0' || c == U'\u202F' || c == U'\u2009' || c == U'\u2007' || c == U'\t';
}

bool is_sign(char32_t c) { return c == U'+' || c == U'-' || c == U'\u2212'; }

// A code point of a word after the number ("mm", "°", "%"): none of the
// number's own signs, digits or blanks.
bool is_word_char(char32_t c, const NumberSigns& signs) {
  if (digit_of(c, signs.zero) >= 0 || is_blank(c) || is_sign(c) || c == U'.' || c == kArabicDecimalSign) return false;
  const auto in = [c](const std::u32string& sign) { return sign.find(c) != std::u32string::npos; };
  return !in(signs.decimal) && !in(signs.group) && !in(signs.minus);
}

std::u32string_view trim_blanks(std::u32string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

char32_t ascii_lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c; }

bool ends_with_unit(std::u32string_view text, std::u32string_view unit) {
  if (unit.empty() || text.size() < unit.size()) return false;
  const std::u32string_view end = text.substr(text.size() - unit.size());
  return std::equal(end.begin(), end.end(), unit.begin(), unit.end(),
                    [](char32_t a, char32_t b) { return ascii_lower(a) == ascii_lower(b); });
}

// One reading of the digits: its value and how many decimals it has up to
// the last that is not zero.
struct Reading {
  double value = 0;
  std::size_t decimals = 0;
};

// The unsigned text as one plain number: digits (ASCII or the locale's)
// with at most one decimal sign, a point or the locale's own; the code
// points `skip` passes are dropped first. None for anything else.
template <class Skip>
std::optional<Reading> plain_reading(std::u32string_view text, const NumberSigns& signs, Skip skip) {
  std::string plain;
  std::size_t digits = 0;
  int decimal_signs = 0;
  std::size_t decimals_seen = 0;
  Reading reading;
  while (!text.empty()) {
    if (skip(text.front())) {
      text.remove_prefix(1);
      continue;
    }
    if (const int digit = digit_of(text.front(), signs.zero); digit >= 0) {
      plain += static_cast<char>('0' + digit);
      ++digits;
      if (decimal_signs > 0) {
        ++decimals_seen;
        if (digit != 0) reading.decimals = decimals_seen;
      }
      text.remove_prefix(1);
      continue;
    }
    std::size_t sign_size = 0;
    if (text.front() == U'.' || text.front() == kArabicDecimalSign)
      sign_size = 1;
    else if (starts_with(text, signs.decimal))
      sign_size = signs.decimal.size();
    else
      return std::nullopt;
    if (++decimal_signs > 1) return std::nullopt;
    plain += '.';
    text.remove_prefix(sign_size);
  }
  if (digits == 0) return std::nullopt;
  reading.value = decimal_value(plain);
  return reading;
}

std::optional<Reading> plain_reading(std::u32string_view text, const NumberSigns& signs) {
  return plain_reading(text, signs, [](char32_t) { return false; });
}

// Whether the unsigned text reads as thousands grouped by separators `is_separator`
// passes: one to three digits not starting with a zero, then groups of one
// separator and three digits, then perhaps a decimal sign and decimals
// ("2.440", "1 000 000", "1,000.5").
template <class Separator>
bool shaped_as_groups(std::u32string_view text, const NumberSigns& signs, Separator is_separator) {
  std::size_t i = 0;
  const auto digits_from = [&](std::size_t most) {
    std::size_t count = 0;
    while (i < text.size() && count < most && digit_of(text[i], signs.zero) >= 0) ++i, ++count;
    return count;
  };
  if (text.empty() || digit_of(text.front(), signs.zero) == 0) return false;
  if (digits_from(3) == 0) return false;
  std::size_t groups = 0;
  while (i < text.size() && is_separator(text[i])) {
    ++i;
    if (digits_from(3) != 3) return false;
    ++groups;
  }
  if (groups == 0) return false;
  if (i == text.size()) return true;
  const std::u32string_view rest = text.substr(i);
  if (starts_with(rest, signs.decimal))
    i += signs.decimal.size();
  else if (rest.front() == U'.' && !is_separator(U'.'))
    i += 1;
  else
    return false;
  while (i < text.size() && digit_of(text[i], signs.zero) >= 0) ++i;
  return i == text.size();
}

class Judge {
 public:
  Judge(const NumberRule& rule, bool negative) : rule_(rule), negative_(negative) {}

  bool whole() const { return rule_.decimals <= 0; }

  double value_of(const Reading& reading) const {
    const double value = negative_ ? -reading.value : reading.value;
    return value == 0.0 ? 0.0 : value;
  }
  bool takes(const std::optional<Reading>& reading) const {
    if (!reading || reading->decimals > static_cast<std::size_t>(std::max(rule_.decimals, 0))) return false;
    const double value = value_of(*reading);
    return value >= rule_.minimum && value <= rule_.maximum;
  }
  // The reading taken, or why not.
  Result<double, TypedNumberRefusal> judge(const Reading& reading) const {
    TypedNumberRefusal refusal;
    refusal.decimal = value_of(reading);
    if (reading.decimals > static_cast<std::size_t>(std::max(rule_.decimals, 0))) {
      refusal.fault = Fault::too_many_decimals;
      return Refused{refusal};
    }
    if (!takes(reading)) {
      refusal.fault = Fault::out_of_range;
      return Refused{refusal};
    }
    return refusal.decimal;
  }
  // A point that may group thousands or mark decimals: both readings offered.
  Refused both_readings(const Reading& decimal, const Reading& thousands) const {
    TypedNumberRefusal refusal;
    refusal.fault = Fault::two_readings;
    refusal.decimal = value_of(decimal);
    refusal.thousands = value_of(thousands);
    refusal.has_thousands = true;
    return Refused{refusal};
  }
  // A refusal offering the number the separators made, when the field takes it.
  Refused offering(Fault fault, const std::optional<Reading>& thousands) const {
    TypedNumberRefusal refusal;
    refusal.fault = fault;
    if (takes(thousands)) {
      refusal.thousands = value_of(*thousands);
      refusal.has_thousands = true;
    }
    return Refused{refusal};
  }

 private:
  const NumberRule& rule_;
  bool negative_;
};

// The unsigned number after its sign.
Result<double, TypedNumberRefusal> read_unsigned(std::u32string_view text, const NumberSigns& signs,
                                                 const Judge& judge) {
  // Blanks between digits: never a group separator, whatever the locale's.
  if (std::ranges::any_of(text, is_blank)) {
    std::optional<Reading> without;
    if (shaped_as_groups(text, signs, is_blank)) without = plain_reading(text, signs, is_blank);
    if (!without && !plain_reading(text, signs, is_blank)) return refused(Fault::not_a_number);
    return judge.offering(Fault::space, without);
  }
  // The locale's group separator, where it is no point.
  if (signs.group != U"." && text.find(signs.group) != std::u32string_view::npos) {
    const auto is_group = [&](char32_t c) { return signs.group.size() == 1 && c == signs.group.front(); };
    std::optional<Reading> without;
    if (shaped_as_groups(text, signs, is_group)) without = plain_reading(text, signs, is_group);
    if (std::ranges::none_of(text, [&](char32_t c) { return digit_of(c, signs.zero) >= 0; }))
      return refused(Fault::not_a_number);
    return judge.offering(Fault::group_separator, without);
  }
  const auto is_point = [](char32_t c) { return c == U'.'; };
  // In a whole-number field a point before groups of three zeros ("1.000")
  // is a thousands separator far more often than decimals, under any
  // locale: refused, offering both readings.
  if (judge.whole() && shaped_as_groups(text, signs, is_point)) {
    const std::optional<Reading> as_decimal = plain_reading(text, signs);
    const std::optional<Reading> as_thousands = plain_reading(text, signs, is_point);
    if (as_decimal && as_thousands && as_decimal->decimals == 0) return judge.both_readings(*as_decimal, *as_thousands);
  }
  // A point where points group: the range picks the reading when it rules
  // the other out.
  if (signs.group == U"." && signs.decimal != U"." && shaped_as_groups(text, signs, is_point)) {
    const std::optional<Reading> as_decimal = plain_reading(text, signs);
    const std::optional<Reading> as_thousands = plain_reading(text, signs, is_point);
    const bool decimal_fits = judge.takes(as_decimal);
    const bool thousands_fits = judge.takes(as_thousands);
    if (decimal_fits && !thousands_fits) return judge.value_of(*as_decimal);
    if (decimal_fits) return judge.both_readings(*as_decimal, *as_thousands);
    if (thousands_fits) return judge.offering(Fault::group_separator, as_thousands);
    if (as_decimal) return judge.judge(*as_decimal);
    return refused(Fault::out_of_range);
  }
  const std::optional<Reading> plain = plain_reading(text, signs);
  if (!plain) return refused(Fault::not_a_number);
  return judge.judge(*plain);
}

Result<double, TypedNumberRefusal> read_number(std::u32string_view rest, const NumberSigns& signs,
                                               const NumberRule& rule) {
  bool negative = false;
  if (starts_with(rest, signs.minus)) {
    negative = true;
    rest.remove_prefix(signs.minus.size());
  } else if (!rest.empty() && is_sign(rest.front())) {
    negative = rest.front() != U'+';
    rest.remove_prefix(1);
  }
  return read_unsigned(rest, signs, Judge(rule, negative));
}

}  // namespace

Result<double, TypedNumberRefusal> read_typed_number(std::string_view text, const NumberSigns& signs,
                                                     const NumberRule& rule) {
  // Compatibility forms read as what they stand for: the full-width digits,
  // point and minus a Japanese or Chinese input method types ("０．２").
  const std::string normal = unicode::to_nfkc(text);
  const std::u32string code_points = unicode::decode_utf8(unicode::trim_white_space(normal));
  std::u32string_view rest = trim_blanks(code_points);
  // The unit the field shows beside it may be typed or pasted after the number.
  const std::u32string unit = unicode::decode_utf8(rule.unit);
  if (ends_with_unit(rest, unit)) rest = trim_blanks(rest.substr(0, rest.size() - unit.size()));
  // Another word after a number is refused by name.
  std::size_t word_at = rest.size();
  while (word_at > 0 && (is_word_char(rest[word_at - 1], signs) || is_blank(rest[word_at - 1]))) --word_at;
  const std::u32string_view word = trim_blanks(rest.substr(word_at));
  if (!word.empty()) {
    const std::u32string_view number = trim_blanks(rest.substr(0, word_at));
    const Result<double, TypedNumberRefusal> before = read_number(number, signs, NumberRule{});
    if (number.empty() || (!before && before.error().fault == Fault::not_a_number))
      return refused(Fault::not_a_number);
    TypedNumberRefusal refusal;
    refusal.fault = Fault::unit;
    for (const char32_t c : word) unicode::append_utf8(refusal.word, c);
    return Refused{refusal};
  }
  return read_number(rest, signs, rule);
}

namespace {

bool is_open(double bound) { return !std::isfinite(bound) || std::abs(bound) >= kOpenBound; }

// "“.”", or "“.” or “,”" where the locale's decimal sign is another.
std::string decimal_signs_text(const NumberSigns& signs) {
  std::string text = "\u201C.\u201D";
  if (signs.decimal == U".") return text;
  text += " or \u201C";
  for (const char32_t c : signs.decimal) unicode::append_utf8(text, c);
  return text + "\u201D";
}

}  // namespace

std::string typed_number_sentence(const TypedNumberRefusal& refusal, const NumberRule& rule, const NumberSigns& signs,
                                  std::string_view caption, const std::function<std::string(double)>& shown) {
  const bool tight_unit = rule.unit == "\u00B0" || rule.unit == "%";
  const auto amount = [&](double value) {
    if (rule.unit.empty()) return shown(value);
    return shown(value) + (tight_unit ? "" : " ") + rule.unit;
  };
  const std::string kind = rule.decimals <= 0 ? "a whole number" : "a number";
  std::string range;
  const bool low = !is_open(rule.minimum);
  const bool high = !is_open(rule.maximum);
  if (low && high)
    range = kind + " from " + shown(rule.minimum) + " to " + amount(rule.maximum);
  else if (low)
    range = kind + " of at least " + amount(rule.minimum);
  else if (high)
    range = kind + " of at most " + amount(rule.maximum);
  else
    range = kind + (rule.unit.empty() ? "" : " in " + rule.unit);

  std::string said;
  switch (refusal.fault) {
    case Fault::two_readings:
      said = "write " + shown(refusal.decimal) + " or " + shown(refusal.thousands) + " (the point may mean either)";
      break;
    case Fault::group_separator:
      if (refusal.has_thousands)
        said = "write " + shown(refusal.thousands) + " without thousands separators";
      else
        said = range + (rule.decimals > 0 ? ", its decimals after " + decimal_signs_text(signs) : "");
      break;
    case Fault::space:
      said = refusal.has_thousands ? "write " + shown(refusal.thousands) + " without the space" : range + ", without spaces";
      break;
    case Fault::unit:
      said = range + ", without \u201C" + refusal.word + "\u201D";
      break;
    case Fault::not_a_number:
    case Fault::too_many_decimals:
    case Fault::out_of_range:
      said = range;
      break;
  }
  if (caption.empty()) {
    if (!said.empty() && said.front() >= 'a' && said.front() <= 'z') said.front() = static_cast<char>(said.front() - 'a' + 'A');
    return said;
  }
  return std::string(caption) + ": " + said;
}

}  // namespace kolvo::ui
