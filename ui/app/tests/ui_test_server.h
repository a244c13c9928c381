// The real server for the UI's tests: the whole route table on a loopback
// port of its own, over server parts made in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/calls_design.h"
#include "client/client.h"
#include "server/router/router.h"
#include "server/safety/safety.h"
#include "server/state/server_state.h"
#include "server/tests/test_server.h"

namespace kolvo::ui::test_server {

// Every request the server was sent, as "METHOD path", so a test can count
// what a pane asked for rather than infer it from the views it pushed.
class RequestTally {
 public:
  void record(const service::Request& request) {
    std::lock_guard guard(lock_);
    seen_.push_back(request.method + " " + request.path);
  }
  void clear() {
    std::lock_guard guard(lock_);
    seen_.clear();
  }
  // "{method} {path}" of every request, in the order they came.
  std::vector<std::string> seen() const {
    std::lock_guard guard(lock_);
    return seen_;
  }
  // The requests of this method whose path ends with `suffix`.
  std::size_t count(std::string_view method, std::string_view suffix) const {
    std::lock_guard guard(lock_);
    std::size_t n = 0;
    for (const std::string& s : seen_)
      n += s.starts_with(std::string(method) + " ") && s.ends_with(suffix);
    return n;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> seen_;
};

struct Served {
  server::testing::TempFolder folder;
  std::optional<server::ServerParts> parts;
  std::unique_ptr<server::testing::TestServer> server;
  std::shared_ptr<RequestTally> requests = std::make_shared<RequestTally>();

  // Starts the whole table; a failure is a test failure and `server` stays empty.
  Served() {
    const server::ConfigPaths paths{folder.path() + "/library.toml", folder.path() + "/kolvo.toml"};
    Result<server::ServerParts> built = server::build_server_parts(
        paths, server::PackChoice{folder.path() + "/packs.toml", std::make_shared<server::DisabledPacks>()},
        std::nullopt);
    if (!built) {
      ADD_FAILURE() << built.error().message;
      return;
    }
    parts = std::move(*built);
    server = restart_on(0);
  }

  // The whole table on `port` (0: an ephemeral one), over the same parts (a
  // restart), every request counted in `requests`.
  std::unique_ptr<server::testing::TestServer> restart_on(std::uint16_t port) {
    server::RouteTable table = server::build_router(*parts);
    server::ServeConfig config;
    config.port = port;
    config.host = "127.0.0.1";
    config.body_limit = parts->body_limit;
    config.outermost = [safety = server::safety_check(table.index()), tally = requests](
                           service::Request& request, const service::Next& next) {
      tally->record(request);
      return safety(request, next);
    };
    return std::make_unique<server::testing::TestServer>(std::move(table).into_router(), std::move(config));
  }

  client::Client client() const { return client::Client::create(server->url("/")); }
};

// A new design on the server; its id (a test failure gives "").
inline std::string new_design_id(const client::Client& client) {
  client::ClientResult<client::DesignView> design = client::new_design(client, client::UnsavedChanges::Discarded);
  if (!design) {
    ADD_FAILURE() << design.error().text();
    return {};
  }
  return design->id;
}

}  // namespace kolvo::ui::test_server
