// Editing an ordered TOML table as the component documents need it: a key
// already present keeps its place and takes the new value, a new key goes last.
#pragma once

#include <string>
#include <string_view>

#include "definition/toml_value.h"

namespace kolvo::design {

inline definition::TomlValue* find_entry(definition::TomlValue::Table& table, std::string_view key) {
  for (definition::TomlEntry& entry : table)
    if (entry.key == key) return &entry.value;
  return nullptr;
}

inline void set_entry(definition::TomlValue::Table& table, std::string_view key, definition::TomlValue value) {
  if (definition::TomlValue* present = find_entry(table, key)) {
    *present = std::move(value);
    return;
  }
  table.push_back(definition::TomlEntry{std::string(key), std::move(value), {}});
}

}  // namespace kolvo::design
