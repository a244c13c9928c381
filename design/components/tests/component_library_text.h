// Component libraries for the tests, written as the TOML texts users write.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "design/components/component_intake.h"
#include "definition/toml_document.h"

namespace kolvo::design::testing {

inline TomlValue parsed_toml(std::string_view text) {
  auto parsed = definition::parse_toml(text, definition::TomlParseOptions{.datetimes_as_text = false});
  EXPECT_TRUE(parsed) << (parsed ? std::string() : parsed.error().message);
  return parsed ? *parsed : TomlValue::table({});
}

// Every top-level entry taken in against `base_folder`, in file order.
inline Result<ComponentLibrary> library_of(std::string_view text, const Catalog& catalog,
                                           std::string_view base_folder = "/lib") {
  ComponentLibrary library;
  const TomlValue root = parsed_toml(text);
  for (const definition::TomlEntry& entry : root.as_table()) {
    KOLVO_TRY(TomlValue component, take_in_component(entry.value, base_folder, catalog));
    library.insert_or_assign(entry.key, std::move(component));
  }
  return library;
}

// The keys of a table in order, for checking that order survives.
inline std::vector<std::string> keys_of(const TomlValue& table) {
  std::vector<std::string> keys;
  for (const definition::TomlEntry& entry : table.as_table()) keys.push_back(entry.key);
  return keys;
}

}  // namespace kolvo::design::testing
