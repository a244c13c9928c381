// The assembly guide of a catalog item of 20 copies, from the guide document
// to the PDF's bytes, on 4 threads: the divider tray, 320 mm long, with 13
// dividers (the copies are counted before the run). Goal: under 2 s.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "assembly/assembled_view.h"
#include "base/parallel_map.h"
#include "guide/builder.h"
#include "guide/compose.h"
#include "guide/page_views.h"
#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "product/product_services.h"

namespace {

using namespace kolvo;

std::unique_ptr<product::Product> find_product(const std::string& id) {
  for (const std::string& folder : product::pack_folders()) {
    auto pack = product::load_pack(folder);
    if (!pack) continue;
    for (const auto& source : pack->products()) {
      std::unique_ptr<product::Product> product = source->instantiate();
      if (product->id() == id) return product;
    }
  }
  return nullptr;
}

void BM_GuideOfTwentyCopies(benchmark::State& state) {
  product::install_product_services();
  assembly::install_assembly_services();
  set_processor_count_override(4);
  std::unique_ptr<product::Product> tray = find_product("divider_tray");
  if (!tray) return state.SkipWithError("no divider tray");
  mark::Settings settings;
  settings.set("DIVIDERS", 13.0);
  settings.set("L", 320.0);
  auto pieces = tray->cut_pieces(settings);
  if (!pieces) return state.SkipWithError(pieces.error().message.c_str());
  std::uint64_t copies = 0;
  for (const product::CutListEntry& entry : *pieces) copies += entry.quantity;
  if (copies != 20) return state.SkipWithError(("the tray has " + std::to_string(copies) + " copies").c_str());
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto doc = guide::build_guide_document(*tray, settings, guide::GuideContext{});
    if (!doc || !*doc) return state.SkipWithError(doc ? "no guide" : doc.error().message.c_str());
    auto images = guide::render_guide_views(**doc);
    if (!images) return state.SkipWithError(images.error().message.c_str());
    auto pdf = guide::compose_guide_pdf(**doc, *images);
    if (!pdf) return state.SkipWithError(pdf.error().message.c_str());
    bytes = pdf->size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["copies"] = static_cast<double>(copies);
  state.counters["bytes"] = static_cast<double>(bytes);
  set_processor_count_override(std::nullopt);
}

}  // namespace

BENCHMARK(BM_GuideOfTwentyCopies)->Unit(benchmark::kMillisecond)->Iterations(3);
