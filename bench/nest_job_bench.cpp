// The automatic nest of a built job of 50 items (the assemble benchmark's job
// of the tests' fixture product: a part with a hole and a back face, so its
// boards are two-sided): cold, with the nest engine's caches cleared, and
// again with the previous result, the path a parameter edit that changes no
// piece takes. Goal for the reuse: under 10 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "job/assemble_job.h"
#include "job/nest_job.h"
#include "job/tests/fixture_product.h"
#include "nest/search/nest_caches.h"

namespace {

using namespace kolvo;

std::optional<job::BuiltJob> fifty_item_job() {
  auto product = std::make_shared<job::testing::FixtureProduct>();
  std::vector<design::JobItem> items;
  for (int i = 0; i < 50; ++i) {
    design::JobItem item;
    item.product = product;
    item.order = std::to_string(1000 + i);
    item.quantity = i == 0 ? 20 : 1 + i % 3;
    if (i == 0) item.params = mark_base::Settings(mark_base::Settings::Map{{"SERIAL_NO", "0001"}});
    item.mounts = {document::Mount{"side", 30, 15, 4, 8, 0, {}}};
    items.push_back(std::move(item));
  }
  const mark_base::Settings stock(mark_base::Settings::Map{{"T", 5.0}, {"TOOL", 3.175}, {"SHEET_W", 2440.0}, {"SHEET_L", 1220.0}},
                             std::make_shared<mark_base::ReadKeyRecord>());
  auto job = job::assemble_job(stock, items, {}, nullptr);
  if (!job) return std::nullopt;
  return std::move(*job);
}

void BM_NestJobCold(benchmark::State& state) {
  const auto job = fifty_item_job();
  if (!job) {
    state.SkipWithError("the job does not assemble");
    return;
  }
  std::size_t boards = 0;
  for (auto _ : state) {
    nest::clear_nest_caches();
    auto nested = job::nest_job(*job, nullptr, nullptr);
    if (!nested) {
      state.SkipWithError(nested.error().text().c_str());
      return;
    }
    boards = nested->boards.size();
  }
  state.counters["pieces"] = static_cast<double>(job->pieces.size());
  state.counters["boards"] = static_cast<double>(boards);
}
BENCHMARK(BM_NestJobCold)->Unit(benchmark::kMillisecond);

void BM_NestJobReuse(benchmark::State& state) {
  const auto job = fifty_item_job();
  if (!job) {
    state.SkipWithError("the job does not assemble");
    return;
  }
  auto first = job::nest_job(*job, nullptr, nullptr);
  if (!first) {
    state.SkipWithError(first.error().text().c_str());
    return;
  }
  for (auto _ : state) {
    auto again = job::nest_job(*job, nullptr, &*first);
    if (!again) {
      state.SkipWithError(again.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(again);
  }
}
BENCHMARK(BM_NestJobReuse)->Unit(benchmark::kMillisecond);

}  // namespace
