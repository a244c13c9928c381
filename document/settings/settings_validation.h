// Checking entered settings against a schema, and the name of an unnamed stock.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "base/result.h"
#include "document/settings/settings_schema.h"
#include "document/settings/stock.h"
#include "mark_base/settings.h"

namespace kolvo::document {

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
Status validate_settings(std::span<const SettingEntry> entries, const mark_base::Settings& settings);

// The strict check of a client's values: each key an entry names must have the
// entry's kind and lie in its bounds or options; a missing key is fine. Unlike
// validate_settings, a text where a number belongs fails. The first failure
// names the key, the value and what the key takes:
//  - Number: "{key} = {v} is outside [{min}, {max}]",
//    "{key} = {v} is not a whole number; {key} takes a whole number in [{min}, {max}]",
//    "{key} = {given} is not a number; {key} takes a number in [{min}, {max}]"
//    (a text that reads as a number is checked as that number);
//  - Choice: "{key} = {given} is not one of [a, b]" (only a text can be one);
//  - Text: "{key} = {given} is not a text";
//  - lists: "{key} = {given} is not a list", then the first element that is
//    not of the list's kind, bounds or options.
// {given} is a text in single quotes, a number in its display form, or
// "a list". Keys no entry names are not looked at.
Status check_given_settings(std::span<const SettingEntry> entries, const mark_base::Settings& values);

// "{material} {thickness} mm": MATERIAL (default "Baltic birch ply") and the
// number T (default 5), written "5", "6.35".
std::string stock_display_name(const mark_base::Settings& settings);

// Else its display name.
std::string stock_label(const Stock& stock);

}  // namespace kolvo::document
