// The small operations through which the YAML design readers look at value
// trees. None fails on content: a value of the wrong kind gives an empty
// result or goes aside through the OpenReport.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "design/catalog.h"
#include "design/components/component_intake.h"
#include "document/design_document.h"
#include "design/yaml/open_report.h"
#include "definition/toml_value.h"

namespace kolvo::design::yaml {

// A map's entries in order without its nulls, a top-level boolean becoming
// "yes" or "no" (nested values are copied unchanged, a boolean keeping what
// the file writes); none for any other kind. With `keep_written_nulls`, a
// null the file writes ("~", nothing) stays for a text setting to take.
std::optional<document::ValueTree::Map> params_from_map(const document::ValueTree& value,
                                                        bool keep_written_nulls = false);

// No value: empty. A map: params_from_map, its written nulls kept. Anything
// else: empty, and the value
// goes aside (MALFORMED_ROW, subject `key`, "not a mapping", tree {key: value}).
document::ValueTree::Map read_param_map(const document::ValueTree* value, std::string_view key, OpenReport& report);

// A map's entries without its nulls (booleans stay); anything else, silently empty.
document::ValueTree::Map map_without_nulls(const document::ValueTree* value);

// Appends the item rows of one document: a list's elements, or those of the
// list under "items" of a map; null adds nothing; anything else goes aside
// whole (MALFORMED_ROW, subject "document", "a document holds no item rows").
void collect_item_rows(const document::ValueTree& document, std::vector<document::ValueTree>& rows, OpenReport& report);

// A list's elements but nulls as display texts; a non-empty text alone;
// anything else nothing.
std::vector<std::string> text_list(const document::ValueTree* value);

// Integer and Real: Number; Text: Text; Boolean: "yes"/"no"; a list of those:
// a List; anything else (a map, null, a list holding one) none.
std::optional<document::ParamValue> to_param_value(const document::ValueTree& value);
// For a setting that takes text: a scalar the reader typed as a number, a
// boolean or null is the text the file writes ("0098", not 98), in a list
// each element so.
std::optional<document::ParamValue> to_text_param_value(const document::ValueTree& value);

// Tables in order; nulls, and entries or elements that give none, left out.
std::optional<definition::TomlValue> to_toml_value(const document::ValueTree& value);

// Through take_in_component, in order, a present name keeping its place; the
// first failure ends it, what was added staying.
Status read_component_table(ComponentLibrary& library, const definition::TomlValue::Table& entries,
                            std::string_view base_folder, const Catalog& catalog);

}  // namespace kolvo::design::yaml
