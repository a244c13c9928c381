// A product's assembly mates (slot 24) per catalog product at its defaults,
// and the marked pieces that stand on them. Goal: the mates under 5 ms for
// every product, since every edit re-answers the marked pieces.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "product/product_services.h"

namespace {

using namespace kolvo;

struct Item {
  std::unique_ptr<product::Product> product;
  mark_base::Settings settings;
};

const std::vector<Item>& items() {
  static const std::vector<Item> all = [] {
    product::install_product_services();
    std::vector<Item> out;
    for (const std::string& folder : product::pack_folders()) {
      auto pack = product::load_pack(folder);
      if (!pack) continue;
      for (const auto& source : pack->products()) {
        // No values of its own: the product's defaults, as a new item has them.
        out.push_back(Item{source->instantiate(), mark_base::Settings({}, std::make_shared<mark_base::ReadKeyRecord>())});
      }
    }
    return out;
  }();
  return all;
}

constexpr int kLast = 43;  // the catalog's 44 products

void BM_TabSlotMates(benchmark::State& state) {
  const auto index = static_cast<std::size_t>(state.range(0));
  if (index >= items().size()) return state.SkipWithError("no such product");
  const Item& item = items()[index];
  std::size_t mates = 0;
  bool answered = false;
  for (auto _ : state) {
    auto answer = item.product->tab_slot_mates(item.settings);
    answered = answer.has_value();
    mates = answered ? answer->size() : 0;
    benchmark::DoNotOptimize(answer);
  }
  state.counters["mates"] = static_cast<double>(mates);
  state.SetLabel(std::string(item.product->id()) + (answered ? "" : " (refused)"));
}
BENCHMARK(BM_TabSlotMates)->DenseRange(0, kLast)->Unit(benchmark::kMillisecond);

void BM_MarkedPieces(benchmark::State& state) {
  const auto index = static_cast<std::size_t>(state.range(0));
  if (index >= items().size()) return state.SkipWithError("no such product");
  const Item& item = items()[index];
  for (auto _ : state) {
    auto pieces = item.product->cut_pieces_with_tab_marks(item.settings);
    benchmark::DoNotOptimize(pieces);
  }
  state.SetLabel(std::string(item.product->id()));
}
BENCHMARK(BM_MarkedPieces)->DenseRange(0, kLast)->Unit(benchmark::kMillisecond);

}  // namespace
