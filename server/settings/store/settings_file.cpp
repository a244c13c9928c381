#include "server/settings/store/settings_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/unicode.h"
#include "design/document/value_tree_text.h"
#include "design/yaml/loader/yaml_load.h"
#include "product/definition/toml_document.h"
#include "product/definition/toml_writer.h"
#include "service/files/replace_file.h"

namespace kolvo::server {

namespace {

constexpr std::string_view kConfigTarget = "kolvo_server::settings::config";
constexpr std::string_view kSectionTarget = "kolvo_server::settings::section";

// What the store caches: the file's modification time and its document.
struct CachedDocument {
  struct timespec modified {};
  SettingsDocument document;
};

std::optional<struct timespec> modification_time(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_mtim;
}

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The whole file, or the system's reason.
Result<std::string> read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return fail(std::strerror(errno));
  return std::move(text).str();
}

design::ValueTree tree_of(const product::TomlValue& value) {
  using Kind = product::TomlValue::Kind;
  switch (value.kind()) {
    case Kind::String: return design::ValueTree::text(value.as_string());
    case Kind::Integer: return design::ValueTree::integer(value.as_integer());
    case Kind::Float: return design::ValueTree::real(value.as_float());
    case Kind::Boolean: return design::ValueTree::boolean(value.as_boolean());
    case Kind::Datetime: return design::ValueTree::text(value.datetime_text());
    case Kind::Array: {
      design::ValueTree::List list;
      for (const product::TomlValue& element : value.as_array()) list.push_back(tree_of(element));
      return design::ValueTree::list(std::move(list));
    }
    case Kind::Table: break;
  }
  design::ValueTree::Map map;
  for (const product::TomlEntry& entry : value.as_table()) map.insert_or_assign(entry.key, tree_of(entry.value));
  return design::ValueTree::map(std::move(map));
}

// The value as TOML holds it, nulls left out at every depth; none for a null.
std::optional<product::TomlValue> toml_ready_value(const design::ValueTree& value) {
  struct Visit {
    std::optional<product::TomlValue> operator()(const design::ValueTree::Map& map) const {
      product::TomlTable table;
      for (const auto& [key, member] : map) {
        if (std::optional<product::TomlValue> ready = toml_ready_value(member))
          table.push_back({key, std::move(*ready), {}});
      }
      return product::TomlValue::table(std::move(table));
    }
    std::optional<product::TomlValue> operator()(const design::ValueTree::List& list) const {
      product::TomlValue::Array array;
      for (const design::ValueTree& element : list) {
        if (std::optional<product::TomlValue> ready = toml_ready_value(element)) array.push_back(std::move(*ready));
      }
      return product::TomlValue::array(std::move(array));
    }
    std::optional<product::TomlValue> operator()(std::int64_t n) const { return product::TomlValue::integer(n); }
    std::optional<product::TomlValue> operator()(double n) const { return product::TomlValue::floating(n); }
    std::optional<product::TomlValue> operator()(const std::string& t) const { return product::TomlValue::string(t); }
    std::optional<product::TomlValue> operator()(bool b) const { return product::TomlValue::boolean(b); }
    std::optional<product::TomlValue> operator()(const design::ValueTree::Null&) const { return std::nullopt; }
  };
  return std::visit(Visit{}, value.value);
}

SettingsDocument without_nulls(const SettingsDocument& document) {
  SettingsDocument copy;
  for (const auto& [key, value] : document) {
    if (value.is_null()) continue;
    if (const auto* map = std::get_if<design::ValueTree::Map>(&value.value)) {
      copy.insert_or_assign(key, design::ValueTree::map(without_nulls(*map)));
    } else if (const auto* list = std::get_if<design::ValueTree::List>(&value.value)) {
      design::ValueTree::List kept;
      for (const design::ValueTree& element : *list) {
        if (element.is_null()) continue;
        if (const auto* inner = std::get_if<design::ValueTree::Map>(&element.value))
          kept.push_back(design::ValueTree::map(without_nulls(*inner)));
        else
          kept.push_back(element);
      }
      copy.insert_or_assign(key, design::ValueTree::list(std::move(kept)));
    } else {
      copy.insert_or_assign(key, value);
    }
  }
  return copy;
}

void cache_document(SettingsStore& store, const SettingsDocument& document) {
  if (std::optional<struct timespec> modified = modification_time(store.config))
    store.cache = CachedDocument{*modified, document};
  else
    store.cache.reset();
}

// The document made of the legacy files, written as the settings file when
// it holds anything.
Result<SettingsDocument> document_from_legacy_files(SettingsStore& store) {
  SettingsDocument document;
  if (store.legacy_config) {
    if (std::optional<design::ValueTree> legacy = take_in_legacy_file(*store.legacy_config)) {
      if (const auto* map = std::get_if<design::ValueTree::Map>(&legacy->value)) document = *map;
    }
  }
  for (const auto& [section, file] : store.section_files) {
    std::optional<design::ValueTree> taken = take_in_legacy_file(file);
    if (!taken) continue;
    document.insert_or_assign(section, taken->is_null() ? design::ValueTree::map({}) : std::move(*taken));
  }
  if (!document.empty()) KOLVO_TRY_STATUS(write_settings_document(store, document));
  return document;
}

mark::SettingValue setting_value_of(const design::ValueTree& value) {
  struct Visit {
    mark::SettingValue operator()(const design::ValueTree::Map&) const { return {}; }
    mark::SettingValue operator()(const design::ValueTree::List& list) const {
      mark::SettingValue::List elements;
      for (const design::ValueTree& element : list)
        if (!element.is_null()) elements.push_back(setting_value_of(element));
      return mark::SettingValue(std::move(elements));
    }
    mark::SettingValue operator()(std::int64_t n) const { return mark::SettingValue(static_cast<double>(n)); }
    mark::SettingValue operator()(double n) const { return mark::SettingValue(n); }
    mark::SettingValue operator()(const std::string& t) const { return mark::SettingValue(t); }
    mark::SettingValue operator()(bool b) const { return mark::SettingValue(b ? "true" : "false"); }
    mark::SettingValue operator()(const design::ValueTree::Null&) const { return {}; }
  };
  if (std::holds_alternative<design::ValueTree::Map>(value.value)) return mark::SettingValue(design::to_text(value));
  return std::visit(Visit{}, value.value);
}

}  // namespace

