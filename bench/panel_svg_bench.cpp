// The sheet view's document of five boards of about 200 placed pieces in all
// (hosts with nested pieces, discs, rectangles, frames of bars): the sheet
// view redraws it after every re-nest, so the goal is 50 ms.
#include <benchmark/benchmark.h>

#include "export/panel_svg/panel_svg.h"
#include "export/panels/tests/panel_boards.h"

namespace {

void BM_WritePanelSvg(benchmark::State& state) {
  const kolvo::job::JobNest job = kolvo::exporting::test_boards::seeded_job({6, 3, 6.0, false}, 5, 5);
  std::size_t pieces = 0;
  for (const auto& board : job.boards) pieces += board.placements.size();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto svg = kolvo::exporting::write_panel_svg(job, 20, 0, nullptr);
    if (!svg) {
      state.SkipWithError(svg.error().text().c_str());
      return;
    }
    bytes = svg->size();
    benchmark::DoNotOptimize(svg);
  }
  state.counters["pieces"] = static_cast<double>(pieces);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WritePanelSvg)->Unit(benchmark::kMillisecond);

}  // namespace
