/*
 * Fills the placeholders of a text in two passes, and reads QR plate texts that go through the
 * same filling. The first pass walks the double-brace placeholders found by a separate scan and
 * takes each value from the overrides, then from the built-in names; the second walks the result
 * byte by byte for single-brace settings keys. Nothing is kept between calls, and an unknown
 * double-brace name is no error. Only reading a plate entry can fail.
 */
#include "mark/mark_template.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "base/ascii.h"
#include "base/numeric.h"
#include "base/unicode.h"
#include "mark_base/maker_identity.h"
#include "mark_base/plain_number.h"
#include "mark/builtin_art.h"
#include "definition/expr/definition_values.h"

namespace kolvo::mark {
namespace {

using mark_base::QrOptions;
using mark_base::SettingValue;
using mark_base::Settings;
using mark_base::format_plain_number;
using mark_base::maker_identity;
using mark_base::qr_level_from_letter;

bool is_ascii_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_key_char(char c) { return is_ascii_letter_or_digit(c) || c == '_'; }

// True for an empty name as well, so the caller tests for emptiness itself.
bool is_placeholder_name(std::string_view name) {
  for (char c : name) {
    if (!is_key_char(c) && c != ' ') return false;
  }
  return true;
}

// ASCII letters and digits only, lower-cased: MAKER_NAME, Maker Name and
// makername are one name.
std::string normalised(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (!is_ascii_letter_or_digit(c)) continue;
    out += ascii_lower(c);
  }
  return out;
}

// The value of a built-in placeholder, or false for a name it does not know.
bool built_in_value(const std::string& name, const Settings& settings, std::string& out) {
  // Expects a name already passed through normalised(), so a new entry here must be spelt in lower
  // case without spaces or underscores. `out` is left alone when the name is unknown.
  if (name == "orderno") {
    out = settings.text_or_number("ORDER_NO", "");
  } else if (name == "serialno") {
    out = settings.text_or_number("SERIAL_NO", "");
  } else if (name == "makername") {
    out = maker_identity(settings).name;
  } else if (name == "makerurl") {
    out = maker_identity(settings).web_address;
  } else if (name == "makerqr") {
    out = url_with_scheme(maker_identity(settings).web_address);
  } else if (name == "makerlogo") {
    out = art_or_default(settings.text_or_number("MAKER_LOGO", ""), kBuiltinLogoSvg);
  } else if (name == "makerlettermark") {
    out = art_or_default(settings.text_or_number("MAKER_LETTERMARK", ""), kBuiltinLettermarkSvg);
  } else {
    return false;
  }
  return true;
}

std::string fill_double_braces(std::string_view text, const TemplateOverrides& overrides, const Settings& settings) {
  std::string out;
  // The end of the last placeholder handled. In "No {{Order No}}!" the placeholder spans bytes 3
  // to 15: "No " is copied, the value follows, and the "!" from byte 15 is added after the loop.
  std::size_t copied = 0;
  for (const TemplatePlaceholder& placeholder : find_template_placeholders(text)) {
    out += text.substr(copied, placeholder.start - copied);
    copied = placeholder.end;
    const std::string name = normalised(placeholder.name);
    const std::string* override_value = nullptr;
    for (const auto& [key, value] : overrides) {
      // Override keys are normalised like the names, so the key MAKER_NAME fills {{maker name}}. A
      // blank placeholder normalises to an empty name and is matched only by a key without ASCII
      // letters or digits.
      if (normalised(key) == name) {
        override_value = &value;
        break;
      }
    }
    std::string value;
    if (override_value != nullptr) {
      out += *override_value;
    } else if (built_in_value(name, settings, value)) {
      out += value;
    } else {
      // Written back with its braces, which also keep the settings pass from taking the name for a
      // key.
      out += text.substr(placeholder.start, placeholder.end - placeholder.start);
    }
  }
  out += text.substr(copied);
  return out;
}

// "{KEY}" not preceded by "{" nor followed by "}", KEY of ASCII letters,
// digits and underscores.
std::string fill_settings_keys(std::string_view text, const Settings& settings) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const bool opens = text[i] == '{' && (i == 0 || text[i - 1] != '{');
    if (opens) {
      std::size_t j = i + 1;
      while (j < text.size() && is_key_char(text[j])) ++j;
      // A key needs at least one character and a single closing brace: "{W}" qualifies, while "{}"
      // and "{W}}" are copied as they stand.
      const bool closes = j > i + 1 && j < text.size() && text[j] == '}' && (j + 1 == text.size() || text[j + 1] != '}');
      if (closes) {
        if (const SettingValue* value = settings.find(text.substr(i + 1, j - i - 1))) out += setting_value_text(*value);
        i = j + 1;
        continue;
      }
    }
    // After a failed opening only the brace is copied and the scan goes on at the next byte, so in
    // "{a{W}" the key W is still found.
    out += text[i++];
  }
  return out;
}

