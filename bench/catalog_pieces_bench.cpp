// What one item's pieces cost at the product boundary, per catalog product at
// its defaults and at the slowest variations the catalog sweep found (the
// lantern's cairo and waves windows, the rack shelf's vented top): the whole
// `cut_pieces` (the item's checks, the build and the soundness guard), and
// beside it the build alone and the guard alone, so the guard's share shows.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "product/builders/elements/wrapped_vents.h"
#include "product/cut_piece_check.h"
#include "product/defined_pack.h"
#include "product/tests/catalog_product.h"
#include "product/defined_product.h"
#include "product/effective_settings.h"
#include "product/item_pieces.h"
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

const product::Product* find(const std::string& id) {
  for (const auto& product : products()) {
    if (product->id() == id) return product.get();
  }
  return nullptr;
}

struct Variation {
  const char* id;
  std::vector<std::pair<const char*, const char*>> values;
};

// Index 0 … 43: the catalog's products at their defaults; then the variations.
const std::vector<Variation>& variations() {
  static const std::vector<Variation> all{
      {"lantern", {{"PATTERN", "cairo"}}},
      {"lantern", {{"PATTERN", "waves"}}},
      {"rack_shelf", {{"VENT_TOP", "yes"}}},
  };
  return all;
}

// The product and settings of a benchmark index, or null past the end.
const product::Product* item_of(std::size_t index, mark_base::Settings& settings, std::string& label) {
  settings = mark_base::Settings({}, std::make_shared<mark_base::ReadKeyRecord>());
  if (index < products().size()) {
    label = std::string(products()[index]->id());
    return products()[index].get();
  }
  index -= products().size();
  if (index >= variations().size()) return nullptr;
  const Variation& v = variations()[index];
  label = v.id;
  for (const auto& [key, value] : v.values) {
    settings.set(key, std::string(value));
    label += std::string(" ") + key + "=" + value;
  }
  return find(v.id);
}

constexpr int kLast = 46;  // 44 products, then the three variations

void BM_CutPieces(benchmark::State& state) {
  mark_base::Settings settings;
  std::string label;
  const product::Product* item = item_of(static_cast<std::size_t>(state.range(0)), settings, label);
  if (item == nullptr) return state.SkipWithError("no such product");
  bool built = false;
  for (auto _ : state) {
    product::forget_wrapped_vent_band();  // each build as the first of its settings
    auto pieces = item->cut_pieces(settings);
    built = pieces.has_value();
    benchmark::DoNotOptimize(pieces);
  }
  state.SetLabel(label + (built ? "" : " (refused)"));
}
BENCHMARK(BM_CutPieces)->DenseRange(0, kLast)->Unit(benchmark::kMillisecond);

// The pieces as the product's builders give them, neither checked nor guarded.
void BM_BuildOnly(benchmark::State& state) {
  mark_base::Settings settings;
  std::string label;
  const product::Product* item = item_of(static_cast<std::size_t>(state.range(0)), settings, label);
  if (item == nullptr) return state.SkipWithError("no such product");
  const auto& defined = static_cast<const product::DefinedProduct&>(*item);
  for (auto _ : state) {
    product::forget_wrapped_vent_band();
    auto pieces = product::cut_pieces(defined, settings, product::default_cut_piece_steps());
    benchmark::DoNotOptimize(pieces);
  }
  state.SetLabel(label);
}
BENCHMARK(BM_BuildOnly)->DenseRange(0, kLast)->Unit(benchmark::kMillisecond);

// The soundness guard alone on the built pieces.
void BM_PieceGuard(benchmark::State& state) {
  mark_base::Settings settings;
  std::string label;
  const product::Product* item = item_of(static_cast<std::size_t>(state.range(0)), settings, label);
  if (item == nullptr) return state.SkipWithError("no such product");
  const auto& defined = static_cast<const product::DefinedProduct&>(*item);
  auto pieces = product::cut_pieces(defined, settings, product::default_cut_piece_steps());
  if (!pieces) return state.SkipWithError(pieces.error().message.c_str());
  for (auto _ : state) {
    auto status = product::check_cut_pieces(*pieces);
    benchmark::DoNotOptimize(status);
  }
  state.SetLabel(label);
}
BENCHMARK(BM_PieceGuard)->DenseRange(0, kLast)->Unit(benchmark::kMillisecond);

}  // namespace
