// Test support for every route test: a real server in this process on
// 127.0.0.1 port 0 with a fresh per-user folder, and a libcurl client.
//
//   TestServer server;                        // the fixed routes
//   TestServer custom(std::move(my_router));  // any handler
//   HttpAnswer answer = http_get(server.url("/health"));
//   EXPECT_EQ(answer.status, 200);
//
// The destructor stops the server and joins its threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "server/serve/serve.h"
#include "server/state/server_state.h"
#include "service/router/router.h"
#include "tests/support/temp_folder.h"

namespace kolvo::server::testing {

using TempFolder = test_support::TempFolder;

// The services the program's main installs before any mode runs (products,
// assemblies, the YAML design reader, the item parts probe), once per
// process: every TestServer and the route fixture's parts install them, so a
// route test builds, assembles and reads designs as the served program does.
void install_program_services();

class TestServer {
 public:
  // Serves `router` on 127.0.0.1 port 0; `adjust` may change the rest of the
  // configuration (a host, shorter time-outs). A start failure is a test
  // failure, and port() is then 0.
  explicit TestServer(service::Router router = core_routes(), void (*adjust)(ServeConfig&) = nullptr);
  explicit TestServer(service::Router router, ServeConfig config);
  // The whole route table of these parts, as `kolvo --server` serves it:
  // the safety layer outside the token check outside build_router's table.
  static std::unique_ptr<TestServer> whole_table(const ServerParts& parts);
  ~TestServer();

  std::uint16_t port() const;
  // "http://127.0.0.1:{port}{path}".
  std::string url(std::string_view path) const;
  // The per-user folder of this server: its token file lies there.
  const std::string& folder() const { return folder_.path(); }
  std::string token_file() const { return folder() + "/server.token"; }
  Server* server() { return server_.get(); }
  // Stops now instead of in the destructor; the stop's result.
  Status stop();

 private:
  TempFolder folder_;
  std::unique_ptr<Server> server_;
};

struct HttpCall {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers{};  // "Name: value"; "Expect:" turns curl's own off
  std::optional<std::string> body{};
  std::chrono::milliseconds timeout{30000};
};

struct HttpAnswer {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // as received
  std::string body;
  // The first header of that name (ASCII case ignored), or none.
  std::optional<std::string> header(std::string_view name) const;
};

// One request with its own curl handle: no proxy, no redirects, time-outs
// set. A transport failure (refused, timed out) is the failure value.
Result<HttpAnswer> http_call(const HttpCall& call);
// GET, with a test failure and an empty answer when the transport fails.
HttpAnswer http_get(const std::string& url, std::vector<std::string> headers = {});

}  // namespace kolvo::server::testing
