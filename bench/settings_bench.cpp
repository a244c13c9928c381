// The evaluation scope every product operation starts from, per catalog
// product at its defaults, beside what the stock schema's default map would
// cost if it were rebuilt on every call instead of once per process.
// Measured on the shared 8-core machine: 3-10 us per scope with the default
// map built once, against about 13 us for one rebuild of the stock schema and
// its default map, so the map is built once and shared.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "document/settings/product_scope.h"
#include "document/settings/stock_settings.h"
#include "product/defined_pack.h"
#include "product/tests/catalog_product.h"

namespace {

using namespace kolvo;

const std::vector<std::unique_ptr<product::Product>>& products() {
  static const auto all = product::catalog::catalog_products();
  return all;
}

void BM_ProductScope(benchmark::State& state) {
  const std::size_t index = static_cast<std::size_t>(state.range(0));
  if (index >= products().size()) {
    state.SkipWithError("the catalog has fewer products");
    return;
  }
  const auto& defined = static_cast<const product::DefinedProduct&>(*products()[index]);
  state.SetLabel(std::string(defined.id()));
  const mark_base::Settings settings({}, std::make_shared<mark_base::ReadKeyRecord>());
  for (auto _ : state) {
    auto scope = defined.scope(settings);
    if (!scope) state.SkipWithError(scope.error().message.c_str());
    benchmark::DoNotOptimize(scope);
  }
}
BENCHMARK(BM_ProductScope)->DenseRange(0, 43);

// What every scope would pay on top if the stock defaults were rebuilt per call.
void BM_StockDefaultsRebuilt(benchmark::State& state) {
  for (auto _ : state) {
    auto schema = document::settings_schema();
    mark_base::Settings defaults = document::default_settings(schema->entries);
    benchmark::DoNotOptimize(defaults);
  }
}
BENCHMARK(BM_StockDefaultsRebuilt);

}  // namespace
