// A catalog box over the real server, from one keep-alive connection: its
// item's picture at the default 800 px (GET .../items/{item}/render) and the
// product's preview on the design's default stock (GET
// .../products/{product}/preview), each answer a fresh build.
// Goals: the picture under 200 ms, the preview under 500 ms (real time per
// iteration).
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

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "assembly/assembled_view.h"
#include "product/product_services.h"
#include "server/designs/design_routes.h"
#include "server/designs/frame/frame.h"
#include "server/designs/lookups/lookups.h"
#include "server/designs/lookups/new_item.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/sessions/sessions.h"
#include "server/serve/serve.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
namespace ks = kolvo::server;

// Hosts a server inside the benchmark process around a design holding one box, and times one GET
// round trip per iteration. The setup opens a session, makes it the current design, adds the box
// through a design edit and waits for the stock job before any route is served. The loop then
// sends the same request over a single connection, and the server and its folder are taken down at
// the end.
constexpr const char* kBox = "project_box";

// The text "render" picks the item's picture; any other value picks the product's preview.
void BM_CatalogBox(benchmark::State& state, const char* what) {
  kolvo::product::install_product_services();
  kolvo::assembly::install_assembly_services();
  // The process id keeps concurrent runs apart, while every call within one process uses the same
  // folder name.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kolvo-previews-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  auto parts = ks::build_server_parts(
      {(folder / "library.toml").string(), (folder / "kolvo.toml").string()},
      ks::PackChoice{(folder / "packs.toml").string(), std::make_shared<ks::DisabledPacks>()}, std::nullopt);
  if (!parts) {
    state.SkipWithError(parts.error().message.c_str());
    return;
  }
  const ks::AppState app = parts->app_state();
  auto product = ks::find_catalog_product(*app.catalog.catalog, kBox);
  auto session = ks::open_design_session(*parts->registry, {});
  if (!product || !session) {
    state.SkipWithError("no catalog box or no design");
    return;
  }
  ks::replace_current_design(*parts->registry, *session);
  kolvo::document::ParamSet stock;
  {
    // The lock covers only this read and ends with the block, so the item is built below without
    // holding the session's mutex.
    std::lock_guard lock((*session)->mutex);
    stock = (*session)->state.stocks.default_params;
  }
  auto unit = ks::unit_item_at_defaults((*session)->readers.maker, *product, stock);
  if (!unit) {
    state.SkipWithError(unit.error().text().c_str());
    return;
  }
  ks::DesignEdit edit;
  edit.task = "bench";
  // Captures the unit by reference, so the unit must outlive the edit's use. The body is copied
  // from it, leaving the unit intact.
  edit.apply = [&unit](ks::DesignState& design) -> ks::EditResult<> {
    ks::StoredItem item;
    // The render path below names this id; the two must match.
    item.id = "item-a";
    item.body = *unit;
    design.items.push_back(std::move(item));
    return {};
  };
  if (auto done = ks::apply_design_edit(*session, edit); !done) {
    state.SkipWithError(done.error().message.c_str());
    return;
  }
  // Waiting here keeps the stock job's work out of the timed requests.
  if (auto job = ks::await_stock_job(**session, std::nullopt); !job) {
    state.SkipWithError(job.error().text().c_str());
    return;
  }

  ks::RouteTable table = ks::previews_routes(app);
  ks::ServeConfig config;
  config.host = "127.0.0.1";
  // Port 0 lets the system choose a free port; the real one is read back from the server for the
  // connection and the host header.
  config.port = 0;
  config.token_file = "/nonexistent/unused.token";
  auto server = ks::Server::start(std::move(config), std::move(table).into_router());
  if (!server) {
    state.SkipWithError(server.error().message.c_str());
    return;
  }
  // For a design with id d1 this gives /designs/d1/items/item-a/render or
  // /designs/d1/products/project_box/preview.
  const std::string path = "/designs/" + (*session)->id +
                           (std::string(what) == "render" ? "/items/item-a/render" : "/products/" + std::string(kBox) + "/preview");
  asio::io_context io;
  beast::tcp_stream stream(io);
  // Connecting before the loop keeps the TCP handshake out of the measurement.
  stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), (*server)->port()));
  http::request<http::empty_body> ask{http::verb::get, path, 11};
  ask.set(http::field::host, "127.0.0.1:" + std::to_string((*server)->port()));
  ask.keep_alive(true);
  // Lives across iterations because a read may leave bytes beyond its message here, and the next
  // read on this stream needs them.
  beast::flat_buffer buffer;
  bool failed = false;
  for (auto _ : state) {
    http::write(stream, ask);
    // Fresh for each read, as the parser expects a message without earlier contents.
    http::response<http::string_body> answer;
    http::read(stream, buffer, answer);
    // Sticky: answers of 200, 500, 200 still leave it true, and the run is marked as failed after
    // the loop.
    failed = failed || answer.result_int() != 200;
    benchmark::DoNotOptimize(answer.body().size());
  }
  if (failed) state.SkipWithError("an answer was not 200");
  (void)(*server)->stop();
  // Removed only after the server has stopped, since its configured files live in this folder.
  std::filesystem::remove_all(folder);
}
// Real time is needed because this thread mostly blocks while the server works on another; its own
// CPU time would miss the build of the answer.
BENCHMARK_CAPTURE(BM_CatalogBox, render_800px, "render")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CatalogBox, preview, "preview")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
