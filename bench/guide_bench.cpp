// The assembly guide of a catalog item of 20 copies, from the guide document
// to the PDF's bytes, on 4 threads: the divider of 11 by 11 cells (the
// copies are counted before the run). Goal: under 2 s.
#include <benchmark/benchmark.h>

#include <chrono>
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
#include "product/tests/catalog_product.h"
#include "tests/support/scoped_override.h"

namespace {

using namespace kolvo;
using kolvo::test_support::ScopedOverride;

using kolvo::product::catalog::catalog_product;

// Takes one product through the three steps of its guide and times each: building the document,
// rendering its pictures, and composing the PDF from both. The services are installed and the
// processor count is pinned before the product is made, and its copies are counted before timing
// starts. Each step needs the result of the one before, so a failure ends the benchmark with a
// message. The step times add up over the iterations and are averaged at the end.
void BM_GuideOfTwentyCopies(benchmark::State& state) {
  product::install_product_services();
  assembly::install_assembly_services();
  // Needs a name: a temporary would be destroyed at the end of this line, before the work it is
  // meant to cover.
  ScopedOverride pinned(set_processor_count_override, 4);
  std::unique_ptr<product::Product> item = catalog_product("divider");
  if (!item) return state.SkipWithError("no divider");
  mark_base::Settings settings;
  settings.set("X", 11.0);
  settings.set("Y", 11.0);
  auto pieces = item->cut_pieces(settings);
  if (!pieces) return state.SkipWithError(pieces.error().message.c_str());
  std::uint64_t copies = 0;
  // One cut-list entry can stand for several copies, so the quantities are summed rather than the
  // entries counted.
  for (const part::CutListEntry& entry : *pieces) copies += entry.quantity;
  // Stops the run if the product's definition no longer yields 20 copies, as its times would then
  // answer a different question from the stated goal.
  if (copies != 20) return state.SkipWithError(("the divider has " + std::to_string(copies) + " copies").c_str());
  std::size_t bytes = 0;
  std::size_t views = 0;
  double document_s = 0, views_s = 0, pdf_s = 0;
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
  for (auto _ : state) {
    auto t = Clock::now();
    auto doc = guide::build_guide_document(*item, settings, guide::GuideContext{});
    // Two cases end here: an error, reported with its own message, and a successful call that
    // holds no document.
    if (!doc || !*doc) return state.SkipWithError(doc ? "no guide" : doc.error().message.c_str());
    document_s += since(t);
    t = Clock::now();
    auto images = guide::render_guide_views(**doc);
    if (!images) return state.SkipWithError(images.error().message.c_str());
    views = images->entries.size();
    views_s += since(t);
    t = Clock::now();
    auto pdf = guide::compose_guide_pdf(**doc, *images);
    pdf_s += since(t);
    if (!pdf) return state.SkipWithError(pdf.error().message.c_str());
    bytes = pdf->size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["copies"] = static_cast<double>(copies);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["pictures"] = static_cast<double>(views);
  // Seconds per run spent on the document, the pictures and the PDF.
  const double runs = static_cast<double>(state.iterations());
  // The sums cover all iterations, so they are divided by hand: three runs of 0.2 s add up to 0.6
  // and report 0.2.
  state.counters["document_s"] = document_s / runs;
  state.counters["pictures_s"] = views_s / runs;
  state.counters["pdf_s"] = pdf_s / runs;
}

}  // namespace

BENCHMARK(BM_GuideOfTwentyCopies)->Unit(benchmark::kMillisecond)->Iterations(3);
