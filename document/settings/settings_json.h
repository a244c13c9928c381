// The JSON Schema a settings form is built from, with the form's extension
// members ("x-group", "x-label", "x-order", "x-widget", "x-enumLabels",
// "x-zero", "x-when", "x-hidden"). Fixed to the byte, so clients may compare
// it literally: a three-line head, one line per entry in form order, a
// two-line tail, every line ending with a line feed.
#pragma once

#include <string>

#include "document/settings/settings_schema.h"

namespace kolvo::document {

// Texts and keys escape backslash, double quote and U+0000-U+001F ("\n",
// "\u00XX"), so a line break still makes valid JSON. Whole or infinite numbers
// as a saturated 64-bit integer (-0 as 0), others as shortest decimal digits
// without exponent; NaN, which no schema builder lets through, as null.
std::string to_json_schema(const SettingsSchema& schema);

}  // namespace kolvo::document
