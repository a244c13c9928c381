/*
 * Checks settings values against schema entries in two ways, and words the name of a stock. Both
 * checks walk the entries in order, look each key up in the values and return the first failure as
 * a sentence. validate_settings reads with the entry's default as the fallback, while
 * check_given_settings skips a missing key and refuses a value of the wrong kind. The strict path
 * hands each value it finds to check_given_value, which picks a helper by the entry's kind and
 * uses the same helpers for the elements of a list.
 */
#include "document/settings/settings_validation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "base/float_text.h"
#include "base/given_number.h"
#include "base/unicode.h"
#include "document/settings/stock_settings.h"
#include "definition/expr/decimal_text.h"

namespace kolvo::document {
namespace {

// An exact match with case counted, so "Yes" is not the option "yes". An empty option list refuses
// every value.
bool is_option(const std::vector<std::string>& options, const std::string& value) {
  return std::find(options.begin(), options.end(), value) != options.end();
}

// The value a Number entry checks. A numeric text is what the product values
// turn it into, so it is checked as that number rather than let through.
double number_to_check(const NumberSetting& number, const mark_base::SettingValue* value) {
  if (value != nullptr) {
    if (const double* given = value->number_if()) return *given;
    if (const std::string* text = value->text_if()) {
      if (std::optional<double> read = definition::text_to_number(*text)) return *read;
    }
  }
  // Reached for a missing key, a list or a text that does not read as a number. The builders keep
  // a default inside its bounds, so the check that follows passes; only check_given_number refuses
  // such a value.
  return number.default_value;
}

std::string value_text(double value) { return format_given(value); }

std::string bounds_text(double min, double max) {
  return "[" + format_display(min) + ", " + format_display(max) + "]";
}

// The quotes keep the text '5' apart from the number 5 in a message.
std::string given_text(const mark_base::SettingValue& value) {
  if (const double* number = value.number_if()) return value_text(*number);
  if (const std::string* text = value.text_if()) return "'" + *text + "'";
  return "a list";
}

// The number a Number entry takes from a given value: the number itself or a
// text that reads as one; none for any other text or a list.
std::optional<double> given_number(const mark_base::SettingValue& value) {
  if (const double* number = value.number_if()) return *number;
  if (const std::string* text = value.text_if()) return definition::text_to_number(*text);
  return std::nullopt;
}

// `subject` opens each sentence ("U = " for a value, "LAYOUT element " for a
// list's element); `key` says what takes the value.
Status check_given_number(const std::string& key, const std::string& subject, const NumberSetting& number,
                          const mark_base::SettingValue& value) {
  // Built before the checks because two of the three sentences below end with it; the bounds
  // sentence already names the range.
  const std::string takes = key + " takes " + (number.integer ? "a whole number in " : "a number in ") +
                            bounds_text(number.min, number.max);
  const std::optional<double> v = given_number(value);
  if (!v) return fail(subject + given_text(value) + " is not a number; " + takes);
  // Written as a negated range test so that NaN, for which both comparisons are false, fails here;
  // `v < min || v > max` would let it through. Both bounds are allowed values.
  if (!(*v >= number.min && *v <= number.max))
    return fail(subject + value_text(*v) + " is outside " + bounds_text(number.min, number.max));
  // Comes after the bounds: for a count in [1, 10], 12.5 is reported as outside, and 2.5 as not
  // whole because trunc gives 2.
  if (number.integer && std::trunc(*v) != *v) return fail(subject + value_text(*v) + " is not a whole number; " + takes);
  return {};
}

// A number never matches, even where an option has the same digits: the number 5 fails against the
// option "5".
Status check_given_choice(const std::string& subject, const std::vector<std::string>& options,
                          const mark_base::SettingValue& value) {
  const std::string* text = value.text_if();
  if (text == nullptr || !is_option(options, *text))
    return fail(subject + given_text(value) + " is not one of " + bracketed_list(options));
  return {};
}

Status check_given_value(const SettingEntry& entry, const mark_base::SettingValue& value) {
  const std::string& key = entry.key();
  const std::string subject = key + " = ";
  if (const NumberSetting* number = entry.number()) return check_given_number(key, subject, *number, value);
  if (const ChoiceSetting* choice = entry.choice()) return check_given_choice(subject, choice->options, value);
  if (entry.text() != nullptr) {
    if (value.text_if() == nullptr) return fail(subject + given_text(value) + " is not a text");
    return {};
  }
  // Number, Choice and Text entries have returned by now, so the entry is one of the three list
  // kinds. An empty list has no element to refuse and passes.
  const mark_base::SettingValue::List* list = value.list_if();
  if (list == nullptr) return fail(subject + given_text(value) + " is not a list");
  const std::string element_subject = key + " element ";
  for (const mark_base::SettingValue& element : *list) {
    if (const IntListSetting* ints = entry.int_list()) {
      // Lends the Number check to a list element. That check reads only min, max and integer, and
      // an int32 bound converts to double exactly. With bounds 1 to 9, the element 4 passes, 12 is
      // outside and 2.5 is not whole.
      NumberSetting bounds;
      bounds.min = ints->min;
      bounds.max = ints->max;
      bounds.integer = true;
      KOLVO_TRY_STATUS(check_given_number(key, element_subject, bounds, element));
    } else if (const ChoiceListSetting* choices = entry.choice_list()) {
      KOLVO_TRY_STATUS(check_given_choice(element_subject, choices->options, element));
    } else if (element.text_if() == nullptr) {
      // Only a TextList gets here, since the branches above took the other two list kinds.
      return fail(element_subject + given_text(element) + " is not a text");
    }
  }
  return {};
}

}  // namespace

Status check_given_settings(std::span<const SettingEntry> entries, const mark_base::Settings& values) {
  for (const SettingEntry& entry : entries) {
    if (const mark_base::SettingValue* value = values.find(entry.key())) KOLVO_TRY_STATUS(check_given_value(entry, *value));
  }
  return {};
}

// An entry's `when` condition is not consulted: FIT_TIGHT = 4 fails its bounds [0, 1] even while
// JOINT_FIT is "loose".
Status validate_settings(std::span<const SettingEntry> entries, const mark_base::Settings& settings) {
  for (const SettingEntry& entry : entries) {
    const std::string& key = entry.key();
    if (const NumberSetting* number = entry.number()) {
      // Noted before the lookup, so the key counts as read even when it is missing and the default
      // is what gets checked.
      settings.note_read(key);
      double v = number_to_check(*number, settings.find(key));
      if (!(v >= number->min && v <= number->max)) {
        return fail(key + " = " + value_text(v) + " is outside [" + format_display(number->min) + ", " +
                    format_display(number->max) + "]");
      }
      if (number->integer && std::trunc(v) != v) {
        return fail(key + " = " + value_text(v) + " is not a whole number; it counts");
      }
    } else if (const ChoiceSetting* choice = entry.choice()) {
      std::string t = settings.text(key, choice->default_value);
      if (!is_option(choice->options, t)) {
        return fail(key + " = '" + t + "' is not one of " + bracketed_list(choice->options));
      }
    } else if (const IntListSetting* list = entry.int_list()) {
      for (std::int32_t element : settings.int_list(key, list->default_value)) {
        if (element < list->min || element > list->max) {
          return fail(key + " element " + std::to_string(element) + " is outside [" + std::to_string(list->min) +
                      ", " + std::to_string(list->max) + "]");
        }
      }
    } else if (const ChoiceListSetting* choices = entry.choice_list()) {
      for (const std::string& element : settings.text_list(key, choices->default_value)) {
        if (!is_option(choices->options, element)) {
          return fail(key + " element '" + element + "' is not one of " + bracketed_list(choices->options));
        }
      }
    }
  }
  return {};
}

// The 5.0 repeats the default of the "T" row in the stock table. Change both together, or a stock
// without T is named with a thickness other than its default one.
std::string stock_display_name(const mark_base::Settings& settings) {
  return stock_material(settings) + " " + format_display(settings.number("T", 5.0)) + " mm";
}

// The params are passed as they stand, without the stock defaults merged in; the fallbacks in
// stock_display_name cover a missing material or thickness.
std::string stock_label(const Stock& stock) {
  return stock.name.empty() ? stock_display_name(stock.params) : stock.name;
}

}  // namespace kolvo::document
