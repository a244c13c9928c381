// PATCH of one item's L on a design of 20 items, over the whole served table
// from one keep-alive connection: the body read, the item patched and built,
// the design rebuilt with its nests started, the design answered (compact).
// Goal: answered in under 20 ms. And from the same PATCH to the
// design-updated of its revision arriving at a WebSocket follower of the
// design (the project's WsClient): under 100 ms. Each iteration gives L the
// other of two values, so every PATCH is a real change. The same two figures
// on the landed twenty-item catalog design (trays, tags, plates, rulers),
// patching a tray's L.
#include <benchmark/benchmark.h>

#include "bench/served_landed_design.h"
#include "bench/route_bench_support.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "document/settings/settings_schema.h"
#include "geometry/polygon.h"
#include "product/tests/stub_product.h"
#include "server/designs/edits/item_admission.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/sessions/sessions.h"
#include "service/ws_client.h"

namespace {

namespace http = boost::beast::http;
using kolvo::bench::BenchFolder;
using kolvo::bench::BenchHttp;
using kolvo::bench::LandedTwenty;

// A box L long: four walls and a bottom.
class BoxProduct final : public kolvo::product::test::StubProduct {
 public:
  BoxProduct() : StubProduct("box", {"misc", "Misc", std::nullopt, false}) {}
  kolvo::Result<std::vector<kolvo::part::CutListEntry>> cut_pieces_with_tab_marks(
      const kolvo::product::Settings& s) const override {
    using kolvo::geometry::Polygon;
    // The 120 is also the first number given for L in the schema below, and one of the two lengths
    // the PATCH bodies send.
    const double l = s.number("L", 120.0);
    const double t = s.number("T", 5.0);
    std::vector<kolvo::part::CutListEntry> parts;
    // Both outlines take l as their width, so a new L changes the wall and the bottom alike: at
    // 130 the walls are 130 x 60 and the bottom 130 x 100. The 4 and the 1 are the counts of the
    // two entries.
    parts.push_back({kolvo::part::PartGeometry("wall", Polygon::rect(0, 0, l, 60).value(), t), 4});
    parts.push_back({kolvo::part::PartGeometry("bottom", Polygon::rect(0, 0, l, 100).value(), t), 1});
    return parts;
  }
  kolvo::Result<std::vector<kolvo::part::CutListEntry>> cut_pieces(const kolvo::product::Settings& s) const override {
    return cut_pieces_with_tab_marks(s);
  }
  // L is the item's one parameter: the edits' value checks refuse an unknown one.
  kolvo::Result<std::shared_ptr<const kolvo::product::SettingsSchema>> item_settings_schema() const override {
    auto schema = std::make_shared<kolvo::product::SettingsSchema>();
    // The lengths sent by body(), 120 and 130, must stay within the 10 to 1000 given here, or the
    // PATCH would not be an ordinary accepted edit.
    auto length = kolvo::document::number_setting(kolvo::document::setting_def("L", "Size", "Length (mm)", "its length"),
                                                120.0, 10.0, 1000.0);
    if (!length) return kolvo::fail(length.error().message);
    schema->entries.push_back(std::move(*length));
    return std::shared_ptr<const kolvo::product::SettingsSchema>(std::move(schema));
  }
  kolvo::Result<std::vector<kolvo::product::ReadoutRow>> readouts(const kolvo::product::Settings&) const override {
    return std::vector<kolvo::product::ReadoutRow>{};
  }
  kolvo::Result<std::vector<std::string>> warnings(const kolvo::product::Settings&) const override {
    return std::vector<std::string>{};
  }
  kolvo::Status check(const kolvo::product::Settings&) const override { return kolvo::ok(); }
};

// The served design of 20 boxes, the last one's id to patch.
struct TwentyItems {
  // Members are destroyed in reverse order: the server goes first, then the session, then the
  // parts both were made from, and the folder last. Keep this order when adding a member.
  BenchFolder folder;
  std::unique_ptr<kolvo::server::ServerParts> parts;
  std::shared_ptr<kolvo::server::DesignSession> session;
  std::unique_ptr<kolvo::server::Server> server;
  std::string item;

