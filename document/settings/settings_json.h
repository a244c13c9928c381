// The JSON Schema document a settings form is built from: the value types,
// bounds, enumerations and defaults, plus the form's extension members
// ("x-group", "x-label", "x-order", "x-widget", "x-enumLabels", "x-zero",
// "x-when", "x-hidden"). Written by fixed templates, so the layout is fixed to
// the byte and clients may compare it literally: a three-line head, one line
// per entry in form order, a two-line tail, every line ending with a line feed.
#pragma once

#include <string>

#include "document/settings/settings_schema.h"

namespace kolvo::document {

// Never fails. Texts and keys escape backslash, double quote and the control
// characters U+0000-U+001F ("\n", "\u00XX"), so a help text or default holding
// a line break still makes valid JSON. Numbers: whole or infinite values as a
// saturated 64-bit integer (-0 as 0), others as their shortest decimal digits
// without exponent; NaN, which no schema builder lets through, as null.
std::string to_json_schema(const SettingsSchema& schema);

}  // namespace kolvo::document
