/*
 * Checks settings against schema entries without changing a value, and builds the label of a
 * stock. validate_settings takes each entry through the branch of its kind and returns at the
 * first failure, so the order of the entries decides which problem is reported. Missing values are
 * replaced by the entry's default, which then passes through the same checks.
 */
#include "design/settings/settings_validation.h"

#include <algorithm>
#include <cmath>

#include "base/float_text.h"
#include "design/settings/stock_settings.h"
#include "product/expr/decimal_text.h"

namespace kolvo::design {
namespace {

// Exact comparison: "Oak" is not the option "oak" here, although match_option in the repair would
// accept it.
bool is_option(const std::vector<std::string>& options, const std::string& value) {
  return std::find(options.begin(), options.end(), value) != options.end();
}

// The value a Number entry checks. A numeric text is what the product values
// turn it into, so it is checked as that number rather than let through.
double number_to_check(const NumberSetting& number, const mark::SettingValue* value) {
  if (value != nullptr) {
    if (const double* given = value->number_if()) return *given;
    if (const std::string* text = value->text_if()) {
      if (std::optional<double> read = product::text_to_number(*text)) return *read;
    }
  }
  return number.default_value;
}

}  // namespace

Status validate_settings(std::span<const SettingEntry> entries, const mark::Settings& settings) {
  for (const SettingEntry& entry : entries) {
    const std::string& key = entry.key();
    if (const NumberSetting* number = entry.number()) {
      // Noted ahead of the lookup, so the key counts as read even when it is missing or fails the
      // check.
      settings.note_read(key);
      double v = number_to_check(*number, settings.find(key));
      // Written as a negated "inside" test because each comparison with NaN is false; testing v <
      // min or v > max would let NaN through.
      if (!(v >= number->min && v <= number->max)) {
        return fail(key + " = " + format_display(v) + " is outside [" + format_display(number->min) + ", " +
                    format_display(number->max) + "]");
      }
      // Reached only within the bounds: for a count from 1 to 10, 2.5 fails here, while 12.5 has
      // already been reported as outside the range.
      if (number->integer && std::trunc(v) != v) {
        return fail(key + " = " + format_display(v) + " is not a whole number; it counts");
      }
    } else if (const ChoiceSetting* choice = entry.choice()) {
      std::string t = settings.text(key, choice->default_value);
      if (!is_option(choice->options, t)) {
        return fail(key + " = '" + t + "' is not one of " + bracketed_list(choice->options));
      }
    } else if (const IntListSetting* list = entry.int_list()) {
      // An empty list passes, as there is no element to fail.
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

std::string stock_display_name(const mark::Settings& settings) {
  return stock_material(settings) + " " + format_display(settings.number("T", 5.0)) + " mm";
}

std::string stock_label(const Stock& stock) {
  // The display name is worked out at each call, so the label of an unnamed stock follows its
  // settings.
  return stock.name.empty() ? stock_display_name(stock.params) : stock.name;
}

}  // namespace kolvo::design
