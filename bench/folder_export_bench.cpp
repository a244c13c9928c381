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
#include <string>

#include "bench/landed_design.h"
#include "server/cam/quorvane/gateway.h"
#include "server/designs/folder_export.h"

namespace {

using namespace kolvo;
using namespace kolvo::server;

void BM_ExportToFolderTwentyItemsWithModels(benchmark::State& bench) {
  auto made = bench_support::land_twenty_item_design(600.0, 400.0);
  if (!made) {
    bench.SkipWithError(made.error().message.c_str());
    return;
  }
  const bench_support::LandedDesign& design = **made;
  const auto& session = design.session;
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
    bench.counters["files"] = static_cast<double>(gathered);
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "kolvo-export-bench-XXXXXX").string();
  const std::string root = ::mkdtemp(pattern.data());
  std::size_t files = 0;
  int run = 0;
  for (auto _ : bench) {
    const std::string folder = root + "/run-" + std::to_string(run++);
    auto written = export_to_folder(*session, folder, true, QuorvaneGateway());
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
  bench.counters["files"] = static_cast<double>(files);
}
// Argument 1: the whole export (the goal); 0: its gathering alone, to see
// what the writing costs beside it.
BENCHMARK(BM_ExportToFolderTwentyItemsWithModels)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
