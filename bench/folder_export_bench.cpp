// The job-files export of a landed job into an empty folder: 20 catalog items
// (trays, tags, plates, rulers) on one stock, with their build guides and
// their assembled and exploded models, gathered in memory and written
// through the folder guard (each file synced, every folder synced at the
// end). The nest lands once before timing; each iteration writes into a fresh
// folder, removed outside the timing. Goal: under 5 s. Here (Release, a
// 15-core machine under a load of about 20 from other builds): 5.4 s with the
// build guides made one after another, 4.1 s with them made side by side; the
// gathering alone (argument 0) is most of it, the guides above all.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "assembly/assembled_view.h"
#include "product/defined_pack.h"
#include "product/product_services.h"
#include "server/designs/folder_export.h"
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

void BM_ExportToFolderTwentyItemsWithModels(benchmark::State& bench) {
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
  if (bench.range(0) == 0) {  // the gathering alone, nothing written
    std::size_t gathered = 0;
    for (auto _ : bench) {
      auto files = gather_job_files(*session, true);
      if (!files) {
        bench.SkipWithError(files.error().text().c_str());
        break;
      }
      gathered = files->size();
    }
    threads->close();
    bench.counters["files"] = static_cast<double>(gathered);
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "kolvo-export-bench-XXXXXX").string();
  const std::string root = ::mkdtemp(pattern.data());
  std::size_t files = 0;
  int run = 0;
  for (auto _ : bench) {
    const std::string folder = root + "/run-" + std::to_string(run++);
    auto written = export_to_folder(*session, folder, true);
    if (!written) {
      bench.SkipWithError(written.error().message.c_str());
      break;
    }
    files = written->size();
    bench.PauseTiming();
    std::filesystem::remove_all(folder);
    bench.ResumeTiming();
  }
  std::filesystem::remove_all(root);
  threads->close();
  bench.counters["files"] = static_cast<double>(files);
}
// Argument 1: the whole export (the goal); 0: its gathering alone, to see
// what the writing costs beside it.
BENCHMARK(BM_ExportToFolderTwentyItemsWithModels)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
