// GET /cam/tools over the whole served table, with the stand-in CAM
// application behind the gateway holding 200 tool presets over its ten
// tools: per call a client, the health check, the library replica opened,
// read and closed, and the rows answered. Goal: under 300 ms.
#include <benchmark/benchmark.h>

#include "bench/route_bench_support.h"

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "cam_client/testing/stand_in/stand_in.h"
#include "server/cam/quorvane/gateway.h"

namespace {

namespace http = boost::beast::http;
using json = nlohmann::ordered_json;
using kolvo::cam_client::testing::CamStandIn;

void BM_CamToolsOfTwoHundredPresets(benchmark::State& state) {
  auto cam = CamStandIn::start();
  if (!cam) return state.SkipWithError(cam.error().message.c_str());
  // The fixture's own presets make way for 200, spread over its tools.
  const json library = (*cam)->library();
  for (const json& preset : library["tool_presets"]) (*cam)->edit_library("tool_preset", "deleted", preset["id"]);
  const json& tools = library["tools"];
  for (std::size_t i = 0; i < 200; ++i) {
    const json preset = {{"id", "bench-" + std::to_string(i)},
                         {"tool_id", tools[i % tools.size()]["id"]},
                         {"properties", {{"name", "Preset " + std::to_string(i)}, {"materials", "Plywood, MDF"}}}};
    if (!(*cam)->edit_library("tool_preset", "upserted", preset))
      return state.SkipWithError("the stand-in took no preset");
  }

  kolvo::bench::BenchFolder folder;
  auto built = kolvo::bench::bench_parts(folder);
  if (!built) return state.SkipWithError(built.error().message.c_str());
  kolvo::server::ServerParts parts = std::move(*built);
  parts.cam = std::make_shared<kolvo::server::QuorvaneGateway>((*cam)->url());
  auto server = kolvo::bench::serve_whole_table(parts, folder);
  if (!server) return state.SkipWithError(server.error().message.c_str());
  kolvo::bench::BenchHttp client((*server)->port());

  const kolvo::bench::BenchAnswer first = client.request(http::verb::get, "/cam/tools");
  if (first.status != 200) return state.SkipWithError(("GET /cam/tools answered " + first.body).c_str());
  if (json::parse(first.body, nullptr, false).size() != 200)
    return state.SkipWithError("GET /cam/tools did not list 200 rows");
  for (auto _ : state) {
    if (client.request(http::verb::get, "/cam/tools").status != 200)
      return state.SkipWithError("GET /cam/tools failed");
  }
  (void)(*server)->stop();
}
BENCHMARK(BM_CamToolsOfTwoHundredPresets)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
