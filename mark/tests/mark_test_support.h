// Fixtures of the face-mark tests: a mark table from TOML text, a scope with a
// few numbers, and a plain rectangular part.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "definition/definition.h"
#include "definition/spec_table.h"
#include "definition/toml_document.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::mark::test {

// The mark of a node written as TOML, e.g. "{ ring = { at = [1, 2], d = 3 } }".
inline definition::SpecTable mark_of(const std::string& node) {
  auto root = definition::parse_toml("v = " + node);
  EXPECT_TRUE(root.has_value()) << node;
  if (!root) return {};
  auto mark = definition::SpecTable::from_node(root->find("v")->as_table());
  EXPECT_TRUE(mark.has_value()) << node << ": " << (mark ? "" : mark.error().message);
  return mark ? *mark : definition::SpecTable{};
}

// A definition whose `let` names the given numbers.
inline definition::Definition definition_with(std::initializer_list<std::pair<const char*, const char*>> lets) {
  definition::Definition definition;
  for (const auto& [name, value] : lets) definition.let.insert_or_assign(name, definition::Scalar::text(value));
  return definition;
}

inline part::PartGeometry plate(double w, double h) {
  return part::PartGeometry("plate", geometry::Polygon::rect(0, 0, w, h).value(), 3);
}

}  // namespace kolvo::mark::test
