// The lantern's walls with a wrapped fretwork window: every panel traces the
// pattern over the whole strip round the ring and takes its own stretch, so
// the cost grows with the number of panels times the strip. Measured per
// pattern at the lantern's defaults (six panels), for the whole ring and for
// one panel; baselines are recorded in the notes of the work that changes them.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "product/builders/joinery/wall_panel.h"
#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "product/effective_settings.h"
#include "product/product_services.h"
#include "product/tests/catalog_product.h"

namespace {

using namespace kolvo;

std::unique_ptr<product::Product> lantern() {
  product::install_product_services();
  return product::catalog::catalog_product("lantern");
}

const char* const kPatterns[] = {"waves", "harlequin", "pebbles", "hex"};

mark_base::Settings with_pattern(const product::DefinedProduct& item, const char* pattern) {
  mark_base::Settings values;
  values.set("PATTERN", std::string(pattern));
  return product::settings_with_identity_defaults(item.definition(), values);
}

void BM_LanternWalls(benchmark::State& state) {
  static const std::unique_ptr<product::Product> item = lantern();
  if (!item) {
    state.SkipWithError("no lantern in the catalog");
    return;
  }
  const auto& defined = static_cast<const product::DefinedProduct&>(*item);
  const char* pattern = kPatterns[state.range(0)];
  const mark_base::Settings settings = with_pattern(defined, pattern);
  const bool one_panel = state.range(1) == 1;
  for (auto _ : state) {
    auto scope = defined.scope(settings);
    if (!scope) {
      state.SkipWithError(scope.error().message.c_str());
      return;
    }
    auto sides = scope->wall_sides();
    const std::size_t count = one_panel ? 1 : sides->size();
    for (std::size_t position = 0; position < count; ++position) {
      auto panel = product::build_wall_panel(*scope, (*sides)[position], static_cast<std::uint32_t>(position),
                                             settings);
      if (!panel) {
        state.SkipWithError(panel.error().message.c_str());
        return;
      }
      benchmark::DoNotOptimize(panel);
    }
  }
  state.SetLabel(std::string(pattern) + (one_panel ? ", one panel" : ", the ring"));
}
BENCHMARK(BM_LanternWalls)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
