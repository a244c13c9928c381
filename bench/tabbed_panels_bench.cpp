// The panel builder on a job of 336 pieces on three boards (holed hosts
// with pieces nested in their windows, crowded or not, discs, rectangles and
// frames of array copies 1.1 cutter widths apart round a void), with
// WEB_REMOVAL "arrays" and "off". Every export and the router check wait on
// it: the goal is 1 s for the job.
#include <benchmark/benchmark.h>

#include "export/panels/tabbed_panels.h"
#include "export/panels/tests/panel_boards.h"

namespace {

using namespace kolvo::exporting;

void BM_BuildTabbedPanels(benchmark::State& state) {
  const bool arrays = state.range(0) != 0;
  const kolvo::job::JobNest job = test_boards::seeded_job({10, 6, 6.0, arrays}, 11, 3);
  std::size_t pieces = 0;
  for (const auto& board : job.boards) pieces += board.placements.size();
  std::size_t cuts = 0;
  for (auto _ : state) {
    auto panels = build_tabbed_panels(job, 6.0);
    if (!panels) {
      state.SkipWithError(panels.error().text().c_str());
      return;
    }
    cuts = 0;
    for (const TabbedPanel& p : *panels) cuts += p.web_cuts.size();
    benchmark::DoNotOptimize(panels);
  }
  state.counters["pieces"] = static_cast<double>(pieces);
  state.counters["web_cuts"] = static_cast<double>(cuts);
}
BENCHMARK(BM_BuildTabbedPanels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
