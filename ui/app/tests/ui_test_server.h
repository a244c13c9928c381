// The real server for the UI's tests: the whole route table on a loopback
// port of its own, over server parts made in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "client/calls_design.h"
#include "client/client.h"
#include "server/router/router.h"
#include "server/safety/safety.h"
#include "server/state/server_state.h"
#include "server/tests/test_server.h"

namespace kolvo::ui::test_server {

struct Served {
  server::testing::TempFolder folder;
  std::optional<server::ServerParts> parts;
  std::unique_ptr<server::testing::TestServer> server;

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
    server = server::testing::TestServer::whole_table(*parts);
  }

  // The whole table again on `port`, over the same parts (a restart).
  std::unique_ptr<server::testing::TestServer> restart_on(std::uint16_t port) {
    server::RouteTable table = server::build_router(*parts);
    server::ServeConfig config;
    config.port = port;
    config.host = "127.0.0.1";
    config.body_limit = parts->body_limit;
    config.outermost = server::safety_check(table.index());
    return std::make_unique<server::testing::TestServer>(std::move(table).into_router(), std::move(config));
  }

  client::Client client() const { return client::Client::create(server->url("/")); }
};

// A new design on the server; its id (a test failure gives "").
inline std::string new_design_id(const client::Client& client) {
  client::ClientResult<client::DesignView> design = client::new_design(client);
  if (!design) {
    ADD_FAILURE() << design.error().text();
    return {};
  }
  return design->id;
}

}  // namespace kolvo::ui::test_server
