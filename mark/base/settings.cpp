/*
 * Looks up settings by key with a typed default, and can record which keys were asked for. The
 * public readers note the key before the lookup, so keys that are absent are recorded too. The
 * record has its own lock and is shared by pointer, so it can outlive the settings.
 */
#include "mark/base/settings.h"

#include <cmath>
#include <cstdint>

#include "base/numeric.h"
#include "mark/base/plain_number.h"

namespace kolvo::mark {

void ReadKeyRecord::note(std::string_view key) {
  std::lock_guard lock(mutex_);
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
  // Copied under the lock, so the caller can walk the result while other threads go on noting
  // keys.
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

void Settings::note_read(std::string_view key) const {
  if (read_keys_) read_keys_->note(key);
}

const SettingValue* Settings::find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

std::string Settings::text(std::string_view key, std::string_view default_value) const {
  note_read(key);
  const SettingValue* v = find(key);
  if (v != nullptr) {
    if (const std::string* t = v->text_if()) return *t;
  }
  return std::string(default_value);
}

std::string Settings::text_or_number(std::string_view key, std::string_view default_value) const {
  note_read(key);
  const SettingValue* v = find(key);
  if (v == nullptr) return std::string(default_value);
  if (const std::string* t = v->text_if()) return *t;
  if (const double* n = v->number_if()) {
    // A whole value such as 5.0 comes out as "5", while 2.5 goes to format_plain_number. The
    // finite test is needed because infinity equals its own truncation.
    if (std::isfinite(*n) && *n == std::trunc(*n)) {
      return std::to_string(saturating_cast<std::int64_t>(*n));
    }
    return format_plain_number(*n);
  }
  return std::string(default_value);
}

// Text is not parsed: a value stored as the text "5" gives the default here.
double Settings::number(std::string_view key, double default_value) const {
  note_read(key);
  const SettingValue* v = find(key);
  if (v != nullptr) {
    if (const double* n = v->number_if()) return *n;
  }
  return default_value;
}

Settings merge_settings(const Settings& base, const Settings& overrides) {
  Settings::Map values = base.values();
  // On a shared key the override wins. Both inputs stay unchanged, and the result reports reads to
  // the base's record if it has one.
  for (const auto& [key, value] : overrides.values()) values.insert_or_assign(key, value);
  std::shared_ptr<ReadKeyRecord> record = base.read_keys() ? base.read_keys() : overrides.read_keys();
  return Settings(std::move(values), std::move(record));
}

}  // namespace kolvo::mark
