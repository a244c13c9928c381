// The desk sign's text checks as the catalog has them: every preset and
// choice passes its checks, and a text height one step past what fits the
// front or the back's own sign gives the check's sentence.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/float_text.h"
#include "product/defined_pack.h"
#include "product/tests/catalog_support.h"

namespace kolvo::product {
namespace catalog_checks2_test {

using catalog::default_settings;

std::unique_ptr<Product> desk_sign() {
  auto pack = load_pack("misc");
  EXPECT_TRUE(pack.has_value());
  if (!pack) return nullptr;
  for (const auto& source : pack->products()) {
    std::unique_ptr<Product> product = source->instantiate();
    if (product->id() == "desk_sign") return product;
  }
  return nullptr;
}

// The height named in a "does not fit" sentence as the most that does; 0
// when the check passes or says anything else.
double most_named(const Status& checked) {
  if (checked.has_value()) return 0;
  const std::string& message = checked.error().message;
  const std::size_t at = message.find(" mm does not fit this face; ");
  EXPECT_TRUE(message.starts_with("TEXT_H ") && at != std::string::npos &&
              message.ends_with(" mm is the most that does"))
      << message;
  if (at == std::string::npos) return 0;
  return std::stod(message.substr(at + std::string(" mm does not fit this face; ").size()));
}

// The most that fits every face with this sign: each face's sentence names
// its own most, so the height is lowered until every face passes.
double most_that_fits(const Product& product, Settings settings, const std::string& key) {
  double most = 150;
  settings.set(key, most);
  for (double named = most_named(product.check(settings)); named > 0 && named < most;
       named = most_named(product.check(settings))) {
    most = named;
    settings.set(key, std::round(most * 10 - 1) / 10);
  }
  return most;
}

TEST(CatalogChecks, DeskSignTextHeightsAgainstTheFaces) {
  std::unique_ptr<Product> product = desk_sign();
  ASSERT_NE(product, nullptr);
  const auto& defined = static_cast<const DefinedProduct&>(*product);
  catalog::VariationCounts counts;
  for (const catalog::Variation& variation : catalog::variations(defined, counts)) {
    const std::string where = "desk_sign at " + variation.what;
    Status checked = product->check(variation.settings);
    EXPECT_TRUE(checked.has_value()) << where << ": " << checked.error().message;
  }
  for (const char* size : {"small", "medium", "large"}) {
    Settings settings = default_settings(defined);
    settings.set("SIZE", std::string(size));
    for (const char* back : {"label", "own"}) {
      settings.set("BACK", std::string(back));
      settings.set("BACK_TEXT", std::string("Back"));
      const std::string key = std::string(back) == "own" ? "BACK_TEXT_H" : "TEXT_H";
      const std::string where = std::string(size) + ", BACK=" + back + ", " + key;
      const double most = most_that_fits(*product, settings, key);
      ASSERT_GT(most, 1) << where;
      // The sentence rounds to 0.1 mm: 0.1 below passes, 0.1 above does not.
      settings.set(key, std::round(most * 10 - 1) / 10);
      Status under = product->check(settings);
      EXPECT_TRUE(under.has_value()) << where << ": " << under.error().message;
      const double over_h = std::round(most * 10 + 1) / 10;
      settings.set(key, over_h);
      Status over = product->check(settings);
      ASSERT_FALSE(over.has_value()) << where;
      EXPECT_EQ(over.error().message, "TEXT_H " + format_display(over_h) + " mm does not fit this face; " +
                                          format_fixed(most, 1) + " mm is the most that does")
          << where;
      // The pieces are refused with the check's own sentence.
      auto pieces = product->cut_pieces(settings);
      ASSERT_FALSE(pieces.has_value()) << where;
      EXPECT_EQ(pieces.error().message, over.error().message) << where;
      settings.set(key, 0.0);
    }
  }
}

}  // namespace
}  // namespace kolvo::product
