// GET /health through the whole served table (safety layer, token check,
// router, blocking pool) from 50 keep-alive connections on one io_context.
// Goal: at least 20,000 requests/s (items_per_second).
#include <benchmark/benchmark.h>

// Beast 1.74's HTTP parser trips g++ 12's flow analysis on boost::optional,
// and Asio's recycling allocator of coroutine frames its new/delete pairing
// check (false reports from inlined header code).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "server/router/router.h"
#include "server/safety/safety.h"
#include "server/serve/serve.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr int kConnections = 50;

asio::awaitable<void> client(tcp::endpoint at, std::string host, int requests, int& failures) {
  beast::tcp_stream stream(co_await asio::this_coro::executor);
  co_await stream.async_connect(at, asio::use_awaitable);
  beast::flat_buffer buffer;
  http::request<http::empty_body> ask{http::verb::get, "/health", 11};
  ask.set(http::field::host, host);
  ask.keep_alive(true);
  for (int i = 0; i < requests; ++i) {
    co_await http::async_write(stream, ask, asio::use_awaitable);
    http::response<http::string_body> answer;
    co_await http::async_read(stream, buffer, answer, asio::use_awaitable);
    if (answer.result_int() != 200 || answer.body() != "ok") ++failures;
  }
}

void BM_HealthOverKeepAlive(benchmark::State& state) {
  kolvo::server::ServerParts parts;  // /health needs no state
  kolvo::server::RouteTable table = kolvo::server::build_router(parts);
  kolvo::server::ServeConfig config;
  config.host = "127.0.0.1";
  config.port = 0;
  config.token_file = "/nonexistent/unused.token";  // loopback: never written
  config.outermost = kolvo::server::safety_check(table.index());
  auto server = kolvo::server::Server::start(std::move(config), std::move(table).into_router());
  if (!server) {
    state.SkipWithError(server.error().message.c_str());
    return;
  }
  const std::uint16_t port = (*server)->port();
  const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), port);
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const int per_connection = 200;
  int failures = 0;
  for (auto _ : state) {
    asio::io_context io;
    for (int c = 0; c < kConnections; ++c) {
      asio::co_spawn(io, client(at, host, per_connection, failures), [&failures](std::exception_ptr thrown) {
        if (thrown) ++failures;
      });
    }
    io.run();
  }
  if (failures != 0) state.SkipWithError("some answers failed");
  state.SetItemsProcessed(state.iterations() * kConnections * per_connection);
  (void)(*server)->stop();
}
BENCHMARK(BM_HealthOverKeepAlive)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
