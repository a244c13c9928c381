#include "ui/core/typed_number.h"

#include "base/unicode.h"
#include "ui/core/decimal_text.h"

namespace kolvo::ui {

namespace {

bool starts_with(std::u32string_view text, std::u32string_view prefix) {
  return !prefix.empty() && text.starts_with(prefix);
}

// The digit a code point stands for, ASCII or the locale's, or -1.
int digit_of(char32_t c, char32_t zero) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= zero && c <= zero + 9) return static_cast<int>(c - zero);
  return -1;
}

// Whether the unsigned text reads as thousands grouped with points: one to
// three digits not starting with a zero, then groups of a point and three
// digits, then perhaps the locale's decimal sign and decimals ("2.440",
// "1.000.000", "1.000,5"). Typed where points group, these may mean either.
bool shaped_as_point_groups(std::u32string_view text, const NumberSigns& signs) {
  std::size_t i = 0;
  const auto digits_from = [&](std::size_t most) {
    std::size_t count = 0;
    while (i < text.size() && count < most && digit_of(text[i], signs.zero) >= 0) ++i, ++count;
    return count;
  };
  if (text.empty() || digit_of(text.front(), signs.zero) == 0) return false;
  const std::size_t lead = digits_from(3);
  if (lead == 0) return false;
  std::size_t groups = 0;
  while (i < text.size() && text[i] == U'.') {
    ++i;
    if (digits_from(3) != 3) return false;
    ++groups;
  }
  if (groups == 0) return false;
  if (i == text.size()) return true;
  if (!starts_with(text.substr(i), signs.decimal)) return false;
  i += signs.decimal.size();
  while (i < text.size() && digit_of(text[i], signs.zero) >= 0) ++i;
  return i == text.size();
}

}  // namespace

Result<double, TypedNumberFault> read_typed_number(std::string_view text, const NumberSigns& signs, int decimals) {
  using Fault = Unexpected<TypedNumberFault>;
  const std::u32string code_points = unicode::decode_utf8(unicode::trim_white_space(text));
  std::u32string_view rest = code_points;
  // The plain number in ASCII, built as it is read: sign, digits, point.
  std::string plain;
  if (starts_with(rest, signs.minus)) {
    plain += '-';
    rest.remove_prefix(signs.minus.size());
  } else if (!rest.empty() && (rest.front() == U'-' || rest.front() == U'\u2212' || rest.front() == U'+')) {
    if (rest.front() != U'+') plain += '-';
    rest.remove_prefix(1);
  }
  // A point is a decimal sign even where the locale groups with it, unless
  // the text is shaped as such groups: then the typist may have meant either.
  if (signs.group == U"." && signs.decimal != U"." && shaped_as_point_groups(rest, signs))
    return Fault{TypedNumberFault::group_separator};
  // The locale's group separator, where it is no point, is a fault of its
  // own, for a sentence that says so.
  bool has_group = false;
  int decimal_signs = 0;
  std::size_t digits = 0;
  std::size_t nonzero_decimals = 0;  // the decimals up to the last that is not zero
  std::size_t decimals_seen = 0;
  while (!rest.empty()) {
    if (const int digit = digit_of(rest.front(), signs.zero); digit >= 0) {
      plain += static_cast<char>('0' + digit);
      ++digits;
      if (decimal_signs > 0) {
        ++decimals_seen;
        if (digit != 0) nonzero_decimals = decimals_seen;
      }
      rest.remove_prefix(1);
      continue;
    }
    std::size_t sign_size = 0;
    if (rest.front() == U'.') {
      sign_size = 1;
    } else if (starts_with(rest, signs.decimal)) {
      sign_size = signs.decimal.size();
    } else if (starts_with(rest, signs.group)) {
      has_group = true;
      rest.remove_prefix(signs.group.size());
      continue;
    } else {
      return Fault{TypedNumberFault::not_a_number};
    }
    ++decimal_signs;
    plain += '.';
    rest.remove_prefix(sign_size);
  }
  if (has_group) return Fault{digits == 0 ? TypedNumberFault::not_a_number : TypedNumberFault::group_separator};
  if (digits == 0) return Fault{TypedNumberFault::not_a_number};
  if (decimal_signs > 1) return Fault{TypedNumberFault::not_a_number};
  if (nonzero_decimals > static_cast<std::size_t>(decimals < 0 ? 0 : decimals))
    return Fault{TypedNumberFault::too_many_decimals};
  const double value = decimal_value(plain);
  return value == 0.0 ? 0.0 : value;
}

}  // namespace kolvo::ui