// Writes whole numbers without a fraction and texts without quotes, so a list of 600 and the text
// a becomes "[600, a]". Nested lists recurse with their own brackets. A NaN is unequal to its
// rounded self and so falls through to setting_value_text.
void append_list_element(std::string& out, const SettingValue& element) {
  if (const double* number = element.number_if(); number != nullptr && *number == std::round(*number)) {
    out += std::to_string(saturating_cast<std::int64_t>(*number));
    return;
  }
  if (const SettingValue::List* list = element.list_if()) {
    out += '[';
    for (std::size_t k = 0; k < list->size(); ++k) {
      if (k > 0) out += ", ";
      append_list_element(out, (*list)[k]);
    }
    out += ']';
    return;
  }
  out += setting_value_text(element);
}

}  // namespace

std::vector<TemplatePlaceholder> find_template_placeholders(std::string_view text) {
  std::vector<TemplatePlaceholder> found;
  std::size_t position = 0;
  while (true) {
    const std::size_t start = text.find("{{", position);
    if (start == std::string_view::npos) break;
    const std::size_t close = text.find('}', start + 2);
    // Moving on by one byte rather than two lets an overlapping opening be tried. In "{{{x}}" the
    // first try reads "{x", which is no name, and the second starts at byte 1 and finds x, ending
    // at 6.
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != '}') {
      position = start + 1;
      continue;
    }
    const std::string_view inner = text.substr(start + 2, close - start - 2);
    const std::string_view name = unicode::trim_white_space(inner);
    const bool named = !name.empty() && is_placeholder_name(name);
    // "{{ }}" counts as a placeholder with an empty name, but "{{}}" does not.
    const bool blank = name.empty() && inner.find(' ') != std::string_view::npos;
    if (!named && !blank) {
      position = start + 1;
      continue;
    }
    found.push_back({start, close + 2, std::string(name)});
    // Continuing past the closing braces keeps the results ascending and free of overlap, which
    // fill_double_braces needs for its `start - copied` lengths.
    position = close + 2;
  }
  return found;
}

std::string render_mark_template(std::string_view text, const TemplateOverrides& overrides,
                                 const Settings& settings) {
  // Every placeholder opens with a brace: artwork payloads of many kilobytes
  // usually have none, and are drawn once for each decal that carries them.
  if (text.find('{') == std::string_view::npos) return std::string(text);
  // The order matters: values put in by the first pass are scanned by the second, so an override
  // holding {SHEET_W} has that key filled too.
  return fill_settings_keys(fill_double_braces(text, overrides, settings), settings);
}

std::string art_or_default(std::string_view value, std::string_view default_art) {
  const std::string_view trimmed = unicode::trim_white_space(value);
  if (trimmed.empty()) return std::string(default_art);
  // Tested after trimming, so " None " also gives the empty document.
  if (equals_ignoring_ascii_case(trimmed, "none")) return std::string(kEmptySvg);
  return std::string(trimmed);
}

std::string setting_value_text(const SettingValue& value) {
  if (const double* number = value.number_if()) return format_plain_number(*number);
  if (const std::string* text = value.text_if()) return *text;
  std::string out;
  append_list_element(out, value);
  return out;
}

std::string url_with_scheme(std::string_view address) {
  if (address.find("://") != std::string_view::npos) return std::string(address);
  return "https://" + std::string(address);
}

// Gives the evaluated text with its placeholders still unfilled; qr_plate_text fills them.
Result<std::string> qr_plate_text_value(definition::EvalScope& scope, const definition::SpecTable& plate,
                                        std::string_view name) {
  const definition::TomlValue* entry = plate.arg(name);
  if (entry == nullptr) return fail("qr_plate has no " + std::string(name));
  KOLVO_TRY(definition::ExprValue value, definition::eval_toml_value(scope, *entry));
  if (!value.is_text()) return fail(std::string(name) + " is " + value.to_text() + ", not text");
  return value.as_text();
}

Result<std::string> qr_plate_text(definition::EvalScope& scope, const definition::SpecTable& plate, std::string_view name,
                                  const Settings& settings) {
  KOLVO_TRY(std::string text, qr_plate_text_value(scope, plate, name));
  // Trimmed after filling, so white space brought in by a setting at either end goes too, and a
  // text whose placeholders all come out empty ends up empty. The trimmed view points into the
  // rendered temporary, so it is copied within the same expression.
  return std::string(unicode::trim_white_space(render_mark_template(text, {}, settings)));
}

QrOptions qr_plate_options(std::string_view level_text, std::string_view mode_text) {
  // Any other mode text, "Verbatim" included, gives false rather than an error.
  return QrOptions{mode_text == "verbatim", qr_level_from_letter(level_text)};
}

}  // namespace kolvo::mark
