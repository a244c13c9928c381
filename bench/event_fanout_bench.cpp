// One "design-updated" raised by the hub, fanned out to 50 WebSocket clients
// following the design over the whole served table: from the raise to the
// last client's receipt. Goal: under 10 ms per event (real time).
#include <benchmark/benchmark.h>

// Beast 1.74's parsers trip g++ 12's flow analysis (false reports from
// inlined header code).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/designs/sessions/sessions.h"
#include "server/router/router.h"
#include "server/safety/safety.h"
#include "server/serve/serve.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace kolvo::server;

// Times one event's trip through a real server to fifty WebSocket clients in the same process. The
// clients are coroutines sharing one thread, while the benchmark's thread raises an event per
// iteration and yields until every client has counted it. The two sides meet in the atomics below:
// the loop announces the awaited revision in one, and the clients count matching messages in the
// other. Timing starts only after each client has read its first message, and the server stops
// before the client thread is joined.
constexpr int kClients = 50;

// Starts at -1, which the timed loop never raises, since its revisions count up from 1.
std::atomic<int> g_target{-1};
std::atomic<int> g_received{0};

// The strings are taken by value because the coroutine outlives the temporaries it is called with.
// `ready` is a reference, so the caller must keep it alive until the coroutine has ended.
asio::awaitable<void> follower(tcp::endpoint at, std::string host, std::string path, std::atomic<int>& ready) {
  websocket::stream<beast::tcp_stream> ws(co_await asio::this_coro::executor);
  co_await beast::get_lowest_layer(ws).async_connect(at, asio::use_awaitable);
  co_await ws.async_handshake(host, path, asio::use_awaitable);
  beast::flat_buffer buffer;
  bool first = true;
  for (;;) {
    boost::system::error_code ec;
    // A failed read lands in ec instead of throwing, so a stream closed by the server ends the
    // loop quietly.
    co_await ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    const std::string text = beast::buffers_to_string(buffer.data());
    // Reads append to the buffer; left unconsumed, an old message would be searched again with the
    // next one.
    buffer.consume(buffer.size());
    // The first message only shows that the client is being served; it counts towards `ready`, not
    // towards a revision.
    if (first) {
      first = false;
      ++ready;
      continue;
    }
    // The closing comma keeps revision 1 from matching "revision":12, so the field must be
    // followed by another one, with no space between.
    const std::string mark = "\"revision\":" + std::to_string(g_target.load()) + ",";
    if (text.find(mark) != std::string::npos) ++g_received;
  }
}

void BM_DesignUpdatedToFiftyFollowers(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kolvo-fanout-bench";
  std::filesystem::create_directories(folder);
  const ConfigPaths paths{(folder / "library.toml").string(), (folder / "kolvo.toml").string()};
  auto parts = build_server_parts(paths, PackChoice{(folder / "packs.toml").string(), std::make_shared<DisabledPacks>()},
                                  std::nullopt);
  if (!parts) {
    state.SkipWithError(parts.error().message.c_str());
    return;
  }
  auto session = open_design_session(*parts->registry, {});
  if (!session) {
    state.SkipWithError(session.error().message.c_str());
    return;
  }
  replace_current_design(*parts->registry, *session);
  const std::string id = (*session)->id;

  RouteTable table = build_router(*parts);
  ServeConfig config;
  config.host = "127.0.0.1";
  // Port 0 lets the system pick a free port; the real one is read back from the started server.
  config.port = 0;
  // Must come before the table is moved into the server on the next line.
  config.outermost = safety_check(table.index());
  auto server = Server::start(std::move(config), std::move(table).into_router());
  if (!server) {
    state.SkipWithError(server.error().message.c_str());
    return;
  }
  const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), (*server)->port());
  const std::string host = "127.0.0.1:" + std::to_string((*server)->port());

  asio::io_context io;
  std::atomic<int> ready{0};
  for (int i = 0; i < kClients; ++i)
    asio::co_spawn(io, follower(at, host, "/designs/" + id + "/events", ready), asio::detached);
  // Started after the coroutines are spawned, as run() returns at once when it has no work.
  std::thread clients([&io] { io.run(); });
  while (ready.load() < kClients) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  kolvo::api_model::SheetSummary summary;
  int revision = 0;
  for (auto _ : state) {
    // The reset and the new target both precede the raise: a reset after it could wipe out early
    // receipts and leave the wait below without an end.
    g_received = 0;
    g_target = ++revision;
    parts->events->design_updated(id, revision, summary);
    while (g_received.load() < kClients) std::this_thread::yield();
  }
  (void)(*server)->stop();  // closes every stream; the clients' reads end
  // run() returns once every follower has ended, and until then they still use `io` and `ready`.
  clients.join();
  std::filesystem::remove_all(folder);
}
// Real time, because the work is done on other threads while this one mostly yields.
BENCHMARK(BM_DesignUpdatedToFiftyFollowers)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
