// Small fixtures shared by the part elements' tests: a definition or a single
// value from TOML text, and a scope over a definition with plain item values.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "definition/read_definition.h"
#include "definition/toml_document.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product::test {

inline definition::Definition definition_of(std::string_view text) {
  auto root = definition::parse_toml(text);
  EXPECT_TRUE(root.has_value()) << (root ? "" : root.error().message);
  if (!root) return definition::Definition{};
  auto definition = definition::read_definition(*root);
  EXPECT_TRUE(definition.has_value()) << (definition ? "" : definition.error().message);
  if (!definition) return definition::Definition{};
  return std::move(definition).value();
}

// The value of `v` in the TOML text "v = {text}".
inline definition::TomlValue toml(const std::string& text) {
  auto root = definition::parse_toml("v = " + text);
  EXPECT_TRUE(root.has_value()) << text;
  if (!root) return definition::TomlValue{};
  return *root->find("v");
}

inline definition::EvalScope scope_with(const definition::Definition& definition,
                            std::initializer_list<std::pair<std::string, double>> numbers = {},
                            definition::CutParams cut = definition::CutParams{}) {
  definition::ValueMap values;
  for (const auto& [name, value] : numbers) values.insert_or_assign(name, definition::ExprValue::num(value));
  return definition::EvalScope(definition, std::move(values), cut);
}

}  // namespace kolvo::product::test
