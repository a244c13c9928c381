// Opening a design whose every item needs the search for the nearest accepted
// value: 100 items of a product that builds only from W 9.5 upwards, each
// saved at W 5 with a default of 10. Reports trial builds per item and the
// open's time; the product's check costs a fixed amount of work.
#include <benchmark/benchmark.h>

#include "design/repair/design_repair.h"
#include "design/repair/tests/repair_fixture.h"

namespace kolvo::design::repair {
namespace {

using namespace testing;

void BM_OpenWithNearestValueSearch(benchmark::State& state) {
  FakeProductDef def;
  def.id = "box";
  def.form = {number_entry("W", 10, 0, 200)};
  def.check = [](const mark_base::Settings& settings) -> Status {
    double sink = 0;
    for (int i = 0; i < 200; ++i) sink += settings.number("W", 0) * i;
    benchmark::DoNotOptimize(sink);
    if (settings.number("W", 0) < 9.5 - 1e-9) return fail("box: W is too small");
    return ok();
  };
  const Catalog catalog = fake_catalog({{"core", "Core", {def}}});
  document::Design design;
  design.stock.id = "stock-1";
  design.items.assign(static_cast<std::size_t>(state.range(0)), saved_item("box", {{"W", 5}}));
  const long before = *def.checks;
  for (auto _ : state) {
    RepairReport report;
    Result<SessionDesign> opened = repair_loaded_design(design, catalog, report);
    if (!opened || opened->items.size() != design.items.size()) state.SkipWithError("the open failed");
    benchmark::DoNotOptimize(opened);
  }
  const double opens = static_cast<double>(state.iterations());
  state.counters["builds_per_item"] =
      static_cast<double>(*def.checks - before) / opens / static_cast<double>(design.items.size());
}
BENCHMARK(BM_OpenWithNearestValueSearch)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kolvo::design::repair
