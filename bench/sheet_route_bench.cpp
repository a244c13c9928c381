// GET /designs/{id}/sheet of a landed job of five boards over the real
// server, front and back, from one keep-alive connection.
// Goal: each answered in under 200 ms (real time per iteration).
#include <benchmark/benchmark.h>

// Beast 1.74's HTTP parser trips g++ 12's flow analysis on boost::optional,
// and Asio's recycling allocator of coroutine frames its new/delete pairing
// check (false reports from inlined header code).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "geometry/polygon.h"
#include "part/contour_builder.h"
#include "product/tests/stub_product.h"
#include "server/designs/design_routes.h"
#include "server/designs/frame/frame.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/sessions/sessions.h"
#include "server/serve/serve.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using kolvo::geometry::Polygon;

// Plates with holes and an engraved back face, and lids, three of each: five boards of
// 180 x 120.
class Plates final : public kolvo::product::test::StubProduct {
 public:
  Plates() : StubProduct("bench-plates", {"misc", "Misc", std::nullopt, false}) {}
  // Builds the parts from fixed shapes on each call and reads neither the settings nor any member,
  // so every rebuild nests the same six pieces.
  kolvo::Result<std::vector<kolvo::part::CutListEntry>> cut_pieces_with_tab_marks(
      const kolvo::product::Settings&) const override {
    std::vector<kolvo::part::CutListEntry> parts;
    kolvo::part::PartGeometry front = kolvo::part::add_polygons(
        kolvo::part::PartGeometry("front", Polygon::rect(0, 0, 100, 60).value(), 5),
        {Polygon::circle(25, 30, 8).value(), Polygon::circle(75, 30, 8).value()}, "", 0, 0);
    // The back is a second geometry with the same 100 by 60 outline, owned by the front through
    // `back`. It gets the engraving but none of the holes, so the two faces of a plate differ.
    front.back = std::make_unique<kolvo::part::PartGeometry>(
        kolvo::part::PartGeometry("front", Polygon::rect(0, 0, 100, 60).value(), 5));
    front.back->engrave_contours.push_back(Polygon::rect(10, 10, 30, 12).value());
    // The move comes last because it empties `front`; the back face travels with it. The 3 is the
    // piece count, so the list has two entries for six pieces.
    parts.push_back({std::move(front), 3});
    parts.push_back({kolvo::part::PartGeometry("lid", Polygon::rect(0, 0, 120, 40).value(), 5), 3});
    return parts;
  }
  // Hands out the same list as the call with tab marks, so the job does not depend on which of the
  // two is asked for.
  kolvo::Result<std::vector<kolvo::part::CutListEntry>> cut_pieces(const kolvo::product::Settings& s) const override {
    return cut_pieces_with_tab_marks(s);
  }
  kolvo::Result<std::vector<std::string>> warnings(const kolvo::product::Settings&) const override {
    return std::vector<std::string>{};
  }
  kolvo::Status check(const kolvo::product::Settings&) const override { return kolvo::ok(); }
};

// Does all the setup before the timed loop: parts, session, edit, landed job, server, connection.
// The library may call this function several times while it settles on an iteration count, so each
// call must set up and tear down everything itself.
void BM_SheetOfFiveBoards(benchmark::State& state, const char* query) {
  // The process id keeps two benchmark processes running at once out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kolvo-sheet-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  auto parts = kolvo::server::build_server_parts(
      {(folder / "library.toml").string(), (folder / "kolvo.toml").string()},
      kolvo::server::PackChoice{(folder / "packs.toml").string(), std::make_shared<kolvo::server::DisabledPacks>()},
      std::nullopt);
  if (!parts) {
    state.SkipWithError(parts.error().message.c_str());
    return;
  }
  auto session = kolvo::server::open_design_session(*parts->registry, {});
  if (!session) {
    state.SkipWithError(session.error().message.c_str());
    return;
  }
  kolvo::server::replace_current_design(*parts->registry, *session);
  kolvo::server::DesignEdit edit;
  edit.task = "bench";
  // Stock size, sides and item go in as one edit, so the item is never nested on a board of
  // another size.
  edit.apply = [](kolvo::server::DesignState& design) -> kolvo::server::EditResult<> {
    design.stocks.default_params.insert_or_assign("SHEET_W", 180.0);
    design.stocks.default_params.insert_or_assign("SHEET_L", 120.0);
    design.stocks.default_params.insert_or_assign("SHEET_SIDES", "two");
    kolvo::server::StoredItem item;
    item.id = "item-a";
    item.body.product = std::make_shared<Plates>();
    design.items.push_back(std::move(item));
    return {};
  };
  if (auto done = kolvo::server::apply_design_edit(*session, edit); !done) {
    state.SkipWithError(done.error().message.c_str());
    return;
  }
  // The nest runs on its own thread, so the job is awaited here; otherwise its time could leak
  // into the first request.
  auto job = kolvo::server::await_stock_job(**session, std::nullopt);
  // Guards what is measured: a nest that lands on, say, four boards would give a time that cannot
  // be compared with the goal. `!job` is tested first because the second half dereferences it.
  if (!job || (*job)->boards.size() != 5) {
    const std::string why = job ? "the job landed on " + std::to_string((*job)->boards.size()) + " boards, not five"
                                : job.error().message;
    state.SkipWithError(why.c_str());
    return;
  }

  // Built from the same parts whose registry holds the session, so the id in the request path can
  // be found.
  kolvo::server::RouteTable table = kolvo::server::renders_routes(parts->app_state());
  kolvo::server::ServeConfig config;
  config.host = "127.0.0.1";
  // Port 0 lets the system pick a free port, which is why the address and the Host field below ask
  // the server for it.
  config.port = 0;
  config.token_file = "/nonexistent/unused.token";
  auto server = kolvo::server::Server::start(std::move(config), std::move(table).into_router());
  if (!server) {
    state.SkipWithError(server.error().message.c_str());
    return;
  }
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), (*server)->port()));
  http::request<http::empty_body> ask{http::verb::get, "/designs/" + (*session)->id + "/sheet" + query, 11};
  ask.set(http::field::host, "127.0.0.1:" + std::to_string((*server)->port()));
  ask.keep_alive(true);
  // Lives outside the loop because a read may take in bytes past the end of one answer, and the
  // next read on this connection needs them.
  beast::flat_buffer buffer;
  bool failed = false;
  for (auto _ : state) {
    http::write(stream, ask);
    // A fresh message for each answer, since the parser expects one without earlier contents.
    http::response<http::string_body> answer;
    http::read(stream, buffer, answer);
    // Sticky: a 500 followed by 200s still fails the run, and the loop does no error reporting
    // while timed.
    failed = failed || answer.result_int() != 200;
    benchmark::DoNotOptimize(answer.body().size());
  }
  if (failed) state.SkipWithError("a sheet was not answered 200");
  (void)(*server)->stop();
  std::filesystem::remove_all(folder);
}
// `query` is appended to the path as it stands: empty here, while the back run asks for
// `/sheet?face=back`. Real time is used because the server answers on other threads, whose work
// this thread's CPU time would leave out.
BENCHMARK_CAPTURE(BM_SheetOfFiveBoards, front, "")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SheetOfFiveBoards, back, "?face=back")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
