// Checking entered settings against a schema's entries, and the readable name
// of a stock the user has not named.
#pragma once

#include <span>
#include <string>

#include "base/result.h"
#include "design/settings/settings_schema.h"
#include "design/settings/stock.h"
#include "mark/base/settings.h"

namespace kolvo::design {

// Walks the entries in order and fails with the first problem:
//  - Number: "{key} = {v} is outside [{min}, {max}]" (NaN is outside any
//    bounds), then for a count "{key} = {v} is not a whole number; it counts".
//    v is the key's number; a text that reads whole as a number (the product
//    values' rule, so "1e9" or "nan") is checked as that number; any other
//    text, a list or a missing key checks the default.
//  - Choice: "{key} = '{t}' is not one of [a, b]" for a text not among the
//    options (a missing or non-text value takes the default).
//  - IntList: "{key} element {e} is outside [{min}, {max}]".
//  - ChoiceList: "{key} element '{e}' is not one of [a, b]".
// Text and TextList entries are not checked and their keys not noted; keys no
// entry names are not looked at.
Status validate_settings(std::span<const SettingEntry> entries, const mark::Settings& settings);

// "{material} {thickness} mm": MATERIAL (default "Baltic birch ply") and the
// number T (default 5), written "5", "6.35".
std::string stock_display_name(const mark::Settings& settings);

// The stock's own name when it has one, else its display name.
std::string stock_label(const Stock& stock);

}  // namespace kolvo::design