Result<SettingsDocument> read_settings_document(SettingsStore& store) {
  const std::optional<struct timespec> modified = modification_time(store.config);
  if (!modified) {
    store.cache.reset();
    return document_from_legacy_files(store);
  }
  if (const auto* cached = std::any_cast<CachedDocument>(&store.cache);
      cached != nullptr && same_time(cached->modified, *modified))
    return cached->document;
  KOLVO_TRY(const std::string text, read_text(store.config));
  auto parsed = product::parse_toml(text, product::TomlParseOptions{.datetimes_as_text = true});
  if (!parsed) return fail(store.config + " is not TOML: " + parsed.error().message);
  design::ValueTree tree = tree_of(*parsed);
  auto* map = std::get_if<design::ValueTree::Map>(&tree.value);
  if (map == nullptr) return fail(store.config + " is not a table of sections");
  store.cache = CachedDocument{*modified, *map};
  return std::move(*map);
}

Status write_settings_document(SettingsStore& store, const SettingsDocument& document) {
  const SettingsDocument ready = without_nulls(document);
  std::optional<product::TomlValue> root = toml_ready_value(design::ValueTree::map(ready));
  auto text = product::write_toml_document(*root);
  if (!text) return fail(store.config + ": " + text.error().message);
  if (Status written = service::replace_file(store.config, *text); !written)
    return fail(store.config + ": " + written.error().message);
  cache_document(store, ready);
  return ok();
}

Result<std::optional<SettingsDocument>> read_settings_section(SettingsStore& store, std::string_view name) {
  std::lock_guard lock(store.cache_lock);
  KOLVO_TRY(const SettingsDocument document, read_settings_document(store));
  const design::ValueTree* member = document.find(name);
  if (member == nullptr) return std::optional<SettingsDocument>();
  if (member->is_null()) return std::optional<SettingsDocument>(SettingsDocument{});
  if (const auto* table = std::get_if<design::ValueTree::Map>(&member->value))
    return std::optional<SettingsDocument>(*table);
  return fail("section " + std::string(name) + " of " + store.config + " is not a table");
}

std::optional<design::ValueTree> take_in_legacy_file(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return std::nullopt;
  const auto unreadable = [&path](const std::string& reason) {
    log::warn(kConfigTarget, "Not taking in the unreadable " + path + ": " + reason);
    return std::nullopt;
  };
  Result<std::string> text = read_text(path);
  if (!text) return unreadable(text.error().message);
  Result<std::vector<design::ValueTree>> documents = design::yaml::load_yaml_documents(*text, path);
  if (!documents) return unreadable(documents.error().message);
  if (documents->empty()) return design::ValueTree{};
  return std::move(documents->front());
}

SettingsDocument keep_schema_values(const design::SettingsSchema& schema, const SettingsDocument& table) {
  SettingsDocument values;
  for (const auto& [key, value] : table) {
    const bool known = std::any_of(schema.entries.begin(), schema.entries.end(),
                                   [&](const design::SettingEntry& entry) { return entry.key() == key; });
    if (!known || value.is_null()) continue;
    if (const auto* text = std::get_if<std::string>(&value.value); text && unicode::trim_white_space(*text).empty())
      continue;
    values.insert_or_assign(key, value);
  }
  return values;
}

SettingsDocument load_section(const SettingsSection& section) {
  Result<std::optional<SettingsDocument>> table = read_settings_section(*section.files, section.name);
  if (!table) {
    log::warn(kSectionTarget, "Ignoring the unreadable " + section.title + ": " + table.error().message);
    return {};
  }
  if (!table->has_value()) return {};
  return keep_schema_values(*section.schema, **table);
}

mark::Settings settings_of(const SettingsDocument& values) {
  mark::Settings::Map map;
  for (const auto& [key, value] : values) {
    if (value.is_null()) continue;
    map.insert_or_assign(key, setting_value_of(value));
  }
  return mark::Settings(std::move(map));
}

}  // namespace kolvo::server
