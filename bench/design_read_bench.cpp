// GET of the landed twenty-item design (compact, as the window reads it) from
// one keep-alive connection, goal under 5 ms; and sixteen readers on their own
// connections reading it at once, goal over 1,000 reads a second in all, also
// while a nest of the design runs.
#include <benchmark/benchmark.h>

#include "bench/served_landed_design.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace http = boost::beast::http;
using kolvo::bench::BenchHttp;
using kolvo::bench::LandedTwenty;

std::string design_target(const LandedTwenty& design) { return "/designs/" + design.session->id + "?compact=true"; }

void BM_GetLandedDesign(benchmark::State& state) {
  LandedTwenty design;
  if (std::optional<std::string> failed = design.start()) return state.SkipWithError(failed->c_str());
  BenchHttp client(design.server->port());
  const std::string target = design_target(design);
  for (auto _ : state) {
    if (client.request(http::verb::get, target).status != 200) return state.SkipWithError("getDesign failed");
  }
}
BENCHMARK(BM_GetLandedDesign)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration: sixteen readers, each 25 reads on its own connection. With
// `editing`, one more connection keeps patching a tray, so nests run all along.
void sixteen_readers(benchmark::State& state, bool editing) {
  constexpr int kReaders = 16;
  constexpr int kReadsEach = 25;
  LandedTwenty design;
  if (std::optional<std::string> failed = design.start()) return state.SkipWithError(failed->c_str());
  const std::string target = design_target(design);
  std::vector<std::unique_ptr<BenchHttp>> clients;
  for (int i = 0; i < kReaders; ++i) clients.push_back(std::make_unique<BenchHttp>(design.server->port()));
  std::atomic<bool> stop{false};
  std::atomic<int> refused{0};
  std::optional<std::thread> editor;
  if (editing) {
    editor.emplace([&] {
      BenchHttp client(design.server->port());
      const std::string item = design.item_target();
      for (std::int64_t i = 0; !stop.load(); ++i)
        if (client.request(http::verb::patch, item, LandedTwenty::body(i)).status != 200) refused.fetch_add(1);
    });
  }
  std::int64_t reads = 0;
  for (auto _ : state) {
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
      readers.emplace_back([&, r] {
        for (int i = 0; i < kReadsEach; ++i)
          if (clients[r]->request(http::verb::get, target).status != 200) refused.fetch_add(1);
      });
    }
    for (std::thread& reader : readers) reader.join();
    reads += kReaders * kReadsEach;
  }
  stop.store(true);
  if (editor) editor->join();
  if (refused.load() != 0) return state.SkipWithError("a request failed");
  state.counters["reads_per_s"] = benchmark::Counter(static_cast<double>(reads), benchmark::Counter::kIsRate);
}

void BM_SixteenReadersOfLandedDesign(benchmark::State& state) { sixteen_readers(state, false); }
BENCHMARK(BM_SixteenReadersOfLandedDesign)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_SixteenReadersWhileEditing(benchmark::State& state) { sixteen_readers(state, true); }
BENCHMARK(BM_SixteenReadersWhileEditing)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
