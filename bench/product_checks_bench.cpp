// What a design rebuild pays per item on every edit: the item's pieces with
// their tab marks, its checks and its readouts, per catalog product at its
// defaults. A product that stops at a step the program lacks is still
// measured up to that step; its label says which of the three answered.
// Baselines are recorded in the notes of the work that changes them.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "product/defined_pack.h"
#include "product/tests/catalog_product.h"
#include "product/product_services.h"

namespace {

using namespace kolvo;

const std::vector<std::unique_ptr<product::Product>>& products() {
  static const auto all = [] {
    product::install_product_services();
    return product::catalog::catalog_products();
  }();
  return all;
}

void BM_ItemRebuild(benchmark::State& state) {
  const std::size_t index = static_cast<std::size_t>(state.range(0));
  if (index >= products().size()) {
    state.SkipWithError("the catalog has fewer products");
    return;
  }
  const product::Product& item = *products()[index];
  const mark_base::Settings settings({}, std::make_shared<mark_base::ReadKeyRecord>());
  std::string answered;
  for (auto _ : state) {
    auto pieces = item.cut_pieces_with_tab_marks(settings);
    auto checked = item.check(settings);
    auto rows = item.readouts(settings);
    benchmark::DoNotOptimize(pieces);
    benchmark::DoNotOptimize(checked);
    benchmark::DoNotOptimize(rows);
    answered = std::string(pieces ? "p" : "-") + (checked ? "c" : "-") + (rows ? "r" : "-");
  }
  state.SetLabel(std::string(item.id()) + " " + answered);
}
BENCHMARK(BM_ItemRebuild)->DenseRange(0, 43);

}  // namespace
