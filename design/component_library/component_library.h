// The user's component library: one TOML file (the server's library.toml)
// shared by every design. Keys are component names in first-stored order;
// values are item tables or bundles ({items = [item tables]}). Components
// embed no files: paths are written as the item holds them and resolved
// against the library's folder when read back.
//
// A write replaces the file whole (temporary file, synced, renamed, folder
// synced), so a failed write leaves the old library; saves and removals of one
// path take turns under one per-target lock, so none loses another's component.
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

// The codes of a write's refusals that callers answer apart (Error::code).
inline constexpr std::string_view kNameInUseCode = "name_in_use";
inline constexpr std::string_view kLibraryFullCode = "library_full";

// A table the writer refuses fails with "{path}: {reason}"; a failing file
// step with the system's text; a library that would grow past
// kComponentLibraryMaxBytes with kLibraryFullCode, the file left as it was.
Status store_component_library(std::string_view path, const definition::TomlValue& library);

// A new name goes last; a name in use fails with kNameInUseCode unless
// `replace`, when it keeps its place. A library that cannot be read or
// parsed is left as it is and its failure returned.
Status save_component(std::string_view path, std::string_view name, const definition::TomlValue& component,
                      bool replace = false);

// Under the same lock as saves; answers whether the name was there.
Result<bool> remove_component(std::string_view path, std::string_view name);

}  // namespace kolvo::design