  // Returns the error's text, or nothing on success. The pointers are null and the item id is
  // empty until it has run, so it must succeed before item_target() or the server's port is used.
  std::optional<std::string> start() {
    auto built = kolvo::bench::bench_parts(folder);
    if (!built) return built.error().message;
    parts = std::make_unique<kolvo::server::ServerParts>(std::move(*built));
    auto opened = kolvo::server::open_design_session(*parts->registry, {});
    if (!opened) return opened.error().message;
    session = *opened;
    kolvo::server::replace_current_design(*parts->registry, session);
    for (int i = 0; i < 20; ++i) {
      kolvo::design::JobItem box;
      box.product = std::make_shared<BoxProduct>();
      auto added = kolvo::server::add_item_and_rebuild(session, std::move(box));
      if (!added) return added.error().text();
      // Overwritten on each pass, so after the loop it holds the id of the twentieth box.
      item = *added;
    }
    (void)kolvo::server::await_stock_job(*session, std::nullopt);
    // The boxes are added straight to the session, and the wait above comes before serving begins,
    // so this setup work does not run into the timed requests.
    auto served = kolvo::bench::serve_whole_table(*parts, folder);
    if (!served) return served.error().message;
    server = std::move(*served);
    return std::nullopt;
  }
  std::string item_target() const { return "/designs/" + session->id + "/items/" + item + "?compact=true"; }
  // Iteration 0 sends 130, 1 sends 120, 2 sends 130 again. Starting with 130 matters: a new box
  // has no L of its own and is cut at 120, so sending 120 first would leave its size as it was.
  static std::string body(std::int64_t iteration) {
    return iteration % 2 == 0 ? R"({"params":{"L":130}})" : R"({"params":{"L":120}})";
  }
  // start() can return early, so the session and the server are each tested for null. The wait
  // comes first, while the server and the parts still exist.
  ~TwentyItems() {
    if (session) (void)kolvo::server::await_stock_job(*session, std::nullopt);
    if (server) (void)server->stop();
  }
};

// A Design needs a default constructor, start(), item_target(), a static body(iteration) and a
// server member. The benchmark library may call this function several times with growing iteration
// counts; each call builds a fresh design and counts from 0 again, so the first PATCH still
// changes L.
template <class Design>
void patch_answered(benchmark::State& state) {
  Design design;
  if (std::optional<std::string> failed = design.start()) return state.SkipWithError(failed->c_str());
  BenchHttp client(design.server->port());
  const std::string target = design.item_target();
  std::int64_t iteration = 0;
  for (auto _ : state) {
    const kolvo::bench::BenchAnswer answer = client.request(http::verb::patch, target, Design::body(iteration++));
    // Returning leaves the timing loop, which the library requires after SkipWithError. The
    // answer's body is added to the message, so the reason for a refusal shows in the benchmark's
    // output.
    if (answer.status != 200) return state.SkipWithError(("setItem was refused: " + answer.body).c_str());
  }
}

void BM_PatchItemLengthOnTwentyItems(benchmark::State& state) { patch_answered<TwentyItems>(state); }
BENCHMARK(BM_PatchItemLengthOnTwentyItems)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_PatchTrayLengthOnLandedDesign(benchmark::State& state) { patch_answered<LandedTwenty>(state); }
BENCHMARK(BM_PatchTrayLengthOnLandedDesign)->Unit(benchmark::kMillisecond)->UseRealTime();

// The newest design-updated revision a follower has seen.
struct Followed {
  // Guards revision, which the frame handler writes and the benchmark loop reads.
  std::mutex mutex;
  std::condition_variable changed;
  std::int64_t revision = -1;
};

// Besides what patch_answered uses, the Design must offer session and parts, for the events URL
// and the follower count.
template <class Design>
void patch_to_design_updated(benchmark::State& state) {
  using namespace std::chrono_literals;
  Design design;
  if (std::optional<std::string> failed = design.start()) return state.SkipWithError(failed->c_str());
  // Shared, because the handler captures its own copy of the pointer and so keeps the state alive
  // for as long as the handler itself exists.
  auto followed = std::make_shared<Followed>();
  kolvo::service::WsHandlers handlers;
  handlers.on_frame = [followed](nlohmann::ordered_json frame) -> std::optional<std::string> {
    if (frame.value("type", "") == "design-updated" && frame.contains("revision")) {
      std::lock_guard lock(followed->mutex);
      // Taking the larger one keeps the value from falling: after 7, a frame with 6 leaves it at
      // 7, and a wait for 7 still succeeds.
      followed->revision = std::max<std::int64_t>(followed->revision, frame["revision"].get<std::int64_t>());
      followed->changed.notify_all();
    }
    return std::nullopt;
  };
  const std::string url =
      "ws://127.0.0.1:" + std::to_string(design.server->port()) + "/designs/" + design.session->id + "/events";
  auto handle = kolvo::service::WsClient::create(url, 10s)->connect(std::move(handlers));
  if (!handle) return state.SkipWithError(handle.error().message.c_str());
  // Connecting and being counted as a follower are separate steps, and a PATCH sent in between
  // could be announced before anyone listens. This polls for up to 500 x 10 ms = 5 s, then goes on
  // regardless.
  for (int wait = 0; wait < 500 && design.parts->events->follower_count(design.session->id) == 0; ++wait)
    std::this_thread::sleep_for(10ms);

  BenchHttp client(design.server->port());
  const std::string target = design.item_target();
  std::int64_t iteration = 0;
  bool late = false;
  std::vector<double> spans;
  for (auto _ : state) {
    const auto began = std::chrono::steady_clock::now();
    const kolvo::bench::BenchAnswer answer = client.request(http::verb::patch, target, Design::body(iteration++));
    if (answer.status != 200) return state.SkipWithError("setItem was refused");
    const std::int64_t revision = nlohmann::json::parse(answer.body, nullptr, false).value("revision", -2);
    std::unique_lock lock(followed->mutex);
    // The frame may arrive before the HTTP answer has been read. The condition is tested under the
    // lock before sleeping, so such a frame is not missed: with 12 in the answer and 12 already
    // followed, the wait ends at once. A newer revision counts too. wait_for gives false only if
    // the condition still fails after 10 s.
    late = !followed->changed.wait_for(lock, 10s, [&] { return followed->revision >= revision; });
    // Breaks instead of returning, so that the connection is closed below before the error is
    // reported.
    if (late) break;
    spans.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
  }
  if (!spans.empty()) {
    std::sort(spans.begin(), spans.end());
    state.counters["p50_ms"] = spans[spans.size() / 2];
    // With 200 sorted spans, p50 is the one at index 100 and p95 the one at index 190. A single
    // span gives index 0 for both.
    state.counters["p95_ms"] = spans[std::min(spans.size() - 1, spans.size() * 95 / 100)];
  }
  (*handle)->close();
  // The connection is dropped here, while the design and its server still exist.
  handle->reset();
  if (late) state.SkipWithError("no design-updated of the PATCH's revision within 10 s");
}
void BM_PatchToDesignUpdatedOnAWebSocket(benchmark::State& state) { patch_to_design_updated<TwentyItems>(state); }
BENCHMARK(BM_PatchToDesignUpdatedOnAWebSocket)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_PatchTrayToDesignUpdatedOnLandedDesign(benchmark::State& state) {
  patch_to_design_updated<LandedTwenty>(state);
}
BENCHMARK(BM_PatchTrayToDesignUpdatedOnLandedDesign)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
