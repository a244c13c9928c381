// Placeholders in decal payloads and QR plate texts, filled just before they
// are drawn: double-brace names for the maker's identity, order and serial
// numbers and caller overrides ({{Maker Name}}), then single-brace settings
// keys ({SHEET_W}); and the small text rules of QR plates. Offsets are bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "mark_base/qr_level.h"
#include "mark_base/settings.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::mark {

struct TemplatePlaceholder {
  std::size_t start = 0;  // at its "{{"
  std::size_t end = 0;    // just after its "}}"
  std::string name;       // trimmed

  friend bool operator==(const TemplatePlaceholder&, const TemplatePlaceholder&) = default;
};

// (key, value) pairs that win over every built-in placeholder, first match wins.
using TemplateOverrides = std::vector<std::pair<std::string, std::string>>;

// The "{{name}}" placeholders in text order: a name of ASCII letters, digits,
// spaces and underscores, trimmed; a name of only spaces is found with an empty
// name. "{{{x}}" holds {{x}} one byte in; "{{a}b}}" holds none.
std::vector<TemplatePlaceholder> find_template_placeholders(std::string_view text);

// Pass 1 fills each placeholder from the overrides, else by its name with ASCII
// letters and digits kept, lower-cased ("orderno", "serialno", "makername",
// "makerurl", "makerqr", "makerlogo", "makerlettermark"); any other stays as
// written. Pass 2 replaces each "{KEY}" (not inside "{{ }}") by the setting's
// value text, or by nothing when the settings lack the key; pass 2 notes no key
// as read. Never fails.
std::string render_mark_template(std::string_view text, const TemplateOverrides& overrides,
                                 const mark_base::Settings& settings);

// The value trimmed; the default art when blank; the empty SVG document for
// "none" in any ASCII case.
std::string art_or_default(std::string_view value, std::string_view default_art);

// A setting as pass 2 writes it: a number by format_plain_number (600 is
// "600.0"), a text unchanged, a list as "[a, b]" with its whole-valued numbers
// written as 64-bit integers (saturating, so infinity is 9223372036854775807).
std::string setting_value_text(const mark_base::SettingValue& value);

// The address unchanged when it holds "://", else behind "https://".
std::string url_with_scheme(std::string_view address);

// The entry `name` of a product's qr_plate section as a text:
// "qr_plate has no {name}" when missing, the evaluator's message, or
// "{name} is {value}, not text".
Result<std::string> qr_plate_text_value(definition::EvalScope& scope, const definition::SpecTable& plate,
                                        std::string_view name);

// qr_plate_text_value with its placeholders filled (no overrides), trimmed.
Result<std::string> qr_plate_text(definition::EvalScope& scope, const definition::SpecTable& plate, std::string_view name,
                                  const mark_base::Settings& settings);

// The level by the one-letter rule, verbatim only for exactly "verbatim".
mark_base::QrOptions qr_plate_options(std::string_view level_text, std::string_view mode_text);

}  // namespace kolvo::mark
