// The panel export of a landed job: 20 catalog items nested onto five boards
// (500 x 400 mm) of one router_laser stock, made into numbered panels with every sheet, setup
// text and "comes off" line in memory. The nest lands once before timing;
// each iteration reads the landed job afresh. Goal: under 1 s; about 120 ms
// here (Release, 15-core machine shared with other builds).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/landed_design.h"
#include "server/export/panels/panel_export.h"

namespace {

using namespace kolvo;
using namespace kolvo::server;

void BM_PanelExportTwentyItemsFiveBoards(benchmark::State& bench) {
  auto made = bench_support::land_twenty_item_design(500.0, 400.0);
  if (!made) {
    bench.SkipWithError(made.error().message.c_str());
    return;
  }
  const bench_support::LandedDesign& design = **made;
  const auto& session = design.session;
  std::size_t panels = 0;
  for (auto _ : bench) {
    auto job = build_panel_export(*session, std::nullopt);
    if (!job) {
      bench.SkipWithError(job.error().text().c_str());
      break;
    }
    panels = job->panels.size();
    benchmark::DoNotOptimize(job);
  }
  bench.counters["boards"] = static_cast<double>(design.boards);
  bench.counters["panels"] = static_cast<double>(panels);
}
BENCHMARK(BM_PanelExportTwentyItemsFiveBoards)->Unit(benchmark::kMillisecond);

}  // namespace
