// The settings map every builder, check, guide and export reads: stock, machining,
// marking and maker settings of one item, keyed by texts such as "SHEET_W",
// "KERF", "TOOL", "MAKER_NAME".
//
// Conventions:
//  1. A Settings is built once and then only read; the accessors never fail: a
//     missing key or a value of another kind gives the caller's default.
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

// One settings value: a number, a UTF-8 text, or a list of values (usually a
// list of numbers, e.g. pin-hole positions; lists may nest).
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

  // The value when it is of that kind, null otherwise. Valid while this lives.
  const double* number_if() const { return std::get_if<double>(&value); }
  const std::string* text_if() const { return std::get_if<std::string>(&value); }
  const List* list_if() const { return std::get_if<List>(&value); }

  friend bool operator==(const SettingValue&, const SettingValue&) = default;
};

// The set of keys asked for through settings that share this record. Thread-safe.
class ReadKeyRecord {
 public:
  // Adds the key unless it is already there. A record whose lock holder failed
  // mid-insert is marked broken and takes no further keys; nothing is reported.
  void note(std::string_view key);

  // A snapshot of the keys noted so far, in byte order.
  std::set<std::string> keys() const;
  bool contains(std::string_view key) const;
  bool is_broken() const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> keys_;
  bool broken_ = false;
};

// Whether anything read through settings that share this watch looked at one
// of its keys: through an accessor, a raw lookup (find), or the whole map
// (values), which may hold them all. What is computed from settings alone,
// under a watch that saw none of its keys, is the same for every value of
// them. Thread-safe.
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

  // Building: inserts or replaces one entry. Only while the settings are being
  // assembled, before they are shared with readers on other threads.
  Settings& set(std::string key, SettingValue value);
  // Attaches (or, with null, detaches) a shared read-key record.
  Settings& set_read_keys(std::shared_ptr<ReadKeyRecord> read_keys);

  // Attaches (or, with null, detaches) a shared key watch.
  Settings& set_watch(std::shared_ptr<KeyWatch> watch);

  // Records the key in the read-key record and the key watch, if there are any.
  void note_read(std::string_view key) const;

  // The key's text value; default for a missing key, a number or a list. A
  // number is never written as text here.
  std::string text(std::string_view key, std::string_view default_value) const;

  // The key's text value; a finite whole number as a decimal integer (saturated
  // to 64 bits, so -0.0 gives "0"); another number by format_plain_number;
  // default for a list or a missing key.
  std::string text_or_number(std::string_view key, std::string_view default_value) const;

  // The key's number value; default for a missing key, a text or a list. A text
  // is never parsed.
  double number(std::string_view key, double default_value) const;

  // The key's list of 32-bit integers, noting the key whether or not it is
  // present. A number gives one element and a list of numbers one element each
  // (truncated toward zero, saturated, NaN as 0); a text is read as
  // comma-separated decimal integers, blanks round each piece allowed and empty
  // trailing pieces dropped, so "1,2," gives [1, 2] and a lone comma []. A
  // missing key, a blank text, a list holding a non-number or any piece that
  // does not read gives a copy of the default: never a partial list.
  std::vector<std::int32_t> int_list(std::string_view key, const std::vector<std::int32_t>& default_value) const;

  // The key's list of texts, noting the key: a list of texts copied as they
  // are; a text split at commas like int_list, each piece trimmed (an inner
  // empty piece gives ""). A missing key, a number, a blank text or a list
  // holding a non-text gives a copy of the default.
  std::vector<std::string> text_list(std::string_view key, const std::vector<std::string>& default_value) const;

  // Raw lookup that does NOT note the key in the read-key record (for
  // template expansion and for code that copies or lists settings); the key
  // watch sees it. Null when the key is absent.
  const SettingValue* find(std::string_view key) const;

  // Every entry; the key watch counts this as a look at every key.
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

// Every piece of `text` between separators, in order: n separators give n + 1
// pieces, empty ones included ("" gives one empty piece, "," two).
std::vector<std::string_view> split_on_char(std::string_view text, char separator);

// A copy of base with every entry of overrides laid over it. The result shares
// base's read-key record, else overrides', else has none, and the same of their
// key watches (two different watches both count every key as looked at, since
// the result holds the keys of both). Notes no key.
Settings merge_settings(const Settings& base, const Settings& overrides);

}  // namespace kolvo::mark_base
