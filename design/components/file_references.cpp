#include "design/components/file_references.h"

#include <cmath>
#include <filesystem>
#include <string_view>

#include "base/float_text.h"
#include "base/unicode.h"
#include "mark/base/plain_number.h"
#include "mark/decal_art.h"
#include "mark/mark_template.h"
#include "mark/raster_art.h"

namespace kolvo::design {
namespace {

constexpr std::string_view kAssetPrefix = "asset:";

bool is_bare_key(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A TOML basic string: quotes, backslashes and control characters escaped.
void append_toml_string(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u00";
          out += HEX[c >> 4];
          out += HEX[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

std::string toml_float_text(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  return format_debug(x);  // always a point or an exponent, so it reads back as a float
}

// Documents are parsed with a depth cap, so the recursion is bounded.
void append_toml(std::string& out, const TomlValue& value) {
  switch (value.kind()) {
    case TomlValue::Kind::String: append_toml_string(out, value.as_string()); break;
    case TomlValue::Kind::Integer: out += std::to_string(value.as_integer()); break;
    case TomlValue::Kind::Float: out += toml_float_text(value.as_float()); break;
    case TomlValue::Kind::Boolean: out += value.as_boolean() ? "true" : "false"; break;
    case TomlValue::Kind::Datetime: out += value.datetime_text(); break;
    case TomlValue::Kind::Array: {
      out += '[';
      const TomlValue::Array& items = value.as_array();
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        append_toml(out, items[i]);
      }
      out += ']';
      break;
    }
    case TomlValue::Kind::Table: {
      const TomlValue::Table& entries = value.as_table();
      if (entries.empty()) {
        out += "{}";
        break;
      }
      out += "{ ";
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += ", ";
        if (is_bare_key(entries[i].key)) {
          out += entries[i].key;
        } else {
          append_toml_string(out, entries[i].key);
        }
        out += " = ";
        append_toml(out, entries[i].value);
      }
      out += " }";
      break;
    }
  }
}

std::string lossy_utf8(std::string_view raw) {
  if (unicode::is_valid_utf8(raw)) return std::string(raw);
  std::string text;
  for (char32_t code_point : unicode::decode_utf8(raw)) unicode::append_utf8(text, code_point);
  return text;
}

Unexpected<Error> unknown_asset(std::string_view reference) {
  return fail("unknown asset: " + std::string(reference.substr(kAssetPrefix.size())));
}

bool is_inline_markup(std::string_view payload) {
  std::string_view trimmed = unicode::trim_white_space(payload);
  return !trimmed.empty() && trimmed.front() == '<';
}

}  // namespace

std::string value_text(const TomlValue* value, std::string_view default_text) {
  if (value == nullptr) return std::string(default_text);
  if (value->is_string()) return value->as_string();
  if (value->is_float()) return mark::format_plain_number(value->as_float());
  std::string out;
  append_toml(out, *value);
  return out;
}

std::vector<std::string> file_setting_keys(std::span<const SettingEntry> entries) {
  std::vector<std::string> keys;
  for (const SettingEntry& entry : entries) {
    if (const TextSetting* text = entry.text(); text != nullptr && text->widget == "file") keys.push_back(entry.key());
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
  if (given.is_absolute()) return std::string(reference);
  const fs::path joined = fs::path(base_folder) / given;
  std::vector<fs::path> names;
  for (const fs::path& name : joined.relative_path()) {
    if (name.empty() || name == ".") continue;
    // A ".." after another ".." (or with nothing before it) has no name to take away.
    if (name == ".." && !names.empty() && names.back() != "..") {
      names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  fs::path normal = joined.root_path();
  for (const fs::path& name : names) normal /= name;
  return lossy_utf8(normal.string());
}

Result<std::string> resolve_decal_payload(std::string_view kind, std::string_view payload,
                                          std::string_view base_folder) {
  if (kind != "svg" && kind != "raster") return std::string(payload);
  if (payload.starts_with(kAssetPrefix)) return unknown_asset(payload);
  if (kind == "svg" && is_inline_markup(payload)) return std::string(payload);
  if (kind == "raster" && payload.starts_with(mark::kPngDataUriPrefix)) return std::string(payload);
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
