// The add-item picker's preview of a product row, on the Qt thread: the
// preview answer's SVG read, flattened twice, turned into the thumbnail's
// shapes, and its triangles measured and narrowed into the 3-D view's mesh
// (`build_preview_view`, the work `show_product_preview` does before it
// hands the result to the widgets). The answer is the catalog's largest
// preview, fetched once from the real server. Goal: under 16 ms, one frame,
// since the user waits on it for every row they move to.
#include <benchmark/benchmark.h>

#include <string>

#include "assembly/assembled_view.h"
#include "bench/route_bench_support.h"
#include "client/calls_catalog.h"
#include "client/calls_design.h"
#include "client/client.h"
#include "product/product_services.h"
#include "ui/bridge/picker_fetch.h"

namespace {

namespace kb = kolvo::bench;
namespace bridge = kolvo::ui::bridge;

struct LargestPreview {
  std::string product;
  bridge::ProductPreview preview;
  std::size_t bytes = 0;
  std::string failure;
};

LargestPreview failed(std::string why) {
  LargestPreview none;
  none.failure = std::move(why);
  return none;
}

LargestPreview fetch_largest_preview() {
  LargestPreview largest;
  kolvo::product::install_product_services();
  kolvo::assembly::install_assembly_services();
  kb::BenchFolder folder;
  auto parts = kb::bench_parts(folder);
  if (!parts) return failed(parts.error().message);
  auto server = kb::serve_whole_table(*parts, folder);
  if (!server) return failed(server.error().message);
  const kolvo::client::Client client =
      kolvo::client::Client::create("http://127.0.0.1:" + std::to_string((*server)->port()));
  auto design = kolvo::client::new_design(client);
  if (!design) return failed(design.error().text());
  auto products = kolvo::client::products(client);
  if (!products) return failed(products.error().text());
  for (const kolvo::client::ProductSummary& product : *products) {
    const std::string path = bridge::product_route_path(design->id, product.id, "preview");
    auto answer = client.request("GET", path);
    if (!answer || answer->body.size() <= largest.bytes) continue;
    auto preview = bridge::decode_product_preview(path, *answer);
    if (!preview) continue;
    largest.product = product.id;
    largest.bytes = answer->body.size();
    largest.preview = std::move(*preview);
  }
  (void)(*server)->stop();
  if (largest.bytes == 0) largest.failure = "no product has a preview";
  return largest;
}

void BM_LargestCatalogPreview(benchmark::State& state) {
  static const LargestPreview largest = fetch_largest_preview();
  if (!largest.failure.empty()) {
    state.SkipWithError(largest.failure.c_str());
    return;
  }
  std::size_t shapes = 0;
  for (auto _ : state) {
    auto view = bridge::build_preview_view(largest.preview);
    if (!view) {
      state.SkipWithError(view.error().message.c_str());
      return;
    }
    shapes = view->shapes.size();
    benchmark::DoNotOptimize(view);
  }
  state.SetLabel(largest.product);
  state.counters["answer_kib"] = static_cast<double>(largest.bytes) / 1024.0;
  state.counters["triangles"] = static_cast<double>(largest.preview.triangles.size() / 9);
  state.counters["shapes"] = static_cast<double>(shapes);
}
BENCHMARK(BM_LargestCatalogPreview)->Unit(benchmark::kMillisecond);

}  // namespace
