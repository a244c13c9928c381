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
#include <string>

#include "bench/landed_design.h"
#include "server/cam/quorvane/gateway.h"
#include "server/export/job/job_run.h"

namespace {

using namespace kolvo;
using namespace kolvo::server;

void BM_ExportJobTwentyItemsOverAPreviousExport(benchmark::State& bench) {
  auto made = bench_support::land_twenty_item_design(600.0, 400.0);
  if (!made) {
    bench.SkipWithError(made.error().message.c_str());
    return;
  }
  const bench_support::LandedDesign& design = **made;
  const auto& session = design.session;
  std::string pattern = (std::filesystem::temp_directory_path() / "kolvo-job-export-bench-XXXXXX").string();
  const std::string root = ::mkdtemp(pattern.data());
  JobExportRequest request;
  request.folder = root + "/job";
  request.gcode = false;
  const QuorvaneGateway gateway("http://127.0.0.1:9");  // never asked without G-code
  auto first = run_job_export(*session, request, gateway);
  if (!first) {
    bench.SkipWithError(first.error().message.c_str());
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
  bench.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_ExportJobTwentyItemsOverAPreviousExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
