// The fit count the add-product dialog waits on: how many more units of a
// 10-part product fit on a design's 3-board job (two boards full, the third
// half full). Cold, with the nest engine's caches cleared first, as the first
// count after an edit runs; and again with them warm. Goal: under 300 ms.
#include <benchmark/benchmark.h>

#include <optional>
#include <utility>
#include <vector>

#include "job/assemble_job.h"
#include "job/fit_count.h"
#include "job/nest_job.h"
#include "job/tests/plates_product.h"
#include "nest/search/nest_caches.h"

namespace {

using namespace kolvo;

const mark_base::Settings& stock() {
  static const mark_base::Settings settings(mark_base::Settings::Map{{"SHEET_W", 800.0}, {"SHEET_L", 600.0}});
  return settings;
}

// Ten plates from 40 x 30 to 130 x 75.
design::JobItem ten_part_unit() {
  std::vector<std::pair<double, double>> sizes;
  for (int i = 0; i < 10; ++i) sizes.push_back({40.0 + 10 * i, 30.0 + 5 * i});
  return job::testing::plates(std::move(sizes));
}

// A job of 300 x 200, 200 x 150 and 120 x 80 plates laid out on three boards.
std::optional<job::JobNest> three_board_job() {
  std::vector<design::JobItem> items = {job::testing::plates({{300, 200}, {200, 150}, {120, 80}}, 10)};
  auto built = job::assemble_job(stock(), items, {}, nullptr);
  if (!built) return std::nullopt;
  auto nested = job::nest_job(*built, nullptr, nullptr);
  if (!nested) return std::nullopt;
  return std::move(*nested);
}

void BM_CountMoreFits(benchmark::State& state, bool cold) {
  const auto job = three_board_job();
  if (!job || job->boards.size() != 3) {
    state.SkipWithError("the job does not nest onto three boards");
    return;
  }
  const design::JobItem unit = ten_part_unit();
  std::uint32_t count = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      nest::clear_nest_caches();
      state.ResumeTiming();
    }
    auto counted = job::count_more_fits(*job, stock(), unit);
    if (!counted) {
      state.SkipWithError(counted.error().text().c_str());
      return;
    }
    count = *counted;
  }
  state.counters["units"] = count;
  state.counters["boards"] = static_cast<double>(job->boards.size());
}
BENCHMARK_CAPTURE(BM_CountMoreFits, cold, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CountMoreFits, warm, false)->Unit(benchmark::kMillisecond);

}  // namespace
