// Small products read from definition texts, for the guide's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "mark_base/settings.h"
#include "product/defined_product.h"
#include "definition/read_definition.h"
#include "definition/toml_document.h"

namespace kolvo::guide::testing {

inline product::DefinedProduct product_of(const std::string& text) {
  auto root = definition::parse_toml(text);
  EXPECT_TRUE(root.has_value());
  auto definition = definition::read_definition(*root);
  EXPECT_TRUE(definition.has_value()) << definition.error().message;
  auto product = product::DefinedProduct::from_definition(std::move(definition).value());
  EXPECT_TRUE(product.has_value()) << product.error().message;
  return std::move(product).value();
}

// A product of flat rectangles: "shelf" (SHELVES copies) and "side_panel",
// with `more` appended (a [fitting] section, say).
inline product::DefinedProduct shelf_product(const std::string& more = "") {
  return product_of(R"(id = "shelves"
title = "Shelf Set"
category = "misc"
stock = ["T", "TOOL"]

[params.T]
stock = true

[params.SHELVES]
count = { default = 3, min = 1, max = 9 }

[parts.shelf]
copies = "SHELVES"
outline = { rectangle = [120, 80] }

[parts.side_panel]
outline = { rectangle = [60, 80] }
)" + more);
}

// One part, "plate", of the given copies.
inline product::DefinedProduct plate_product(int copies) {
  return product_of(R"(id = "plates"
title = "Plates"
category = "misc"
stock = ["T", "TOOL"]

[params.T]
stock = true

[parts.plate]
copies = )" + std::to_string(copies) + R"(
outline = { rectangle = [120, 80] }
)");
}

inline mark_base::Settings stock_settings(double shelves = 3) {
  mark_base::Settings settings;
  settings.set("T", 6.0);
  settings.set("TOOL", 3.175);
  settings.set("SHELVES", shelves);
  return settings;
}

}  // namespace kolvo::guide::testing
