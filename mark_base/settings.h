// The settings map every builder, check, guide and export reads, keyed by texts
// such as "SHEET_W", "KERF", "TOOL", "MAKER_NAME".
//
//  1. A Settings is built once and then only read; a missing key or a value of
//     another kind gives the caller's default.
//  2. Keys are ordered by their bytes (upper-case keys before lower-case ones).
//  3. The optional read-key record is shared by reference: settings merged from
//     one another share one record, and every accessor notes its key there,
//     present or not. Its lock is held only while one key is inserted.
//  4. The optional key watch is shared the same way and notes every look at a
//     few watched keys, raw lookups included; handing out the whole map counts
//     as a look at every key.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kolvo::mark_base {

// Texts are UTF-8; lists (usually of numbers) may nest.
struct SettingValue {
  using List = std::vector<SettingValue>;

  std::variant<double, std::string, List> value;

  SettingValue() : value(0.0) {}
  SettingValue(double number) : value(number) {}
  SettingValue(int number) : value(static_cast<double>(number)) {}
  SettingValue(bool) = delete;  // settings hold no truth values: say 0.0 / 1.0 or a text
  SettingValue(std::string text) : value(std::move(text)) {}
  SettingValue(const char* text) : value(std::string(text)) {}
  SettingValue(List list) : value(std::move(list)) {}

  // Null for another kind. Valid while this lives.
  const double* number_if() const { return std::get_if<double>(&value); }
  const std::string* text_if() const { return std::get_if<std::string>(&value); }
  const List* list_if() const { return std::get_if<List>(&value); }

  friend bool operator==(const SettingValue&, const SettingValue&) = default;
};

// The keys asked for through settings that share this record. Thread-safe.
class ReadKeyRecord {
 public:
  // Adds the key unless it is already there. A record whose lock holder failed
  // mid-insert is marked broken and takes no further keys; nothing is reported.
  void note(std::string_view key);

  // A snapshot, in byte order.
  std::set<std::string> keys() const;
  bool contains(std::string_view key) const;
  bool is_broken() const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> keys_;
  bool broken_ = false;
};

// Whether any read through settings sharing this watch looked at one of its
// keys (an accessor, find, or values, which may hold them all): what is
// computed under a watch that saw none of its keys is the same for every
// value of them. Thread-safe.
class KeyWatch {
 public:
  explicit KeyWatch(std::vector<std::string> keys) : keys_(std::move(keys)) {}

  void note(std::string_view key) {
    for (const std::string& watched : keys_)
      if (watched == key) {
        touched_.store(true, std::memory_order_relaxed);
        return;
      }
  }
  void note_every_key() { touched_.store(true, std::memory_order_relaxed); }
  bool touched() const { return touched_.load(std::memory_order_relaxed); }

 private:
  const std::vector<std::string> keys_;
  std::atomic<bool> touched_{false};
};

class Settings {
 public:
  using Map = std::map<std::string, SettingValue, std::less<>>;

  Settings() = default;
  explicit Settings(Map values, std::shared_ptr<ReadKeyRecord> read_keys = nullptr)
      : values_(std::move(values)), read_keys_(std::move(read_keys)) {}

  // Only while the settings are assembled, before readers on other threads
  // share them.
  Settings& set(std::string key, SettingValue value);
  // Null detaches.
  Settings& set_read_keys(std::shared_ptr<ReadKeyRecord> read_keys);

  // Null detaches.
  Settings& set_watch(std::shared_ptr<KeyWatch> watch);

  void note_read(std::string_view key) const;

  // Default for a missing key, a number or a list.
  std::string text(std::string_view key, std::string_view default_value) const;

  // A finite whole number as a decimal integer (saturated to 64 bits, so -0.0
  // gives "0"); another by format_plain_number; default for a list or missing.
  std::string text_or_number(std::string_view key, std::string_view default_value) const;

  // Default for a missing key, a text (never parsed) or a list.
  double number(std::string_view key, double default_value) const;

  // A number gives one element, a list of numbers one each (truncated toward
  // zero, saturated, NaN as 0); a text is comma-separated decimal integers,
  // blanks round each piece allowed and empty trailing pieces dropped, so
  // "1,2," gives [1, 2] and a lone comma []. A missing key, a blank text, a
  // list holding a non-number or a piece that does not read gives the default,
  // never a partial list.
  std::vector<std::int32_t> int_list(std::string_view key, const std::vector<std::int32_t>& default_value) const;

  // A list of texts as it is; a text split at commas like int_list, each piece
  // trimmed (an inner empty piece gives ""). A missing key, a number, a blank
  // text or a list holding a non-text gives the default.
  std::vector<std::string> text_list(std::string_view key, const std::vector<std::string>& default_value) const;

  // Does NOT note the key in the read-key record (for template expansion and
  // code that copies or lists settings); the key watch sees it.
  const SettingValue* find(std::string_view key) const;

  // The key watch counts this as a look at every key.
  const Map& values() const {
    if (watch_) watch_->note_every_key();
    return values_;
  }
  const std::shared_ptr<ReadKeyRecord>& read_keys() const { return read_keys_; }
  const std::shared_ptr<KeyWatch>& watch() const { return watch_; }

 private:
  friend Settings merge_settings(const Settings& base, const Settings& overrides);

  const SettingValue* lookup(std::string_view key) const;

  Map values_;
  std::shared_ptr<ReadKeyRecord> read_keys_;
  std::shared_ptr<KeyWatch> watch_;
};

// n separators give n + 1 pieces, empty ones included ("" gives one, "," two).
std::vector<std::string_view> split_on_char(std::string_view text, char separator);

// Base with every entry of overrides laid over it, sharing base's read-key
// record, else overrides', and likewise their key watches (two different
// watches both count every key as looked at, since the result holds the keys
// of both). Notes no key.
Settings merge_settings(const Settings& base, const Settings& overrides);

}  // namespace kolvo::mark_base
