// A product definition read from TOML text, and a scope over it with the
// item's values and a stock's cut parameters, for the kind layout tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "definition/read_definition.h"
#include "definition/toml_document.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product::testing {

// 6 mm router stock with a 0.1 joint fit: the stock most kind tests build in.
inline definition::CutParams router_cut(double t = 6.0) { return definition::CutParams{t, 0.0, 0.1, 1.0, 0.1, 1.6375, false}; }

struct KindFixture {
  std::unique_ptr<definition::Definition> definition;
  std::unique_ptr<definition::EvalScope> scope;

  KindFixture(std::string_view toml, std::initializer_list<std::pair<std::string, definition::ExprValue>> values,
              definition::CutParams cut = router_cut()) {
    auto root = definition::parse_toml(toml);
    EXPECT_TRUE(root.has_value()) << toml;
    auto read = definition::read_definition(root ? *root : definition::TomlValue());
    EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().message);
    definition = std::make_unique<definition::Definition>(read ? std::move(read).value() : definition::Definition{});
    definition::ValueMap map;
    for (const auto& [k, v] : values) map.insert_or_assign(k, v);
    scope = std::make_unique<definition::EvalScope>(*definition, std::move(map), cut);
  }

  definition::EvalScope& operator*() { return *scope; }
};

inline definition::ExprValue num(double v) { return definition::ExprValue::num(v); }
inline definition::ExprValue text(std::string s) { return definition::ExprValue::text(std::move(s)); }

}  // namespace kolvo::product::testing
