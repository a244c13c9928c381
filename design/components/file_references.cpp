/*
 * Renders TOML values as text and decides, from a decal's kind and the look of its text, whether
 * that text is a file name. The payload and font resolvers first let through or refuse what is no
 * file name and hand the rest to resolve_file_reference, which rewrites the path by its names
 * alone. A failure comes from an asset reference or from a product that cannot give its schema.
 */
#include "design/components/file_references.h"

#include <cmath>
#include <filesystem>
#include <string_view>

#include "base/float_text.h"
#include "base/unicode.h"
#include "mark_base/plain_number.h"
#include "mark/decal_art.h"
#include "mark/mark_template.h"
#include "mark/raster_art.h"
#include "definition/toml_writer.h"

namespace kolvo::design {
namespace {

constexpr std::string_view kAssetPrefix = "asset:";

// Callers have checked the prefix; substr throws when the text is shorter than it. "asset:logo"
// gives "unknown asset: logo".
Unexpected<Error> unknown_asset(std::string_view reference) {
  return fail("unknown asset: " + std::string(reference.substr(kAssetPrefix.size())));
}

// White space before the "<" is allowed, so markup that starts on a second line still counts.
bool is_inline_markup(std::string_view payload) {
  std::string_view trimmed = unicode::trim_white_space(payload);
  return !trimmed.empty() && trimmed.front() == '<';
}

}  // namespace

std::string value_text(const TomlValue* value, std::string_view default_text) {
  if (value == nullptr) return std::string(default_text);
  if (value->is_string()) return value->as_string();
  if (value->is_float()) return mark_base::format_plain_number(value->as_float());
  return definition::toml_value_text(*value);
}

std::vector<std::string> file_setting_keys(std::span<const document::SettingEntry> entries) {
  std::vector<std::string> keys;
  for (const document::SettingEntry& entry : entries) {
    if (const document::TextSetting* text = entry.text(); text != nullptr && text->widget == "file") keys.push_back(entry.key());
  }
  return keys;
}

Result<std::vector<std::string>> product_file_params(const product::Product& product) {
  KOLVO_TRY(auto schema, product.product_settings_schema());
  if (!schema) return std::vector<std::string>{};
  return file_setting_keys(schema->entries);
}

std::string resolve_file_reference(std::string_view reference, std::string_view base_folder) {
  namespace fs = std::filesystem;
  if (reference.empty()) return std::string();
  const fs::path given(reference);
  // Returned before any normalising, so "/a/../b" keeps its "..".
  if (given.is_absolute()) return std::string(reference);
  // Base "/lib/parts" with "../art/./a.svg" collects lib and parts, drops parts at "..", skips
  // ".", and ends as "/lib/art/a.svg". A relative base stays relative: "lib" with "../../a" gives
  // "../a".
  const fs::path joined = fs::path(base_folder) / given;
  std::vector<fs::path> names;
  for (const fs::path& name : joined.relative_path()) {
    // A trailing slash yields an empty last name, which is dropped here.
    if (name.empty() || name == ".") continue;
    // A ".." after another ".." (or with nothing before it) has no name to take away.
    if (name == ".." && !names.empty() && names.back() != "..") {
      names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  // relative_path() left the root out, so it is put back before the names.
  fs::path normal = joined.root_path();
  for (const fs::path& name : names) normal /= name;
  return unicode::lossy_utf8(normal.string());
}

Result<std::string> resolve_decal_payload(std::string_view kind, std::string_view payload,
                                          std::string_view base_folder) {
  if (kind != "svg" && kind != "raster") return std::string(payload);
  if (payload.starts_with(kAssetPrefix)) return unknown_asset(payload);
  if (kind == "svg" && is_inline_markup(payload)) return std::string(payload);
  if (kind == "raster" && payload.starts_with(mark::kPngDataUriPrefix)) return std::string(payload);
  // One placeholder anywhere keeps the whole payload as written: "art/{{size}}.svg" is not joined
  // to the base folder.
  if (!mark::find_template_placeholders(payload).empty()) return std::string(payload);
  return resolve_file_reference(payload, base_folder);
}

Result<std::string> resolve_decal_font(std::string_view kind, std::string_view font, std::string_view base_folder) {
  if (kind != "filledtext") return std::string(font);
  if (font.starts_with(kAssetPrefix)) return unknown_asset(font);
  if (font.starts_with(mark::kFontDataUriPrefix)) return std::string(font);
  return resolve_file_reference(font, base_folder);
}

}  // namespace kolvo::design
