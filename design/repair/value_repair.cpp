/*
 * Turns one saved value into something its schema entry accepts, or drops it so that the default
 * applies. repair_value picks a routine by the entry's kind; that routine reads the value
 * leniently and gives back either a value, with a note if something was clamped or left out, or no
 * value and a note. List kinds first go through value_as_elements, so a lone number or a
 * comma-separated text is handled like a list. Choices go through match_option and come out in the
 * schema's spelling. No state is kept between calls.
 */
#include "design/repair/value_repair.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/numeric.h"
#include "base/unicode.h"
#include "design/components/setting_readers.h"
#include "design/repair/value_text.h"

namespace kolvo::design::repair {
namespace {

std::string joined(std::span<const std::string> texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += texts[i];
  }
  return out;
}

// A finite number read from the value: a Number as it is, a Text trimmed and
// read as a decimal; none for a list, a text that does not read, or a
// non-finite number.
std::optional<double> finite_number_of(const document::ParamValue& value) {
  std::optional<double> number;
  if (const double* x = value.number_if()) number = *x;
  if (const std::string* text = value.text_if()) number = read_decimal_text(unicode::trim_white_space(*text));
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

// The repaired value built in place: moving a temporary value into the
// optional trips g++ 12's false "may be used uninitialized" on the variant.
template <typename T>
ValueRepair repaired(T&& value, std::optional<std::string> note = std::nullopt) {
  ValueRepair repair;
  repair.value.emplace(std::forward<T>(value));
  repair.note = std::move(note);
  return repair;
}

// The note is a required argument, so a value is not dropped without a message.
ValueRepair reset(std::string note) { return {std::nullopt, std::move(note)}; }

// Takes a number or a text that reads as one: in a range of 1 to 10 the text " 7 " comes out as
// the number 7 without a note, while 12 becomes 10 with the note "12 is above 10; clamped". A
// value equal to a bound is left alone.
ValueRepair repair_number(const document::NumberSetting& entry, const document::ParamValue& value) {
  const std::string shown = param_value_text(value);
  std::optional<double> x = finite_number_of(value);
  // The comparisons below need a finite number: NaN is neither below the minimum nor above the
  // maximum and would pass as it is.
  if (!x) return reset(shown + " is not a number; reset to the default");
  if (*x < entry.min) return repaired(entry.min, shown + " is below " + param_value_text(entry.min) + "; clamped");
  if (*x > entry.max) return repaired(entry.max, shown + " is above " + param_value_text(entry.max) + "; clamped");
  return repaired(*x);
}

// A number is matched through its text, so 3 finds the option "3". A match that differs in case or
// outer white space takes the option's spelling without a note.
ValueRepair repair_choice(const document::ChoiceSetting& entry, const document::ParamValue& value) {
  const std::string shown = param_value_text(value);
  const std::string refused = "'" + shown + "' is not one of [" + joined(entry.options) + "]; reset to the default";
  // Refused before matching, since a list's text such as "[a]" could equal an option.
  if (value.list_if() != nullptr) return reset(refused);
  std::optional<std::string> match = match_option(entry.options, shown);
  if (!match) return reset(refused);
  return repaired(std::move(*match));
}

// Only a list is refused. A number becomes its text without a note, and a text comes back
// untrimmed, even when empty.
ValueRepair repair_text(const document::ParamValue& value) {
  if (value.list_if() != nullptr) return reset(param_value_text(value) + " is not text; reset to the default");
  if (value.number_if() != nullptr) return repaired(param_value_text(value));
  return {value, std::nullopt};
}

// One element that is not a finite number resets the whole list, while one out of bounds is only
// pulled to the nearer bound. An empty list, or a text with nothing between its commas, gives an
// empty list without a note.
ValueRepair repair_int_list(const document::IntListSetting& entry, const document::ParamValue& value) {
  const std::string shown = param_value_text(value);
  document::ParamValue::List kept;
  bool clamped = false;
  for (const document::ParamValue& element : value_as_elements(value)) {
    std::optional<double> x = element.list_if() != nullptr ? std::nullopt : finite_number_of(element);
    if (!x) return reset(shown + " is not a list of whole numbers; reset to the default");
    const double rounded = round_half_up(*x);
    const std::int32_t whole = clamp(saturating_cast<std::int32_t>(rounded), entry.min, entry.max);
    // Compared with the rounded number, not the one given, so that rounding alone is not reported:
    // with bounds 0 and 10, 2.4 becomes 2 silently, while 12.6 rounds to 13, becomes 10 and sets
    // the flag. Comparing as doubles also catches a number that the cast to 32 bits had to change.
    if (static_cast<double>(whole) != rounded) clamped = true;
    kept.emplace_back(static_cast<double>(whole));
  }
  if (!clamped) return repaired(std::move(kept));
  return repaired(std::move(kept), shown + " has entries outside [" + std::to_string(entry.min) + ", " +
                                       std::to_string(entry.max) + "]; clamped");
}

// Unlike the whole-number list, this keeps what matches and drops the rest. With options "oak" and
// "ash", the text "Oak, elm" keeps "oak" and names "elm" in the note. Order and repeats among the
// kept elements stay as given.
ValueRepair repair_choice_list(const document::ChoiceListSetting& entry, const document::ParamValue& value) {
  document::ParamValue::List kept;
  std::vector<std::string> rejected;
  for (const document::ParamValue& element : value_as_elements(value)) {
    std::optional<std::string> match;
    if (element.list_if() == nullptr) match = match_option(entry.options, param_value_text(element));
    if (match) {
      kept.emplace_back(std::move(*match));
    } else {
      rejected.push_back(param_value_text(element));
    }
  }
  // Tested before kept.empty(): an empty input rejects nothing and stays an empty list, whereas a
  // reset needs a rejected element and none kept.
  if (rejected.empty()) return repaired(std::move(kept));
  std::string note = "[" + joined(rejected) + "] are not among [" + joined(entry.options) + "]";
  if (kept.empty()) return reset(note + "; reset to the default");
  return repaired(std::move(kept), note + "; left them out of the list in use");
}

// Has no failing case and writes no note. A number or nested list inside becomes its text; text
// elements of a list keep their outer white space, since only a text split at commas is trimmed.
ValueRepair repair_text_list(const document::ParamValue& value) {
  document::ParamValue::List texts;
  for (const document::ParamValue& element : value_as_elements(value)) {
    if (element.text_if() != nullptr) {
      texts.push_back(element);
    } else {
      texts.emplace_back(param_value_text(element));
    }
  }
  return repaired(std::move(texts));
}

}  // namespace

// Two passes, so that an exact match later in the list wins over a looser one before it: with
// options "Oak" and "oak", the text "oak" gives the second and "OAK" the first.
std::optional<std::string> match_option(std::span<const std::string> options, std::string_view text) {
  for (const std::string& option : options) {
    if (option == text) return option;
  }
  const std::string wanted = unicode::to_lower(unicode::trim_white_space(text));
  for (const std::string& option : options) {
    if (unicode::to_lower(option) == wanted) return option;
  }
  return std::nullopt;
}

std::vector<document::ParamValue> value_as_elements(const document::ParamValue& value) {
  if (const document::ParamValue::List* list = value.list_if()) return *list;
  if (value.number_if() != nullptr) return {value};
  std::vector<document::ParamValue> elements;
  // Only a text is left here, so its pointer can be followed. The pieces are views into the value,
  // hence the copy into a string; "3, ,5" gives the texts "3" and "5".
  for (std::string_view piece : mark_base::split_on_char(*value.text_if(), ',')) {
    std::string_view trimmed = unicode::trim_white_space(piece);
    if (!trimmed.empty()) elements.emplace_back(std::string(trimmed));
  }
  return elements;
}

// Each accessor's pointer is followed untested, which relies on kind() naming the alternative the
// entry holds.
ValueRepair repair_value(const document::SettingEntry& entry, const document::ParamValue& value) {
  switch (entry.kind()) {
    case document::SettingKind::Number:
      return repair_number(*entry.number(), value);
    case document::SettingKind::Choice:
      return repair_choice(*entry.choice(), value);
    case document::SettingKind::Text:
      return repair_text(value);
    case document::SettingKind::IntList:
      return repair_int_list(*entry.int_list(), value);
    case document::SettingKind::ChoiceList:
      return repair_choice_list(*entry.choice_list(), value);
    case document::SettingKind::TextList:
      return repair_text_list(value);
  }
  // A kind outside the cases passes its value through unchanged and without a note.
  return {value, std::nullopt};
}

}  // namespace kolvo::design::repair
