// The user's component library: one TOML file (the server's library.toml)
// shared by every design, whose keys are component names in the order they
// were first stored and whose values are item tables (one cut-list item) or
// bundles ({items = [item tables]}, a whole cut list). Components embed no
// files: payloads, fonts and file parameters are written as the item holds
// them, and relative paths are resolved against the library's folder when a
// component is read back.
//
// Writing replaces the file whole (temporary file beside it, synced, renamed
// over it, the folder synced), so a write that fails part way leaves the old
// library; saves and removals of one library path take turns, each reading
// and writing under the same per-target lock, so none loses another's
// component.
#pragma once

#include <string_view>

#include "base/result.h"
#include "document/decal.h"
#include "document/design_document.h"
#include "design/session_design.h"
#include "definition/toml_value.h"

namespace kolvo::design {

// The item table: "product", "quantity" (not 1), "enabled" (false only),
// "params" (always; keys in byte order), "decals" and "mounts" (when any).
definition::TomlValue item_to_toml(const JobItem& item);

// A whole number below 9e15 in magnitude as an integer, every other number
// as a float; a text as a string; a list as an array, nested alike.
definition::TomlValue param_value_to_toml(const document::ParamValue& value);

// "placement", "placementMargin", "anchor", "offsetX", "offsetY", replacing
// keys of the same names; nothing for a blank placement.
void write_placement_keys(definition::TomlValue::Table& table, const document::Placement& placement);

// The library as it stands; an empty table, unread, when the file does not
// exist. Fails with "{path}: {reason}" or "invalid TOML library: {path}: ...".
Result<definition::TomlValue> load_component_library(std::string_view path);

// Writes the library table over the file at `path`. A table the writer
// refuses fails with "{path}: {reason}"; a failing file step with the system's
// text.
Status store_component_library(std::string_view path, const definition::TomlValue& library);

// Stores the component under the name (an existing name keeps its place, a
// new one goes last) and writes the library. A library that cannot be read or
// parsed is left as it is and its failure returned.
Status save_component(std::string_view path, std::string_view name, const definition::TomlValue& component);

// Takes the named component out of the library and writes it back, under the
// same lock as saves. Whether the name was there is the answer.
Result<bool> remove_component(std::string_view path, std::string_view name);

}  // namespace kolvo::design
