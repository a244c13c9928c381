// The "assemble" stage of a job of 50 items, each with a text and a QR decal
// and a mount, one of them cut in 20 serial-numbered copies (20 builds). Goal:
// 50 ms on the catalog products; until their pieces build with tab marks the
// job is made of the tests' fixture product (four parts, a hole and a back face).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "job/assemble_job.h"
#include "job/tests/fixture_product.h"

namespace {

using namespace kolvo;

std::vector<design::JobItem> fifty_items() {
  auto product = std::make_shared<job::testing::FixtureProduct>();
  std::vector<design::JobItem> items;
  for (int i = 0; i < 50; ++i) {
    design::JobItem item;
    item.product = product;
    item.order = std::to_string(1000 + i);
    item.quantity = i == 0 ? 20 : 1 + i % 3;
    if (i == 0) item.params = mark_base::Settings(mark_base::Settings::Map{{"SERIAL_NO", "0001"}});
    item.decals = {document::Decal::create("front", "text", "No. {{orderno}}", 70, 40, 40, 6, 0, "label"),
                   document::Decal::create("front", "qr", "KOLVO {{orderno}} {{serialno}}", 70, 20, 14, 14, 0, "code")};
    item.mounts = {document::Mount{"side", 30, 15, 4, 8, 0, {}}};
    items.push_back(std::move(item));
  }
  return items;
}

void BM_AssembleFiftyItems(benchmark::State& state) {
  const std::vector<design::JobItem> items = fifty_items();
  const mark_base::Settings stock(mark_base::Settings::Map{{"T", 5.0}, {"TOOL", 3.175}}, std::make_shared<mark_base::ReadKeyRecord>());
  std::size_t pieces = 0;
  for (auto _ : state) {
    auto job = job::assemble_job(stock, items, {}, nullptr);
    if (!job) {
      state.SkipWithError(job.error().text().c_str());
      return;
    }
    pieces = job->pieces.size();
    benchmark::DoNotOptimize(job->pieces.data());
  }
  state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_AssembleFiftyItems)->Unit(benchmark::kMillisecond);

}  // namespace
