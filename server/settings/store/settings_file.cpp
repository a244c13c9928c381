#include "server/settings/store/settings_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/unicode.h"
#include "base/xml/checked_file.h"
#include "document/value_tree_text.h"
#include "design/yaml/loader/yaml_load.h"
#include "definition/toml_document.h"
#include "definition/toml_salvage.h"
#include "definition/toml_writer.h"
#include "service/files/replace_file.h"

namespace kolvo::server {

namespace {

constexpr std::string_view kConfigTarget = "kolvo_server::settings::config";
constexpr std::string_view kSectionTarget = "kolvo_server::settings::section";

// The settings file is a few dozen lines kept by hand: anything near this
// is not one.
constexpr std::size_t kSettingsFileMaxBytes = 1 << 20;
// A file past that (an older version's, or one edited by hand) is still read,
// up to the checked reader's own cap, so that its settings are not lost whole:
// its values past any setting's bound are set aside (see set_aside_oversize).
constexpr std::size_t kSettingsFileReadBytes = kCheckedFileMaxBytes;
// How many copies of set-aside files may lie beside the settings file.
constexpr int kMaxSetAsideCopies = 20;

// Which file the cache was read from: every write replaces the file by a
// rename, so another process's write changes the inode even within one tick
// of the modification time.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  struct timespec modified {};
};

// What the store caches: the file's stamp, its document and the lines of it
// that could not be read.
struct CachedDocument {
  FileStamp modified;
  SettingsDocument document;
  std::vector<std::string> unread;     // "{path}, line {n}: {what}"
  std::vector<std::string> set_aside;  // "{path}: {section}.{key} …; it is set aside …"
};

std::optional<FileStamp> modification_time(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

bool same_time(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

// The whole file through the one checked reader: a regular file of at most
// 1 MiB, so that a FIFO or a device in its place is refused at once instead
// of blocking every request or filling the memory. Fails with the reason
// alone ("not a regular file", "No such file or directory").
Result<std::string> read_text(const std::string& path, std::size_t max_bytes = kSettingsFileMaxBytes) {
  std::error_code ec;
  std::string absolute = std::filesystem::absolute(path, ec).string();
  if (ec) absolute = path;
  Result<std::string> text = read_checked_file(absolute, CheckedFileKind::Text, max_bytes);
  if (text) return text;
  std::string reason = text.error().message;
  if (reason.starts_with(absolute + ": ")) reason.erase(0, absolute.size() + 2);
  return fail(std::move(reason));
}

document::ValueTree tree_of(const definition::TomlValue& value) {
  using Kind = definition::TomlValue::Kind;
  switch (value.kind()) {
    case Kind::String: return document::ValueTree::text(value.as_string());
    case Kind::Integer: return document::ValueTree::integer(value.as_integer());
    case Kind::Float: return document::ValueTree::real(value.as_float());
    case Kind::Boolean: return document::ValueTree::boolean(value.as_boolean());
    case Kind::Datetime: return document::ValueTree::text(value.datetime_text());
    case Kind::Array: {
      document::ValueTree::List list;
      for (const definition::TomlValue& element : value.as_array()) list.push_back(tree_of(element));
      return document::ValueTree::list(std::move(list));
    }
    case Kind::Table: break;
  }
  document::ValueTree::Map map;
  for (const definition::TomlEntry& entry : value.as_table()) map.insert_or_assign(entry.key, tree_of(entry.value));
  return document::ValueTree::map(std::move(map));
}

// The value as TOML holds it, nulls left out at every depth; none for a null.
std::optional<definition::TomlValue> toml_ready_value(const document::ValueTree& value) {
  struct Visit {
    std::optional<definition::TomlValue> operator()(const document::ValueTree::Map& map) const {
      definition::TomlTable table;
      for (const auto& [key, member] : map) {
        if (std::optional<definition::TomlValue> ready = toml_ready_value(member))
          table.push_back({key, std::move(*ready), {}});
      }
      return definition::TomlValue::table(std::move(table));
    }
    std::optional<definition::TomlValue> operator()(const document::ValueTree::List& list) const {
      definition::TomlValue::Array array;
      for (const document::ValueTree& element : list) {
        if (std::optional<definition::TomlValue> ready = toml_ready_value(element)) array.push_back(std::move(*ready));
      }
      return definition::TomlValue::array(std::move(array));
    }
    std::optional<definition::TomlValue> operator()(std::int64_t n) const { return definition::TomlValue::integer(n); }
    std::optional<definition::TomlValue> operator()(double n) const { return definition::TomlValue::floating(n); }
    std::optional<definition::TomlValue> operator()(const std::string& t) const { return definition::TomlValue::string(t); }
    std::optional<definition::TomlValue> operator()(bool b) const { return definition::TomlValue::boolean(b); }
    std::optional<definition::TomlValue> operator()(const document::ValueTree::Null&) const { return std::nullopt; }
  };
  return std::visit(Visit{}, value.value);
}

SettingsDocument without_nulls(const SettingsDocument& document) {
  SettingsDocument copy;
  for (const auto& [key, value] : document) {
    if (value.is_null()) continue;
    if (const auto* map = std::get_if<document::ValueTree::Map>(&value.value)) {
      copy.insert_or_assign(key, document::ValueTree::map(without_nulls(*map)));
    } else if (const auto* list = std::get_if<document::ValueTree::List>(&value.value)) {
      document::ValueTree::List kept;
      for (const document::ValueTree& element : *list) {
        if (element.is_null()) continue;
        if (const auto* inner = std::get_if<document::ValueTree::Map>(&element.value))
          kept.push_back(document::ValueTree::map(without_nulls(*inner)));
        else
          kept.push_back(element);
      }
      copy.insert_or_assign(key, document::ValueTree::list(std::move(kept)));
    } else {
      copy.insert_or_assign(key, value);
    }
  }
  return copy;
}

void cache_document(SettingsStore& store, const SettingsDocument& document, std::vector<std::string> unread = {}) {
  if (std::optional<FileStamp> modified = modification_time(store.config))
    store.cache = CachedDocument{*modified, document, std::move(unread), {}};
  else
    store.cache.reset();
}

// The legacy files' take-in that read_settings_document describes.
Result<SettingsDocument> document_from_legacy_files(SettingsStore& store, const SettingsFileTurn* turn) {
  SettingsDocument document;
  if (store.legacy_config) {
    if (std::optional<document::ValueTree> legacy = take_in_legacy_file(*store.legacy_config)) {
      if (const auto* map = std::get_if<document::ValueTree::Map>(&legacy->value)) document = *map;
    }
  }
  for (const auto& [section, file] : store.section_files) {
    std::optional<document::ValueTree> taken = take_in_legacy_file(file);
    if (!taken) continue;
    document.insert_or_assign(section, taken->is_null() ? document::ValueTree::map({}) : std::move(*taken));
  }
  if (document.empty()) return document;
  if (turn == nullptr) {
    // The take-in writes the file: under its turn, and only while no other
    // server has written it since this one found it missing (a patch of
    // theirs would otherwise be replaced by the legacy values).
    KOLVO_TRY(const SettingsFileTurn own, SettingsFileTurn::take(store));
    return read_settings_document(store, &own);
  }
  KOLVO_TRY_STATUS(write_settings_document(store, document, turn));
  return document;
}

mark_base::SettingValue setting_value_of(const document::ValueTree& value) {
  struct Visit {
    mark_base::SettingValue operator()(const document::ValueTree::Map&) const { return {}; }
    mark_base::SettingValue operator()(const document::ValueTree::List& list) const {
      mark_base::SettingValue::List elements;
      for (const document::ValueTree& element : list)
        if (!element.is_null()) elements.push_back(setting_value_of(element));
      return mark_base::SettingValue(std::move(elements));
    }
    mark_base::SettingValue operator()(std::int64_t n) const { return mark_base::SettingValue(static_cast<double>(n)); }
    mark_base::SettingValue operator()(double n) const { return mark_base::SettingValue(n); }
    mark_base::SettingValue operator()(const std::string& t) const { return mark_base::SettingValue(t); }
    mark_base::SettingValue operator()(bool b) const { return mark_base::SettingValue(b ? "true" : "false"); }
    mark_base::SettingValue operator()(const document::ValueTree::Null&) const { return {}; }
  };
  if (std::holds_alternative<document::ValueTree::Map>(value.value)) return mark_base::SettingValue(document::to_text(value));
  return std::visit(Visit{}, value.value);
}

// The settings file's text changed in place, only the lines of changing keys
// touched: plain `key = value` lines of [section] tables, new keys (after a
// section's last key), keys removed (their lines) and new sections (at the
// end). Anything else (a section given inline or by dotted keys, a table
// value, a section removed, a line with bytes that are not UTF-8) is left to a
// whole rewrite.
class InPlaceEdit {
 public:
  explicit InPlaceEdit(std::string_view text) : text_(text) {
    line_starts_.push_back(0);
    for (std::size_t at = 0; at < text.size(); ++at)
      if (text[at] == '\n') line_starts_.push_back(at + 1);
  }

  // The edited text, or none when the change cannot be made in place.
  std::optional<std::string> apply(const definition::TomlValue& old_root, const SettingsDocument& wanted) {
    for (const definition::TomlEntry& section : old_root.as_table())
      if (wanted.find(section.key) == nullptr) return std::nullopt;  // a section removed
    std::string appended;
    for (const auto& [name, table] : wanted) {
      const definition::TomlValue* old = old_root.find(name);
      if (old == nullptr) {
        const auto* members = std::get_if<document::ValueTree::Map>(&table.value);
        if (members == nullptr) return std::nullopt;
        appended += "\n[" + key_text(name) + "]\n";
        for (const auto& [key, value] : *members) {
          std::optional<std::string> line = entry_line(key, value);
          if (!line) return std::nullopt;
          appended += *line;
        }
        continue;
      }
      if (tree_of(*old) == table) continue;
      if (!edit_section(*old, table)) return std::nullopt;
    }
    std::sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
    std::string text(text_);
    std::size_t limit = text.size();
    for (const Edit& edit : edits_) {
      if (edit.end > limit) return std::nullopt;  // two edits overlap
      text.replace(edit.begin, edit.end - edit.begin, edit.text);
      limit = edit.begin;
    }
    if (!appended.empty()) {
      if (!text.empty() && !text.ends_with('\n')) text += '\n';
      text += appended;
    }
    return text;
  }

 private:
  struct Edit {
    std::size_t begin;
    std::size_t end;
    std::string text;
  };

  static std::string key_text(std::string_view key) {
    const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
    return bare ? std::string(key) : definition::toml_value_text(definition::TomlValue::string(std::string(key)));
  }
  static std::optional<std::string> value_text(const document::ValueTree& value) {
    if (std::holds_alternative<document::ValueTree::Map>(value.value)) return std::nullopt;
    std::optional<definition::TomlValue> ready = toml_ready_value(value);
    if (!ready) return std::nullopt;
    return definition::toml_value_text(*ready);
  }
  static std::optional<std::string> entry_line(std::string_view key, const document::ValueTree& value) {
    std::optional<std::string> text = value_text(value);
    if (!text) return std::nullopt;
    return key_text(key) + " = " + *text + "\n";
  }

  std::string_view line(std::uint32_t number) const {
    if (number == 0 || number > line_starts_.size()) return {};
    const std::size_t begin = line_starts_[number - 1];
    const std::size_t end = number < line_starts_.size() ? line_starts_[number] : text_.size();
    return text_.substr(begin, end - begin);
  }
  // The byte offset of a position (columns count code points); none on a
  // line that is not UTF-8 or past its end.
  std::optional<std::size_t> offset(definition::SourcePos at) const {
    const std::string_view text = line(at.line);
    if (at.line == 0 || !unicode::is_valid_utf8(text)) return std::nullopt;
    std::size_t byte = 0;
    for (std::uint32_t column = 1; column < at.column; ++column) {
      if (byte >= text.size()) return std::nullopt;
      const auto lead = static_cast<unsigned char>(text[byte]);
      byte += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    return line_starts_[at.line - 1] + byte;
  }
  std::size_t line_end(std::uint32_t number) const {
    return number < line_starts_.size() ? line_starts_[number] : text_.size();
  }
  static bool blank_or_comment(std::string_view rest) {
    const std::string_view trimmed = unicode::trim_white_space(rest);
    return trimmed.empty() || trimmed.front() == '#';
  }

  // The section must be a [name] table whose keys each stand on lines of
  // their own (`key = value`, a comment after it at most). Its keys' lines
  // are the section's slots, in order: the wanted keys fill them in their
  // order (a key kept in place keeps its line, its value replaced when it
  // changed), slots left over go, and keys beyond the slots follow the last.
  // Comment and blank lines between the keys stay where they are.
  bool edit_section(const definition::TomlValue& old, const document::ValueTree& wanted) {
    const auto* members = std::get_if<document::ValueTree::Map>(&wanted.value);
    if (!old.is_table() || members == nullptr) return false;
    const std::optional<std::size_t> head = offset(old.region().begin);
    if (!head || text_.substr(*head, 1) != "[" || text_.substr(*head, 2) == "[[") return false;
    struct Slot {
      std::size_t begin;        // the start of the key's first line
      std::size_t end;          // past the last line of its value
      std::size_t value_begin;  // the value's text
      std::size_t value_end;
    };
    std::vector<Slot> slots;
    for (const definition::TomlEntry& entry : old.as_table()) {
      if (entry.value.is_table() || entry.key_region.begin.line != entry.value.region().begin.line) return false;
      const std::optional<std::size_t> key_at = offset(entry.key_region.begin);
      const std::optional<std::size_t> begin = offset(entry.value.region().begin);
      const std::optional<std::size_t> end = offset(entry.value.region().end);
      if (!key_at || !begin || !end || *end < *begin) return false;
      const std::size_t line_begin = line_starts_[entry.key_region.begin.line - 1];
      const std::size_t last_end = line_end(entry.value.region().end.line);
      if (!unicode::trim_white_space(text_.substr(line_begin, *key_at - line_begin)).empty()) return false;
      if (!blank_or_comment(text_.substr(*end, last_end - *end))) return false;
      if (!slots.empty() && line_begin < slots.back().end) return false;  // two keys on one line
      slots.push_back({line_begin, last_end, *begin, *end});
    }
    const auto old_text = [&](const definition::TomlEntry& entry, const Slot& slot,
                              const document::ValueTree& value) -> std::optional<std::string> {
      std::string line(text_.substr(slot.begin, slot.end - slot.begin));
      if (!(tree_of(entry.value) == value)) {
        std::optional<std::string> replaced = value_text(value);
        if (!replaced) return std::nullopt;
        line.replace(slot.value_begin - slot.begin, slot.value_end - slot.value_begin, *replaced);
      }
      if (!line.ends_with('\n')) line += '\n';
      return line;
    };
    std::vector<std::string> texts;
    for (const auto& [key, value] : *members) {
      std::optional<std::string> text;
      const auto found = std::find_if(old.as_table().begin(), old.as_table().end(),
                                      [&](const definition::TomlEntry& e) { return e.key == key; });
      if (found != old.as_table().end()) {
        text = old_text(*found, slots[static_cast<std::size_t>(found - old.as_table().begin())], value);
      } else {
        text = entry_line(key, value);
      }
      if (!text) return false;
      texts.push_back(std::move(*text));
    }
    for (std::size_t at = 0; at < slots.size(); ++at) {
      const Slot& slot = slots[at];
      std::string text = at < texts.size() ? texts[at] : std::string();
      if (text_.substr(slot.begin, slot.end - slot.begin) != text) edits_.push_back({slot.begin, slot.end, std::move(text)});
    }
    std::string added;
    for (std::size_t at = slots.size(); at < texts.size(); ++at) added += texts[at];
    if (!added.empty()) {
      const std::size_t at = slots.empty() ? line_end(old.region().begin.line) : slots.back().end;
      if (at == text_.size() && !text_.empty() && !text_.ends_with('\n')) added.insert(0, "\n");
      edits_.push_back({at, at, std::move(added)});
    }
    return true;
  }

  std::string_view text_;
  std::vector<std::size_t> line_starts_;
  std::vector<Edit> edits_;
};

// A settings text its own reader would refuse is never written: every later
// read would fail, the settings would be ignored at the next start, and no
// request could mend the file.
Status check_settings_size(const SettingsStore& store, std::string_view text) {
  if (text.size() <= kSettingsFileMaxBytes) return ok();
  return fail(store.config + ": the settings would take " + std::to_string(text.size()) + " bytes, more than the " +
              std::to_string(kSettingsFileMaxBytes) + " bytes the settings file may hold; it is left as it was");
}

// The settings text read: what can be read of it as a document, and the
// lines that could not be read.
struct ReadSettings {
  definition::TomlValue root = definition::TomlValue::table({});
  SettingsDocument document;
  std::vector<std::string> unread;
  std::vector<std::string> set_aside;
};

// What makes a value too large for any setting: a text past the most any
// setting holds (the shop's art), a list past the most elements any holds;
// none for a value within them.
std::optional<std::string> oversize_words(const document::ValueTree& value) {
  if (const auto* text = std::get_if<std::string>(&value.value)) {
    if (text->size() <= document::kSettingArtChars) return std::nullopt;
    const std::size_t length = unicode::code_point_count(*text);
    if (length <= document::kSettingArtChars) return std::nullopt;
    return "holds " + std::to_string(length) + " characters, more than the " +
           std::to_string(document::kSettingArtChars) + " a setting may hold";
  }
  if (const auto* list = std::get_if<document::ValueTree::List>(&value.value); list && list->size() > document::kSettingListItems)
    return "holds " + std::to_string(list->size()) + " elements, more than the " +
           std::to_string(document::kSettingListItems) + " a setting may hold";
  return std::nullopt;
}

// A file larger than its reader's limit: every value in it (a section's
// member, or a member at the top) that no setting could hold is left out of
// the document and named, so the rest is read and saved again; the file
// keeps them until the next save, which keeps the file as it was beside it.
void set_aside_oversize(const std::string& path, ReadSettings& read) {
  const std::string kept = "; it is set aside and not read, and the next save of the settings keeps the file as it "
                           "was beside it as " + path + ".set-aside";
  SettingsDocument document;
  for (const auto& [name, member] : read.document) {
    if (std::optional<std::string> words = oversize_words(member)) {
      read.set_aside.push_back(path + ": " + name + " " + *words + kept);
      continue;
    }
    const auto* table = std::get_if<document::ValueTree::Map>(&member.value);
    if (table == nullptr) {
      document.insert_or_assign(name, member);
      continue;
    }
    document::ValueTree::Map members;
    for (const auto& [key, value] : *table) {
      if (std::optional<std::string> words = oversize_words(value)) {
        read.set_aside.push_back(path + ": " + name + "." + key + " " + *words + kept);
        continue;
      }
      members.insert_or_assign(key, value);
    }
    document.insert_or_assign(name, document::ValueTree::map(std::move(members)));
  }
  read.document = std::move(document);
}

// Keeps the whole of an oversize settings file beside it before a save
// replaces it: "{path}.set-aside", or the first of "{path}.set-aside-2" …
// that is free. Fails when none is, or the copy cannot be written.
// Under the settings file's turn when one is held: the copy lies in the same
// folder, whose turn between processes that is.
Status keep_set_aside_copy(const std::string& path, std::string_view text, const SettingsFileTurn* turn) {
  for (int n = 1; n <= kMaxSetAsideCopies; ++n) {
    const std::string copy = path + ".set-aside" + (n == 1 ? std::string() : "-" + std::to_string(n));
    std::error_code ec;
    if (std::filesystem::symlink_status(copy, ec).type() != std::filesystem::file_type::not_found) continue;
    const Status written = [&]() -> Status {
      if (turn == nullptr) return service::replace_file(copy, text);
      KOLVO_TRY(const files::FilePlace place, files::file_place(copy));
      return files::write_over(place, turn->lock(), text, 0644);
    }();
    if (!written) return fail(copy + ": " + written.error().message);
    log::warn(kConfigTarget, "The settings file as it was, past its size, is kept as " + copy);
    return ok();
  }
  return fail(path + ": " + std::to_string(kMaxSetAsideCopies) +
              " set-aside copies lie beside it already; move them away to save the settings");
}

Result<ReadSettings> parse_settings_text(const std::string& path, std::string_view text) {
  definition::SalvagedToml salvaged = definition::parse_toml_salvaging(text, definition::TomlParseOptions{.datetimes_as_text = true});
  ReadSettings read;
  for (const definition::TomlFinding& finding : salvaged.findings)
    read.unread.push_back(path + ", line " + std::to_string(finding.line) + ": " + finding.what);
  document::ValueTree tree = tree_of(salvaged.root);
  auto* map = std::get_if<document::ValueTree::Map>(&tree.value);
  if (map == nullptr) return fail(path + " is not a table of sections");
  read.document = std::move(*map);
  read.root = std::move(salvaged.root);
  if (text.size() > kSettingsFileMaxBytes) set_aside_oversize(path, read);
  return read;
}

}  // namespace

Result<SettingsFileTurn> SettingsFileTurn::take(const SettingsStore& store) {
  const std::filesystem::path folder = std::filesystem::path(store.config).parent_path();
  if (!folder.empty()) {
    if (Status made = files::create_folders(folder.string(), 0755); !made)
      return fail(store.config + ": " + made.error().message);
  }
  Result<files::FilePlace> place = files::file_place(store.config);
  if (!place) return fail(store.config + ": " + place.error().message);
  Result<files::TargetLock> lock = files::TargetLock::acquire(*place);
  if (!lock) return fail(store.config + ": " + lock.error().message);
  return SettingsFileTurn(std::move(*place), std::move(*lock));
}

Result<SettingsDocument> read_settings_document(SettingsStore& store, const SettingsFileTurn* turn) {
  const std::optional<FileStamp> modified = modification_time(store.config);
  if (!modified) {
    store.cache.reset();
    return document_from_legacy_files(store, turn);
  }
  if (const auto* cached = std::any_cast<CachedDocument>(&store.cache);
      turn == nullptr && cached != nullptr && same_time(cached->modified, *modified))
    return cached->document;
  Result<std::string> text = read_text(store.config, kSettingsFileReadBytes);
  if (!text) return fail(store.config + ": " + text.error().message);
  KOLVO_TRY(ReadSettings read, parse_settings_text(store.config, *text));
  for (const std::string& unread : read.unread) log::warn(kConfigTarget, "The settings are read without " + unread);
  for (const std::string& aside : read.set_aside) log::warn(kConfigTarget, "The settings are read without " + aside);
  store.cache = CachedDocument{*modified, read.document, std::move(read.unread), std::move(read.set_aside)};
  return std::move(read.document);
}

std::vector<std::string> unread_settings_lines(const SettingsStore& store) {
  if (const auto* cached = std::any_cast<CachedDocument>(&store.cache)) return cached->unread;
  return {};
}

std::vector<std::string> settings_file_warnings(SettingsStore& store) {
  std::lock_guard lock(store.cache_lock);
  Result<SettingsDocument> document = read_settings_document(store);
  if (!document) return {document.error().message + "; the settings in it are not read"};
  if (const auto* cached = std::any_cast<CachedDocument>(&store.cache)) return cached->unread;
  return {};
}

std::vector<std::string> settings_file_set_aside(SettingsStore& store) {
  std::lock_guard lock(store.cache_lock);
  if (!read_settings_document(store)) return {};
  if (const auto* cached = std::any_cast<CachedDocument>(&store.cache)) return cached->set_aside;
  return {};
}

Status write_settings_document(SettingsStore& store, const SettingsDocument& document, const SettingsFileTurn* turn) {
  const SettingsDocument ready = without_nulls(document);
  // The whole of an oversize file, kept beside it before it is replaced.
  std::optional<std::string> keep_first;
  const auto replace_with = [&](const std::string& text) -> Status {
    KOLVO_TRY_STATUS(check_settings_size(store, text));
    if (keep_first) KOLVO_TRY_STATUS(keep_set_aside_copy(store.config, *keep_first, turn));
    if (turn == nullptr) {
      if (Status written = service::replace_file(store.config, text); !written)
        return fail(store.config + ": " + written.error().message);
      return ok();
    }
    if (Status written = files::write_over(turn->place(), turn->lock(), text, 0644); !written)
      return fail(store.config + ": " + written.error().message);
    if (Status synced = files::sync_folder(turn->place().folder); !synced)
      return fail(store.config + ": the system did not confirm that it reached the disk: " + synced.error().message);
    return ok();
  };
  if (modification_time(store.config)) {
    // The file as it stands, changed in place where it can be; otherwise
    // written whole, which only a file read whole may be (the lines that
    // could not be read would be lost).
    Result<std::string> old_text = read_text(store.config, kSettingsFileReadBytes);
    if (!old_text) return fail(store.config + ": " + old_text.error().message);
    KOLVO_TRY(ReadSettings old, parse_settings_text(store.config, *old_text));
    // The values set aside from an oversize file leave it with this save.
    if (!old.set_aside.empty()) keep_first = *old_text;
    if (std::optional<std::string> edited = InPlaceEdit(*old_text).apply(old.root, ready)) {
      Result<ReadSettings> back = parse_settings_text(store.config, *edited);
      if (back && back->document == ready) {
        KOLVO_TRY_STATUS(replace_with(*edited));
        cache_document(store, back->document, std::move(back->unread));
        return ok();
      }
    }
    if (!old.unread.empty()) {
      return fail(old.unread.front() + "; the file is changed only once that is mended, so that nothing in it is lost");
    }
  }
  std::optional<definition::TomlValue> root = toml_ready_value(document::ValueTree::map(ready));
  auto text = definition::write_toml_document(*root);
  if (!text) return fail(store.config + ": " + text.error().message);
  KOLVO_TRY_STATUS(replace_with(*text));
  cache_document(store, ready);
  return ok();
}

Result<std::optional<SettingsDocument>> read_settings_section(SettingsStore& store, std::string_view name) {
  std::lock_guard lock(store.cache_lock);
  KOLVO_TRY(const SettingsDocument document, read_settings_document(store));
  const document::ValueTree* member = document.find(name);
  if (member == nullptr) return std::optional<SettingsDocument>();
  if (member->is_null()) return std::optional<SettingsDocument>(SettingsDocument{});
  if (const auto* table = std::get_if<document::ValueTree::Map>(&member->value))
    return std::optional<SettingsDocument>(*table);
  return fail("section " + std::string(name) + " of " + store.config + " is not a table");
}

std::optional<document::ValueTree> take_in_legacy_file(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return std::nullopt;
  const auto unreadable = [&path](const std::string& reason) {
    log::warn(kConfigTarget, "Not taking in the unreadable " + path + ": " + reason);
    return std::nullopt;
  };
  Result<std::string> text = read_text(path);
  if (!text) return unreadable(text.error().message);
  Result<std::vector<document::ValueTree>> documents = design::yaml::load_yaml_documents(*text, path);
  if (!documents) return unreadable(documents.error().message);
  if (documents->empty()) return document::ValueTree{};
  return std::move(documents->front());
}

SettingsDocument keep_schema_values(const document::SettingsSchema& schema, const SettingsDocument& table) {
  SettingsDocument values;
  for (const auto& [key, value] : table) {
    const bool known = std::any_of(schema.entries.begin(), schema.entries.end(),
                                   [&](const document::SettingEntry& entry) { return entry.key() == key; });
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

mark_base::Settings settings_of(const SettingsDocument& values) {
  mark_base::Settings::Map map;
  for (const auto& [key, value] : values) {
    if (value.is_null()) continue;
    map.insert_or_assign(key, setting_value_of(value));
  }
  return mark_base::Settings(std::move(map));
}

}  // namespace kolvo::server
