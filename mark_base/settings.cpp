/*
 * Reads typed values out of a key-ordered map and tells the shared trackers which keys were asked
 * for. A typed accessor first notes its key, then looks it up, then converts the value or falls
 * back to the caller's default. Lists written as text are cut at commas, and integer lists pass
 * each trimmed piece through a strict reader. Merging copies one map over another and settles
 * which record and watch the result carries.
 */
#include "mark_base/settings.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "base/numeric.h"
#include "base/unicode.h"
#include "mark_base/plain_number.h"

namespace kolvo::mark_base {

void ReadKeyRecord::note(std::string_view key) {
  std::lock_guard lock(mutex_);
  // Once broken, the record refuses new keys, while keys() and contains() go on answering from
  // what it holds.
  if (broken_) return;
  try {
    if (keys_.find(key) == keys_.end()) keys_.emplace(key);
  } catch (...) {
    // The insert failed half-way (out of memory): stop recording rather than
    // trust a set whose state we no longer know. The reader still gets its answer.
    broken_ = true;
  }
}

std::set<std::string> ReadKeyRecord::keys() const {
  std::lock_guard lock(mutex_);
  // The stored set has a transparent comparator and so another type than the result; it is copied
  // element by element, under the lock.
  return {keys_.begin(), keys_.end()};
}

bool ReadKeyRecord::contains(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return keys_.find(key) != keys_.end();
}

bool ReadKeyRecord::is_broken() const {
  std::lock_guard lock(mutex_);
  return broken_;
}

Settings& Settings::set(std::string key, SettingValue value) {
  values_.insert_or_assign(std::move(key), std::move(value));
  return *this;
}

Settings& Settings::set_read_keys(std::shared_ptr<ReadKeyRecord> read_keys) {
  read_keys_ = std::move(read_keys);
  return *this;
}

Settings& Settings::set_watch(std::shared_ptr<KeyWatch> watch) {
  watch_ = std::move(watch);
  return *this;
}

void Settings::note_read(std::string_view key) const {
  // This method is const because it changes only the shared trackers, not the map. Either tracker
  // may be absent.
  if (read_keys_) read_keys_->note(key);
  if (watch_) watch_->note(key);
}

const SettingValue* Settings::lookup(std::string_view key) const {
  // Notes nothing itself, so accessors that have called note_read do not note twice. The pointer
  // leads into the map and holds only until that entry is replaced or the settings go away.
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

const SettingValue* Settings::find(std::string_view key) const {
  if (watch_) watch_->note(key);
  return lookup(key);
}

std::string Settings::text(std::string_view key, std::string_view default_value) const {
  // Noted before the lookup, so a key that is absent or of the wrong kind still counts as read.
  note_read(key);
  const SettingValue* v = lookup(key);
  if (v != nullptr) {
    if (const std::string* t = v->text_if()) return *t;
  }
  return std::string(default_value);
}

std::string Settings::text_or_number(std::string_view key, std::string_view default_value) const {
  note_read(key);
  const SettingValue* v = lookup(key);
  if (v == nullptr) return std::string(default_value);
  if (const std::string* t = v->text_if()) return *t;
  if (const double* n = v->number_if()) {
    // Infinity equals its own trunc, hence the finite test first. 3.0 gives "3", while 2.5 goes on
    // to format_plain_number.
    if (std::isfinite(*n) && *n == std::trunc(*n)) {
      return std::to_string(saturating_cast<std::int64_t>(*n));
    }
    return format_plain_number(*n);
  }
  return std::string(default_value);
}

double Settings::number(std::string_view key, double default_value) const {
  note_read(key);
  const SettingValue* v = lookup(key);
  if (v != nullptr) {
    if (const double* n = v->number_if()) return *n;
  }
  return default_value;
}

std::vector<std::string_view> split_on_char(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // "a,,b" gives "a", "" and "b". After a final separator start equals the text's length, where
  // substr still yields the last empty piece. The pieces are views, so the text must outlive them.
  for (;;) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) break;
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

namespace {

// The comma-separated pieces of a typed list: none for a blank text (the
// caller then takes its default), else the pieces without the empty ones at
// the end. A trailing piece that holds only blanks is kept: it is not empty.
std::optional<std::vector<std::string_view>> typed_list_pieces(std::string_view text) {
  // A lone comma is not blank: it passes this test, loses both its empty pieces and gives an empty
  // list instead of the default.
  if (unicode::trim_white_space(text).empty()) return std::nullopt;
  std::vector<std::string_view> pieces = split_on_char(text, ',');
  while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  return pieces;
}

// An optional sign, then one or more ASCII digits, within the 32-bit range.
std::optional<std::int32_t> read_int32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Catches a sign standing alone as well as an empty piece.
  if (text.empty()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    // Checking at each digit keeps a long run of digits from overflowing the 64-bit sum.
    // 2147483648 must pass here because -2147483648 is valid; the later test refuses it when
    // positive.
    if (magnitude > std::int64_t{1} << 31) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::vector<std::int32_t> Settings::int_list(std::string_view key,
                                             const std::vector<std::int32_t>& default_value) const {
  note_read(key);
  const SettingValue* v = lookup(key);
  if (v == nullptr) return default_value;
  if (const double* n = v->number_if()) return {saturating_cast<std::int32_t>(*n)};
  if (const SettingValue::List* list = v->list_if()) {
    std::vector<std::int32_t> out;
    out.reserve(list->size());
    for (const SettingValue& element : *list) {
      const double* n = element.number_if();
      // One element of another kind discards what was gathered so far.
      if (n == nullptr) return default_value;
      out.push_back(saturating_cast<std::int32_t>(*n));
    }
    return out;
  }
  // Numbers and lists have returned above, so a text is the kind left and the pointer can be
  // followed.
  auto pieces = typed_list_pieces(*v->text_if());
  if (!pieces) return default_value;
  std::vector<std::int32_t> out;
  out.reserve(pieces->size());
  for (std::string_view piece : *pieces) {
    // "1, ,2" fails here, since its middle piece trims to nothing and read_int32 refuses an empty
    // text.
    std::optional<std::int32_t> value = read_int32(unicode::trim_white_space(piece));
    if (!value) return default_value;
    out.push_back(*value);
  }
  return out;
}

std::vector<std::string> Settings::text_list(std::string_view key,
                                             const std::vector<std::string>& default_value) const {
  note_read(key);
  const SettingValue* v = lookup(key);
  // Unlike int_list, a single number is not taken as a list of one.
  if (v == nullptr || v->number_if() != nullptr) return default_value;
  if (const SettingValue::List* list = v->list_if()) {
    std::vector<std::string> out;
    out.reserve(list->size());
    for (const SettingValue& element : *list) {
      const std::string* text = element.text_if();
      if (text == nullptr) return default_value;
      out.push_back(*text);
    }
    return out;
  }
  auto pieces = typed_list_pieces(*v->text_if());
  if (!pieces) return default_value;
  std::vector<std::string> out;
  out.reserve(pieces->size());
  for (std::string_view piece : *pieces) out.emplace_back(unicode::trim_white_space(piece));
  return out;
}

Settings merge_settings(const Settings& base, const Settings& overrides) {
  // Reads the member directly, because values() would mark the watch as touched by the mere
  // merging.
  Settings::Map values = base.values_;
  for (const auto& [key, value] : overrides.values_) values.insert_or_assign(key, value);
  std::shared_ptr<ReadKeyRecord> record = base.read_keys() ? base.read_keys() : overrides.read_keys();
  Settings merged(std::move(values), std::move(record));
  // The result can carry one watch only, so later reads through it would go unseen by the other.
  // Marking both beforehand keeps either from reporting untouched wrongly. A watch shared by both
  // sides needs no marking.
  if (base.watch_ && overrides.watch_ && base.watch_ != overrides.watch_) {
    base.watch_->note_every_key();
    overrides.watch_->note_every_key();
  }
  merged.watch_ = base.watch_ ? base.watch_ : overrides.watch_;
  return merged;
}

}  // namespace kolvo::mark_base
