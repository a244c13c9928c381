// File names inside item documents (library files, items made from components,
// YAML designs): names relative to their document become paths independent of
// where it lay; inline art, templates, data URLs and "asset:..." references are
// left alone. Nothing here touches the file system.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "document/settings/settings_schema.h"
#include "definition/toml_value.h"
#include "product/product.h"

namespace kolvo::design {

using definition::TomlValue;

// Absent: the default. A text as it is; a float by format_plain_number (2.5
// gives "2.5", 1 gives "1.0"); any other kind as TOML writes it: an integer's
// digits, true/false, a datetime's text, arrays [1, "a"] and inline tables
// { k = 1 }.
std::string value_text(const TomlValue* value, std::string_view default_text);

// Text entries whose widget is exactly "file", in order: values that are file
// names, stored as embedded files.
std::vector<std::string> file_setting_keys(std::span<const document::SettingEntry> entries);

// In schema order.
Result<std::vector<std::string>> product_file_params(const product::Product& product);

// An empty reference stays empty and an absolute one unchanged; anything else
// is joined to the base folder and normalised by name alone: "." dropped, ".."
// removing the name before it (a ".." with nothing to remove, at the root for
// instance, stays: "/" with "../a" gives "/../a"). Bytes that are not UTF-8
// become U+FFFD. Never fails.
std::string resolve_file_reference(std::string_view reference, std::string_view base_folder);

// An svg or raster file name is resolved against the base folder; inline
// markup, a PNG data URL, a payload with {{placeholders}} and every other kind
// stay. "asset:" fails with "unknown asset: NAME": such documents embed no files.
Result<std::string> resolve_decal_payload(std::string_view kind, std::string_view payload,
                                          std::string_view base_folder);

// A filledtext font file name is resolved; a font data URL (as a design file's
// decal holds) and other kinds stay; "asset:" fails as for the payload.
Result<std::string> resolve_decal_font(std::string_view kind, std::string_view font, std::string_view base_folder);

}  // namespace kolvo::design
