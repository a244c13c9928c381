// The forms' condition evaluator against the product language's own over the
// whole catalog: every `when` of every product's settings form, at the
// defaults, at each preset and at each choice, wherever the language's
// evaluator gives an answer, must get the same answer from the forms'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/when.h"
#include "document/settings/settings_schema.h"
#include "document/settings/stock_settings.h"
#include "product/defined_product.h"
#include "product/tests/catalog_support.h"
#include "server/designs/answers/param_json.h"

namespace kolvo::server {
namespace when_agreement_test {

// Walks each pack, product and variation, and evaluates each condition of the product's form
// twice, once with the product language and once with the forms' evaluator. Both read the same
// merged settings through their own lookup, so a difference comes from the evaluators or from how
// a value is converted for them. The language's answer is the one to match.
TEST(WhenAgreement, TheFormsAndTheProductLanguageAgreeOnTheCatalog) {
  std::size_t compared = 0;
  std::vector<std::string> disagreements;
  for (const std::string& folder : product::pack_folders()) {
    auto pack = product::load_pack(folder);
    ASSERT_TRUE(pack) << folder;
    for (const auto& source : pack->products()) {
      const std::unique_ptr<product::Product> made = source->instantiate();
      const auto* defined = dynamic_cast<const product::DefinedProduct*>(made.get());
      // Only products of this type are compared, and others are skipped without a failure.
      if (defined == nullptr) continue;
      Result<std::shared_ptr<const product::SettingsSchema>> schema = defined->product_settings_schema();
      ASSERT_TRUE(schema) << defined->id() << ": " << schema.error().message;
      product::catalog::VariationCounts counts;
      for (const product::catalog::Variation& variation : product::catalog::variations(*defined, counts)) {
        // The stock defaults are merged in so that a condition can also name a stock's value,
        // which the product's own settings may not hold.
        const mark_base::Settings settings = mark_base::merge_settings(document::stock_default_settings(), variation.settings);
        const document::NameLookup language = [&](std::string_view name) -> std::optional<document::ExprValue> {
          const mark_base::SettingValue* value = settings.find(name);
          if (value == nullptr) return std::nullopt;
          return document::expr_value_of(*value);
        };
        const api_model::WhenLookup forms = [&](std::string_view name) -> std::optional<nlohmann::ordered_json> {
          const mark_base::SettingValue* value = settings.find(name);
          if (value == nullptr) return std::nullopt;
          return param_value_to_json(*value);
        };
        for (const document::SettingEntry& entry : (*schema)->entries) {
          if (!entry.def.when) continue;
          const Result<bool> expected = document::when_holds(*entry.def.when, language);
          // Where the language gives an error there is no answer to compare with, so the condition
          // is neither counted nor reported.
          if (!expected) continue;
          ++compared;
          if (api_model::eval_when(*entry.def.when, forms) != *expected)
            disagreements.push_back(std::string(defined->id()) + " " + variation.what + " " + entry.key() + ": " +
                                    *entry.def.when + " holds " + (*expected ? "true" : "false"));
        }
      }
    }
  }
  // Without this floor the test would also pass if no condition had been compared.
  EXPECT_GT(compared, 100u) << "the catalog's forms hold too few conditions to compare";
  for (const std::string& disagreement : disagreements) ADD_FAILURE() << disagreement;
}

}  // namespace
}  // namespace kolvo::server
