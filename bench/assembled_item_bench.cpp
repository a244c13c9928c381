// The assembled item through the product interface (slot 33) at a product's
// defaults: fold frame, cut pieces, mates and the assembly model, as the
// assembled preview asks after every edit. Goal: the cabinet under 100 ms.
// The cabinet's mates do not close yet (its sides are cut under one name);
// its run reports the product's sentence, and the game box, the catalog's
// largest item that assembles, stands beside it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "assembly/assembled_view.h"
#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "product/product_services.h"
#include "product/tests/catalog_product.h"

namespace {

using namespace kolvo;

using kolvo::product::catalog::catalog_product;

void run(benchmark::State& state, const std::string& id) {
  product::install_product_services();
  assembly::install_assembly_services();
  std::unique_ptr<product::Product> product = catalog_product(id);
  if (!product) return state.SkipWithError("no such product");
  const mark_base::Settings settings({}, std::make_shared<mark_base::ReadKeyRecord>());
  std::size_t parts = 0;
  for (auto _ : state) {
    auto answer = product->assembly(settings);
    if (!answer) return state.SkipWithError(answer.error().message.c_str());
    parts = *answer ? (*answer)->size() : 0;
    benchmark::DoNotOptimize(parts);
  }
  state.counters["parts"] = static_cast<double>(parts);
}

void BM_AssemblyCabinet(benchmark::State& state) { run(state, "cabinet"); }
void BM_AssemblyGameBox(benchmark::State& state) { run(state, "royal_game_of_ur"); }
void BM_AssemblyDiceTower(benchmark::State& state) { run(state, "dice_tower"); }

}  // namespace

BENCHMARK(BM_AssemblyCabinet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssemblyGameBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssemblyDiceTower)->Unit(benchmark::kMillisecond);
