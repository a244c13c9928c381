// exportJob's run without G-code over a previous export: 20 catalog items
// (trays, tags, plates, rulers) on one stock, with their models, printed
// parts and guides, written through the guarded export folder (the previous
// export set aside, the manifest rewritten and synced before each file, the
// set-aside retired at the end). The nest lands once and one export is
// written before timing; each iteration exports again into the same folder.
// Goal: under 5 s. Here (Release, a 15-core machine under a load of about
// 27 from other builds): 4.5 s for 66 files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "assembly/assembled_view.h"
#include "product/defined_pack.h"
#include "product/product_services.h"
#include "server/cam/quorvane/gateway.h"
#include "server/export/job/job_run.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/relations/item_relations.h"
#include "server/designs/stocks/design_stocks.h"

namespace {

using namespace kolvo;
using namespace kolvo::server;

class QuietEvents final : public DesignEvents {
 public:
  void design_updated(std::string_view, std::int32_t, api_model::SheetSummary) override {}
  void design_progress(std::string_view, std::string_view, std::size_t, std::size_t) override {}
  void design_closed(std::string_view) override {}
  void current_design_changed(const std::optional<std::string>&) override {}
};

std::shared_ptr<const product::Product> catalog_product(std::string_view id) {
  for (const std::string& folder : product::pack_folders()) {
    auto pack = product::load_pack(folder);
    if (!pack) continue;
    for (const auto& source : pack->products())
      if (auto p = source->instantiate(); p->id() == id) return std::shared_ptr<const product::Product>(std::move(p));
  }
  return nullptr;
}

void BM_ExportJobTwentyItemsOverAPreviousExport(benchmark::State& bench) {
  product::install_product_services();
  assembly::install_assembly_services();
  auto threads = std::make_shared<NestThreads>();
  DesignState state;
  state.stocks.default_params.insert_or_assign("SHEET_W", 600.0);
  state.stocks.default_params.insert_or_assign("SHEET_L", 400.0);
  state.stocks.default_params.insert_or_assign("T", 6.0);
  const char* ids[] = {"tray", "tag", "plate", "ruler"};
  for (int i = 0; i < 20; ++i) {
    StoredItem item;
    item.id = "item-" + std::to_string(i);
    item.body.product = catalog_product(ids[i % 4]);
    if (!item.body.product) {
      bench.SkipWithError("a catalog product is missing");
      return;
    }
    item.body.order = std::to_string(100 + i % 3);
    state.items.push_back(std::move(item));
  }
  SectionReaders readers;
  readers.machine = [] { return Result<mark::Settings>(mark::Settings()); };
  auto session = std::make_shared<DesignSession>("bench", std::make_shared<QuietEvents>(), readers, threads,
                                                 design::ParamSet{}, std::move(state));
  {
    std::lock_guard lock(session->mutex);
    auto related = resolve_item_relations(session->state.items, item_stock_params(session->state));
    auto rebuilt = related ? rebuild_and_start_nest(session, session->state) : related;
    if (rebuilt) rebuilt = commit_rebuild(*session, session->state);
    if (!rebuilt) {
      bench.SkipWithError(rebuilt.error().text().c_str());
      threads->close();
      return;
    }
  }
  auto landed = await_stock_job(*session, std::nullopt);
  if (!landed) {
    bench.SkipWithError(landed.error().text().c_str());
    threads->close();
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "kolvo-job-export-bench-XXXXXX").string();
  const std::string root = ::mkdtemp(pattern.data());
  JobExportRequest request;
  request.folder = root + "/job";
  request.gcode = false;
  const QuorvaneGateway gateway("http://127.0.0.1:9");  // never asked without G-code
  auto first = run_job_export(*session, request, gateway);
  if (!first) {
    bench.SkipWithError(first.error().message.c_str());
    threads->close();
    return;
  }
  std::size_t files = 0;
  for (auto _ : bench) {
    auto written = run_job_export(*session, request, gateway);
    if (!written) {
      bench.SkipWithError(written.error().message.c_str());
      break;
    }
    files = written->files.size();
  }
  std::filesystem::remove_all(root);
  threads->close();
  bench.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_ExportJobTwentyItemsOverAPreviousExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
