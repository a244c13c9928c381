// What the strict catalog tests check of every built piece and cut list:
// Boost.Geometry's independent word on the rings (compiled once in the test
// support library), and the copies a product's text asks for.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "product/defined_product.h"
#include "product/effective_settings.h"
#include "definition/expr/definition_values.h"
#include "product/tests/catalog_support.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product::catalog {

// The piece as every consumer needs it, then Boost.Geometry's word on it: the
// outline valid, every hole covered by it.
inline void expect_valid(const part::PartGeometry& piece, const std::string& where) {
  Status whole = validate_whole(piece);
  EXPECT_TRUE(whole.has_value()) << where << ": " << whole.error().message;
  EXPECT_EQ(testing::outline_and_holes_fault(piece), "") << where;
}

// Each part the text cuts, with the copies its text gives, under the part's
// name (for products that name their pieces after their parts).
inline std::map<std::string, std::uint32_t> text_copies(const DefinedProduct& product, const Settings& settings,
                                                        const std::string& where) {
  std::map<std::string, std::uint32_t> copies;
  auto scope = product.scope(settings_with_identity_defaults(product.definition(), settings));
  EXPECT_TRUE(scope) << where << ": " << scope.error().message;
  if (!scope) return copies;
  for (const auto& [name, part] : product.definition().parts) {
    if (part.cut) {
      auto cut = definition::eval_scalar(*scope, *part.cut);
      EXPECT_TRUE(cut && cut->is_bool()) << where << " " << name;
      if (!cut || !cut->is_bool() || !cut->as_bool()) continue;
    }
    std::uint32_t count = 1;
    if (part.copies) {
      auto value = definition::eval_scalar(*scope, *part.copies);
      EXPECT_TRUE(value && value->is_num()) << where << " " << name;
      if (value && value->is_num()) count = static_cast<std::uint32_t>(value->as_num());
    }
    copies[name] = count;
  }
  return copies;
}

}  // namespace kolvo::product::catalog
