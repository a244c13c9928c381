// The CAM client reading a large project's state from the stand-in over
// loopback HTTP (goal: a 5 MB state of 500 parts, 20,000 paths and 2,000
// operations in under 60 ms), and the same text decoded alone. A fetched
// state is kept by its caller, so its release is timed apart: the first two
// release each state with the clock stopped, the last decodes and releases.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cam_client/records/project_state.h"
#include "cam_client/rest/agent_transport.h"
#include "cam_client/rest/calls.h"
#include "cam_client/testing/stand_in/stand_in.h"

namespace {

using kolvo::cam_client::testing::CamStandIn;
using nlohmann::ordered_json;

// Builds the state as a JSON tree and returns its compact text. The size comes from the loop
// bounds: 500 parts of 40 paths give 20,000 paths, followed by 2,000 operations. Changing a bound
// changes what all three benchmarks measure.
std::string large_state() {
  ordered_json state = {{"id", "p1"}, {"name", "panel-1 1-cut"}, {"revision", 7}, {"stock", {600, 400, 18}}};
  ordered_json parts = ordered_json::array();
  for (int part = 0; part < 500; ++part) {
    ordered_json paths = ordered_json::array();
    ordered_json ids = ordered_json::array();
    for (int path = 0; path < 40; ++path) {
      const std::string id = "path-" + std::to_string(part) + "-" + std::to_string(path);
      // Filled in step with `paths`, so `path_ids` keeps the order of the paths. Each id lands in
      // the text three times: in its path, in the part's list and in the part's one group.
      ids.push_back(id);
      // Only every fourth path gets a modifier object, 10 of the 40 (0, 4, ... 36); the others
      // carry an explicit null, so both forms are decoded.
      paths.push_back({{"id", id},
                       {"name", "outline " + std::to_string(path)},
                       {"closed", true},
                       {"attributes", {{"class", "cut contour_outside"}, {"stroke", "#000000"}, {"layer", "cut"}}},
                       {"modifier", path % 4 == 0 ? ordered_json{{"style", "CORNER"}, {"diameter", 6.35}} : ordered_json()},
                       {"direction", "cw"},
                       {"length", 1234.5678 + path}});
    }
    parts.push_back({{"id", "part-" + std::to_string(part)},
                     {"name", "panel part " + std::to_string(part)},
                     {"source", {{"kind", "svg"}, {"origin_path", "/job/panel-1/panel-1-cut.svg"}}},
                     {"path_ids", ids},
                     {"path_groups", {{{"id", "g"}, {"name", "all"}, {"path_ids", ids}}}},
                     {"bbox", {0, 0, 300.25, 200.5}},
                     {"width", 300.25},
                     {"height", 200.5},
                     {"paths", paths}});
  }
  state["parts"] = parts;
  ordered_json operations = ordered_json::array();
  // Every operation points at path-1-0, which exists as the first path of part-1 above.
  for (int op = 0; op < 2000; ++op)
    operations.push_back({{"id", "op-" + std::to_string(op)},
                          {"type", "contour"},
                          {"name", "Outline " + std::to_string(op)},
                          {"enabled", true},
                          {"effective_enabled", true},
                          {"tool_preset_id", "t-6mm"},
                          {"edge", {{"part_id", "part-1"}, {"path_id", "path-1-0"}}},
                          {"properties", {{"depth", 18.4}, {"passes", 3}, {"tabs", true}}},
                          {"resolved", {{"feed", 1800}, {"rpm", 18000}}},
                          {"validation", ordered_json::array()}});
  state["operations"] = operations;
  return state.dump();
}

// Built on the first call and kept until exit, so later calls return the same string and the byte
// counts below match the text that was decoded.
const std::string& state_text() {
  static const std::string text = large_state();
  return text;
}

void FetchLargeProjectState(benchmark::State& state) {
  auto stand_in = CamStandIn::start();
  if (!stand_in) {
    state.SkipWithError(stand_in.error().message.c_str());
    return;
  }
  auto answer = kolvo::cam_client::testing::http_answer(200, state_text(), {{"Content-Type", "application/json"}});
  // One answer is scripted, but the loop sends a request per iteration and the library picks how
  // many iterations run.
  answer.repeat = true;
  (*stand_in)->script("GET", "/projects/p1", {answer});
  auto client = kolvo::cam_client::make_agent_client((*stand_in)->url(), kolvo::cam_client::CamClientOptions::defaults());
  for (auto _ : state) {
    auto fetched = kolvo::cam_client::fetch_project_state(*client, "p1");
    if (!fetched) {
      state.SkipWithError(fetched.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(fetched->parts.size());
    // Moving the state into the inner block destroys it there, while the clock is stopped. Left in
    // `fetched`, it would be released at the end of the loop body, after timing has resumed.
    state.PauseTiming();
    { auto released = std::move(fetched); }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state_text().size()));
  // Decimal megabytes: a text of 5,000,000 bytes shows as 5.
  state.counters["MB"] = static_cast<double>(state_text().size()) / 1e6;
}
BENCHMARK(FetchLargeProjectState)->Unit(benchmark::kMillisecond);

// Decodes the state, releasing it inside the clock or outside it.
void decode_state(benchmark::State& state, bool time_release) {
  for (auto _ : state) {
    auto decoded = kolvo::cam_client::read_project_state_text(state_text());
    // Both layers are checked, since the result can hold an error or an empty value; the double
    // dereference below needs both to be present.
    if (!decoded || !*decoded) {
      state.SkipWithError("the state does not decode");
      return;
    }
    benchmark::DoNotOptimize((*decoded)->operations.size());
    // With `time_release` set, the clock runs on through the block below and the release is
    // counted.
    if (!time_release) state.PauseTiming();
    { auto released = std::move(decoded); }
    if (!time_release) state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state_text().size()));
}

void DecodeLargeProjectState(benchmark::State& state) { decode_state(state, false); }
BENCHMARK(DecodeLargeProjectState)->Unit(benchmark::kMillisecond);

void DecodeAndReleaseLargeProjectState(benchmark::State& state) { decode_state(state, true); }
BENCHMARK(DecodeAndReleaseLargeProjectState)->Unit(benchmark::kMillisecond);

}  // namespace
