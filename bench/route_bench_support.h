// What the route benchmarks share: a temporary per-user folder, the whole
// route table served as `kolvo --server` serves it (the safety layer outside
// build_router's table) on 127.0.0.1 port 0, and one keep-alive HTTP
// connection to it. Header-only; Beast stays in the benchmark sources that
// include it.
#pragma once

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
#include <utility>

#include "base/result.h"
#include "server/router/router.h"
#include "server/safety/safety.h"
#include "server/serve/serve.h"
#include "server/state/server_state.h"

namespace kolvo::bench {

class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kolvo-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Fresh server parts over the folder, packs disabled.
inline Result<server::ServerParts> bench_parts(const BenchFolder& folder) {
  return server::build_server_parts(
      server::ConfigPaths{folder.path() + "/library.toml", folder.path() + "/kolvo.toml"},
      server::PackChoice{folder.path() + "/packs.toml", std::make_shared<server::DisabledPacks>()}, std::nullopt);
}

// The whole table of these parts, served until the result goes.
inline Result<std::unique_ptr<server::Server>> serve_whole_table(const server::ServerParts& parts,
                                                                 const BenchFolder& folder) {
  server::RouteTable table = server::build_router(parts);
  server::ServeConfig config;
  config.host = "127.0.0.1";
  config.port = 0;
  config.token_file = folder.path() + "/server.token";
  config.outermost = server::safety_check(table.index());
  return server::Server::start(std::move(config), std::move(table).into_router());
}

struct BenchAnswer {
  unsigned status = 0;
  std::string body;
};

// One keep-alive connection; a transport failure is status 0.
class BenchHttp {
 public:
  explicit BenchHttp(std::uint16_t port) : stream_(io_), host_("127.0.0.1:" + std::to_string(port)) {
    boost::beast::error_code failed;
    stream_.socket().connect(
        boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port), failed);
    connected_ = !failed;
  }

  BenchAnswer request(boost::beast::http::verb verb, const std::string& target, std::string body = {}) {
    namespace http = boost::beast::http;
    if (!connected_) return {};
    http::request<http::string_body> ask{verb, target, 11};
    ask.set(http::field::host, host_);
    if (!body.empty()) ask.set(http::field::content_type, "application/json");
    ask.keep_alive(true);
    ask.body() = std::move(body);
    ask.prepare_payload();
    boost::beast::error_code failed;
    http::write(stream_, ask, failed);
    if (failed) return {};
    http::response<http::string_body> answer;
    http::read(stream_, buffer_, answer, failed);
    if (failed) return {};
    return BenchAnswer{answer.result_int(), std::move(answer.body())};
  }

 private:
  boost::asio::io_context io_;
  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::string host_;
  bool connected_ = false;
};

}  // namespace kolvo::bench
