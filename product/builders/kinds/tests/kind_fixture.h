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
inline CutParams router_cut(double t = 6.0) { return CutParams{t, 0.0, 0.1, 1.0, 0.1, 1.6375, false}; }

struct KindFixture {
  std::unique_ptr<Definition> definition;
  std::unique_ptr<EvalScope> scope;

  KindFixture(std::string_view toml, std::initializer_list<std::pair<std::string, ExprValue>> values,
              CutParams cut = router_cut()) {
    auto root = parse_toml(toml);
    EXPECT_TRUE(root.has_value()) << toml;
    auto read = read_definition(root ? *root : TomlValue());
    EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().message);
    definition = std::make_unique<Definition>(read ? std::move(read).value() : Definition{});
    ValueMap map;
    for (const auto& [k, v] : values) map.insert_or_assign(k, v);
    scope = std::make_unique<EvalScope>(*definition, std::move(map), cut);
  }

  EvalScope& operator*() { return *scope; }
};

inline ExprValue num(double v) { return ExprValue::num(v); }
inline ExprValue text(std::string s) { return ExprValue::text(std::move(s)); }

}  // namespace kolvo::product::testing
