// The set-up the route tests share: the server's parts over a fresh per-user
// folder with the packs off, the whole route table (or one family's table)
// served on TestServer, one JSON call, and the checks of an error answer's
// body.
//
//   class MyRoutes : public testing::RouteFixture {
//    protected:
//     void SetUp() override {
//       ASSERT_NO_FATAL_FAILURE(build_parts());
//       // change parts_ here (a catalog, a registry) before serving
//       ASSERT_NO_FATAL_FAILURE(serve());
//       ASSERT_NO_FATAL_FAILURE(create_design());
//     }
//   };
//
// A test of one route family serves just its table and opens its design
// without a request: serve(core_design_routes(parts_->app_state())), then
// open_session().
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/safety/route_table.h"
#include "server/state/server_state.h"
#include "server/tests/test_server.h"

namespace kolvo::server::testing {

class RouteFixture : public ::testing::Test {
 protected:
  // Stops the server and drops the parts before the derived fixture's own
  // members go, as the parts' readers may reach them until then. A fixture
  // with a TearDown of its own calls this one at its end.
  void TearDown() override;

  // parts_ from build_server_parts over the folder, the program's services
  // installed first: the component library at `library` (a path inside the
  // folder), the settings file and the pack choice beside it, every pack off.
  // A failure is a fatal test failure.
  void build_parts(const std::string& library = "/library.toml");
  // server_: the whole route table of parts_.
  void serve();
  // server_: only this table's routes, on 127.0.0.1 port 0, with that many
  // blocking threads (0: the pool's default).
  void serve(RouteTable table, std::size_t blocking_threads = 0);
  // POST /designs: id_ is the new design's id and session_ the registry's
  // current design.
  void create_design();
  // build_parts(library) with a registry whose events go nowhere and whose
  // machine and maker sections are empty, the whole table served and a
  // design created: the catalog design of the export tests.
  void serve_quiet_design(const std::string& library);
  // A fresh design opened in the registry and made its current one, with no
  // request: session_, and id_ its id.
  void open_session();

  // One request to server_; a transport failure is a test failure and an
  // empty answer.
  HttpAnswer call(std::string method, const std::string& path, std::optional<std::string> body = std::nullopt,
                  std::vector<std::string> headers = {"Content-Type: application/json"});

  TempFolder folder_;
  std::unique_ptr<ServerParts> parts_;
  std::unique_ptr<TestServer> server_;
  std::shared_ptr<DesignSession> session_;
  std::string id_;
};

// The answer has that status and an error body of that code and message.
void expect_error(const HttpAnswer& answer, long status, const std::string& code, const std::string& message);
// The same with a message that starts with `start`.
void expect_error_start(const HttpAnswer& answer, long status, const std::string& code, const std::string& start);
// The answer has that status and its body is exactly {"code", "message"} in
// that order, nothing more.
void expect_exact_error(const HttpAnswer& answer, long status, const std::string& code, const std::string& message);

}  // namespace kolvo::server::testing
