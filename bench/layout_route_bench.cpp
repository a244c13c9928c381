// placePiece on a hand-packed layout of 100 pieces (20 items of five parts)
// over the whole served table from one keep-alive connection: the body read,
// the pose stored, the design rebuilt, and the answer the stock's layout view
// with every placement judged. Goal: answered in under 100 ms. Each iteration
// moves the same piece between two free spots, so every place is a change.
#include <benchmark/benchmark.h>

#include "bench/route_bench_support.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "geometry/polygon.h"
#include "product/tests/stub_product.h"
#include "server/designs/edits/item_admission.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/sessions/sessions.h"

namespace {

namespace http = boost::beast::http;
using json = nlohmann::ordered_json;
using kolvo::bench::BenchFolder;
using kolvo::bench::BenchHttp;

// Four walls and a bottom: five pieces.
class TrayProduct final : public kolvo::product::test::StubProduct {
 public:
  TrayProduct() : StubProduct("tray", {"misc", "Misc", std::nullopt, false}) {}
  // Four walls and one bottom make five pieces a tray, so twenty trays give the 100 placements
  // that the benchmark checks for. Changing a quantity here means changing that check too.
  kolvo::Result<std::vector<kolvo::part::CutListEntry>> cut_pieces_with_tab_marks(
      const kolvo::product::Settings& s) const override {
    using kolvo::geometry::Polygon;
    // The thickness follows the T setting and falls back to 5 when it is not set.
    const double t = s.number("T", 5.0);
    std::vector<kolvo::part::CutListEntry> parts;
    parts.push_back({kolvo::part::PartGeometry("wall", Polygon::rect(0, 0, 60, 30).value(), t), 4});
    parts.push_back({kolvo::part::PartGeometry("bottom", Polygon::rect(0, 0, 60, 60).value(), t), 1});
    return parts;
  }
  // The stub has no tab marks, so both calls give the same list.
  kolvo::Result<std::vector<kolvo::part::CutListEntry>> cut_pieces(const kolvo::product::Settings& s) const override {
    return cut_pieces_with_tab_marks(s);
  }
  kolvo::Result<std::shared_ptr<const kolvo::product::SettingsSchema>> item_settings_schema() const override {
    return std::make_shared<const kolvo::product::SettingsSchema>();
  }
  kolvo::Result<std::vector<kolvo::product::ReadoutRow>> readouts(const kolvo::product::Settings&) const override {
    return std::vector<kolvo::product::ReadoutRow>{};
  }
  kolvo::Result<std::vector<std::string>> warnings(const kolvo::product::Settings&) const override {
    return std::vector<std::string>{};
  }
  kolvo::Status check(const kolvo::product::Settings&) const override { return kolvo::ok(); }
};

// Sets up a served design in a fixed order: the session is made current and filled, the server
// started, the layout switched to manual, and only then does the timing begin. Locals are
// destroyed in reverse, so on an early return too the client and server go before the parts and
// folder they were made with.
void BM_PlacePieceOnAHundredPieceLayout(benchmark::State& state) {
  BenchFolder folder;
  auto built = kolvo::bench::bench_parts(folder);
  if (!built) return state.SkipWithError(built.error().message.c_str());
  kolvo::server::ServerParts parts = std::move(*built);
  auto session = kolvo::server::open_design_session(*parts.registry, {});
  if (!session) return state.SkipWithError(session.error().message.c_str());
  kolvo::server::replace_current_design(*parts.registry, *session);
  for (int i = 0; i < 20; ++i) {
    kolvo::design::JobItem tray;
    tray.product = std::make_shared<TrayProduct>();
    // Each add rebuilds the design, so the setup does twenty rebuilds, none of them timed.
    auto added = kolvo::server::add_item_and_rebuild(*session, std::move(tray));
    if (!added) return state.SkipWithError(added.error().text().c_str());
  }
  auto server = kolvo::bench::serve_whole_table(parts, folder);
  if (!server) return state.SkipWithError(server.error().message.c_str());
  BenchHttp client((*server)->port());
  const std::string layout = "/designs/" + (*session)->id + "/layout";

  const kolvo::bench::BenchAnswer manual =
      client.request(http::verb::post, layout + "/mode", R"({"mode":"manual"})");
  if (manual.status != 200) return state.SkipWithError("the switch to manual layout was refused");
  // With exceptions turned off, a body that is not JSON gives a discarded value. That is not an
  // object, so the check below stops before it looks up the placements.
  const json view = json::parse(manual.body, nullptr, false);
  if (!view.is_object() || view["placements"].size() != 100)
    return state.SkipWithError("the manual layout does not hold 100 placements");
  // A reference into view, which place_at also reads, so view has to outlive both.
  const json& first = view["placements"][0];
  const std::string piece = first["piece_id"];
  const auto place_at = [&](double x) {
    return json{{"piece_id", piece}, {"board", first["board"]}, {"x", x}, {"y", first["y"]}, {"rotation_deg", 0}}
        .dump();
  };
  // Both bodies are written before the loop, which keeps JSON building out of the time. With a
  // first x of 10, the requests alternate between 10 and 10.5, while board and y stay as the
  // server gave them.
  const std::string bodies[] = {place_at(first["x"].get<double>()), place_at(first["x"].get<double>() + 0.5)};
  std::size_t iteration = 0;
  for (auto _ : state) {
    // The post-increment picks the body by parity: 0, 1, 0, 1. A refused place ends the run, so
    // its quick answer does not count as a fast one.
    if (client.request(http::verb::post, layout + "/place", bodies[iteration++ % 2]).status != 200)
      return state.SkipWithError("placePiece was refused");
  }
  (void)kolvo::server::await_stock_job(**session, std::nullopt);
  (void)(*server)->stop();
}
// The work is done on the server's side while this thread waits for the answer, so its own
// processor time would leave most of it out; wall time is what a caller sees.
BENCHMARK(BM_PlacePieceOnAHundredPieceLayout)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
