// The edit route's share of every edit: the rebuild of a 20-item design cut
// from two stocks (stock list with the machine values, the two stock jobs,
// the parts, the slots) up to starting its two nest threads, and the commit.
// The nests themselves run on their own threads and are not waited for; each
// iteration's rebuild cancels the previous one's. Goal: 15 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>

#include "job/tests/fixture_product.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/events/tests/silent_events.h"

namespace {

using namespace kolvo;
using namespace kolvo::server;

using kolvo::server::testing::SilentEvents;

void BM_RebuildTwentyItemsOnTwoStocks(benchmark::State& bench) {
  auto threads = std::make_shared<NestThreads>();
  DesignState state;
  state.stocks.default_params.insert_or_assign("SHEET_W", 1200.0);
  state.stocks.default_params.insert_or_assign("SHEET_L", 600.0);
  state.stocks.others.push_back({"stock-2", "mdf", mark_base::Settings({{"SHEET_W", 1200.0}, {"SHEET_L", 600.0},
                                                                   {"T", 6.0}})});
  job::testing::FixtureOptions options;
  options.roles = false;
  auto product = std::make_shared<job::testing::FixtureProduct>(options);
  for (int i = 0; i < 20; ++i) {
    StoredItem item;
    item.id = "item-" + std::to_string(i);
    item.body.product = product;
    item.body.order = std::to_string(100 + i % 4);
    if (i % 2) item.body.stock = "stock-2";
    state.items.push_back(std::move(item));
  }
  SectionReaders readers;
  readers.machine = [] { return Result<mark_base::Settings>(mark_base::Settings(mark_base::Settings::Map{{"PIN_ALIGN", "no"}})); };
  auto session = std::make_shared<DesignSession>("bench", std::make_shared<SilentEvents>(), readers, threads,
                                                 document::ParamSet{}, std::move(state));
  for (auto _ : bench) {
    std::lock_guard lock(session->mutex);
    auto rebuilt = rebuild_and_start_nest(session, session->state);
    if (!rebuilt) bench.SkipWithError(rebuilt.error().text().c_str());
    auto committed = commit_rebuild(*session, session->state);
    benchmark::DoNotOptimize(committed);
  }
  threads->close();
  bench.counters["parts"] = static_cast<double>(session->state.parts.size());
}
BENCHMARK(BM_RebuildTwentyItemsOnTwoStocks)->Unit(benchmark::kMillisecond);

}  // namespace
