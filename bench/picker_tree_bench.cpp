// The add-item picker rebuilds its tree on every keystroke: filter, sort
// and tree over a catalog of 500 products on 40 shelves three levels deep.
// The goal is under 2 ms per rebuild, for the empty query (every product
// listed) and for a typed one.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ui/core/product_picker.h"

namespace {

using kolvo::client::CategoryView;
using kolvo::client::ProductSummary;

constexpr int kProducts = 500;
constexpr int kShelves = 40;

std::vector<CategoryView> shelves() {
  std::vector<CategoryView> out;
  for (int i = 0; i < kShelves; ++i) {
    CategoryView shelf;
    shelf.id = "shelf" + std::to_string(i);
    shelf.label = "Shelf " + std::to_string(i);
    // Four top shelves, each with nine below it, some of those nested again.
    if (i >= 4) shelf.parent = i < 16 ? "shelf" + std::to_string(i % 4) : "shelf" + std::to_string(4 + i % 12);
    out.push_back(std::move(shelf));
  }
  return out;
}

std::vector<ProductSummary> catalog() {
  const char* words[] = {"Box", "Tray", "Drawer", "Shelf", "Lid", "Crate", "Divider", "Rack"};
  std::vector<ProductSummary> out;
  for (int i = 0; i < kProducts; ++i) {
    ProductSummary p;
    p.id = "product-" + std::to_string(i);
    p.title = std::string(words[(i * 7) % 8]) + " " + words[(i * 3) % 8] + " Ärmel " + std::to_string(i % 37);
    p.category = "shelf" + std::to_string(i % kShelves);
    p.category_label = "Shelf";
    p.description = "A product description long enough to be copied with every match.";
    out.push_back(std::move(p));
  }
  return out;
}

void BM_PickerTree(benchmark::State& state, const char* query) {
  const std::vector<CategoryView> categories = shelves();
  const std::vector<ProductSummary> products = catalog();
  for (auto _ : state) {
    auto tree = kolvo::ui::picker_tree(products, categories, query);
    benchmark::DoNotOptimize(tree);
  }
}
BENCHMARK_CAPTURE(BM_PickerTree, every_product, "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PickerTree, typed_query, "Box")->Unit(benchmark::kMicrosecond);

}  // namespace
