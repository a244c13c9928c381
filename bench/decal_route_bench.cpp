// addDecal through the whole served table on a design of 20 items: the body
// read and checked, the item built with its decals, the design rebuilt and
// its nests started, and the design answered (compact). Goal: answered in
// under 50 ms. Each added decal is removed again outside the timing, so
// every iteration adds to an item of one decal.
#include <benchmark/benchmark.h>

// Beast 1.74's HTTP parser trips g++ 12's flow analysis on boost::optional.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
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
#include "product/tests/stub_product.h"
#include "server/designs/edits/item_admission.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/sessions/sessions.h"
#include "server/router/router.h"
#include "server/safety/safety.h"
#include "server/serve/serve.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// A box of four walls and a bottom.
class BoxProduct final : public kolvo::product::test::StubProduct {
 public:
  BoxProduct() : StubProduct("box", {"misc", "Misc", std::nullopt, false}) {}
  // Both kinds of piece take their thickness from the setting T, asked for with 5.0 beside it. The
  // list has two entries but stands for five pieces, as the wall carries a count of 4, so twenty
  // boxes give 100 pieces to nest.
  kolvo::Result<std::vector<kolvo::part::CutListEntry>> cut_pieces_with_tab_marks(
      const kolvo::product::Settings& s) const override {
    using kolvo::geometry::Polygon;
    const double t = s.number("T", 5.0);
    std::vector<kolvo::part::CutListEntry> parts;
    parts.push_back({kolvo::part::PartGeometry("wall", Polygon::rect(0, 0, 120, 60).value(), t), 4});
    parts.push_back({kolvo::part::PartGeometry("bottom", Polygon::rect(0, 0, 120, 120).value(), t), 1});
    return parts;
  }
  // The same parts as with tab marks, so both calls agree on names, sizes and counts.
  kolvo::Result<std::vector<kolvo::part::CutListEntry>> cut_pieces(const kolvo::product::Settings& s) const override {
    return cut_pieces_with_tab_marks(s);
  }
  kolvo::Result<std::vector<kolvo::product::ReadoutRow>> readouts(const kolvo::product::Settings&) const override {
    return std::vector<kolvo::product::ReadoutRow>{};
  }
  kolvo::Result<std::vector<std::string>> warnings(const kolvo::product::Settings&) const override {
    return std::vector<std::string>{};
  }
  kolvo::Status check(const kolvo::product::Settings&) const override { return kolvo::ok(); }
};

struct TempFolder {
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kolvo-bench-XXXXXX").string();
    // mkdtemp writes the real name over the X's inside pattern itself, so pattern is the folder's
    // path once the call succeeds. On failure path stays empty.
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempFolder() {
    // The overload taking an error code keeps remove_all from throwing out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

// One blocking round trip on a connection that is already open, giving back the status number. The
// answer is read to its end, which leaves the stream ready for the next call. A failed write or
// read throws, as no error code is passed.
unsigned request(beast::tcp_stream& stream, const std::string& host, http::verb verb, const std::string& target,
                 std::string body) {
  http::request<http::string_body> ask{verb, target, 11};
  ask.set(http::field::host, host);
  ask.set(http::field::content_type, "application/json");
  // The timed loop sends every request over one connection, so the cost of connecting stays out of
  // the figures.
  ask.keep_alive(true);
  ask.body() = std::move(body);
  // Sets Content-Length from the body, so it has to come after the body is assigned.
  ask.prepare_payload();
  http::write(stream, ask);
  // Lives for one answer only. That works because a request is sent only after the answer before
  // it was read.
  beast::flat_buffer buffer;
  http::response<http::string_body> answer;
  http::read(stream, buffer, answer);
  return answer.result_int();
}

void BM_AddDecalOnTwentyItems(benchmark::State& state) {
  using namespace kolvo::server;
  // Declared first and so destroyed last: the folder goes away after the server and the parts that
  // were given paths in it.
  TempFolder folder;
  kolvo::Result<ServerParts> built = build_server_parts(
      ConfigPaths{folder.path + "/library.toml", folder.path + "/kolvo.toml"},
      PackChoice{folder.path + "/packs.toml", std::make_shared<DisabledPacks>()}, std::nullopt);
  if (!built) return state.SkipWithError(built.error().message.c_str());
  ServerParts parts = std::move(*built);
  auto session = open_design_session(*parts.registry, {});
  if (!session) return state.SkipWithError(session.error().message.c_str());
  replace_current_design(*parts.registry, *session);
  std::string item;
  for (int i = 0; i < 20; ++i) {
    kolvo::design::JobItem box;
    box.product = std::make_shared<BoxProduct>();
    auto added = add_item_and_rebuild(*session, std::move(box));
    if (!added) return state.SkipWithError(added.error().text().c_str());
    // Overwritten on each pass, so after the loop it names the twentieth box, the one that gets
    // the decal.
    item = *added;
  }
  RouteTable table = build_router(parts);
  ServeConfig config;
  config.host = "127.0.0.1";
  // Port 0 lets the system pick a free port; the real one is read back through port() below.
  config.port = 0;
  config.token_file = folder.path + "/server.token";
  // Must be taken before the next statement, which moves the table away into the router.
  config.outermost = safety_check(table.index());
  auto server = Server::start(std::move(config), std::move(table).into_router());
  if (!server) return state.SkipWithError(server.error().message.c_str());

  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), (*server)->port()));
  const std::string host = "127.0.0.1:" + std::to_string((*server)->port());
  const std::string decals = "/designs/" + (*session)->id + "/items/" + item + "/decals";
  // The wall is 120 by 60, so the point 60, 30 is its middle. The id "b" is the one the DELETE in
  // the loop names; change both together.
  const std::string body =
      R"({"part":"wall","kind":"rect","payload":"","x":60,"y":30,"width":20,"height":10,"block":"logo","id":"b"})";
  for (auto _ : state) {
    if (request(stream, host, http::verb::post, decals + "?compact=true", body) != 201)
      return state.SkipWithError("addDecal was refused");
    // The clock stands still while the decal is removed. The removal also frees the id "b", so the
    // next pass can post the very same body.
    state.PauseTiming();
    if (request(stream, host, http::verb::delete_, decals + "/b?compact=true", "") != 200)
      return state.SkipWithError("removeDecal was refused");
    state.ResumeTiming();
  }
  (void)await_stock_job(**session, std::nullopt);
}
// Real time, because this thread mostly waits while the server works on other threads; its own CPU
// time would miss that work.
BENCHMARK(BM_AddDecalOnTwentyItems)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
