// File names inside item documents (component library files, the items made
// from components, YAML designs) and what is not a file name there. Names
// written by hand are relative to the document that holds them; these turn
// each into a path that no longer depends on where the document lay, leaving
// inline art, templates, data URLs and embedded-asset references ("asset:...")
// alone. Nothing here touches the file system.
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

// The keys of the entries of kind Text whose widget is exactly "file", in
// order: the parameters whose values are file names (and are stored as
// embedded files).
std::vector<std::string> file_setting_keys(std::span<const document::SettingEntry> entries);

// The file parameters of a product, in its schema order, or the product's
// failure to give its settings schema.
Result<std::vector<std::string>> product_file_params(const product::Product& product);

// An empty reference stays empty and an absolute one unchanged; anything else
// is joined to the base folder and normalised by name alone: "." dropped, ".."
// removing the name before it (a ".." with nothing to remove, at the root for
// instance, stays: "/" with "../a" gives "/../a"). Bytes that are not UTF-8
// become U+FFFD. Never fails.
std::string resolve_file_reference(std::string_view reference, std::string_view base_folder);

// The payload to store for a decal of this kind read from a document: an svg
// or raster file name resolved against the base folder; inline SVG markup, a
// PNG data URL of a raster, a payload holding {{placeholders}} and the payload
// of every other kind unchanged. An "asset:" reference fails with
// "unknown asset: NAME": such documents carry no embedded files.
Result<std::string> resolve_decal_payload(std::string_view kind, std::string_view payload,
                                          std::string_view base_folder);

// The font to store for a decal of this kind: a filledtext font file name
// resolved against the base folder, a font data URL (what a decal read from a
// design file holds) and the font of every other kind unchanged; "asset:"
// fails as for the payload.
Result<std::string> resolve_decal_font(std::string_view kind, std::string_view font, std::string_view base_folder);

}  // namespace kolvo::design
