/*
 * Reads numbers and texts out of item settings without ever failing: what cannot be read becomes
 * the caller's default or an empty text. setting_number_or trims a text before read_decimal_text,
 * which itself accepts no padding.
 */
#include "design/components/setting_readers.h"

#include <charconv>
#include <optional>

#include "base/unicode.h"
#include "mark_base/plain_number.h"

namespace kolvo::design {

std::optional<double> read_decimal_text(std::string_view text) {
  // from_chars takes no plus sign; a hand-written "+2" should read as 2.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  double value = 0.0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // Both checks are needed: "12mm" parses as 12 but stops before the end, and "1e999" reads to the
  // end but is out of range.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

double setting_number_or(const mark_base::Settings& settings, std::string_view key, double default_value) {
  const mark_base::SettingValue* value = settings.find(key);
  if (value == nullptr) return default_value;
  if (const double* number = value->number_if()) return *number;
  if (const std::string* text = value->text_if()) {
    // A text that does not read falls through to the default, just as a list does.
    if (std::optional<double> parsed = read_decimal_text(unicode::trim_white_space(*text))) return *parsed;
  }
  return default_value;
}

std::string setting_text(const mark_base::SettingValue* value) {
  if (value == nullptr) return std::string();
  if (const double* number = value->number_if()) return mark_base::format_plain_number(*number);
  if (const std::string* text = value->text_if()) return std::string(unicode::trim_white_space(*text));
  return std::string();
}

}  // namespace kolvo::design
