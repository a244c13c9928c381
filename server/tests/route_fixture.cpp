/*
 * Brings up a server over a temporary folder, sends it HTTP requests and checks the error bodies
 * it answers with. The parts come first and stay in parts_, which serving the whole table and
 * opening a design both read, so a test can alter them in between. Either way of getting a design
 * leaves the session in session_ and its id in id_, while call() needs server_ to be set.
 */
#include "server/tests/route_fixture.h"

#include <nlohmann/json.hpp>

#include "server/designs/sessions/sessions.h"
#include "server/events/tests/silent_events.h"

namespace kolvo::server::testing {

using json = nlohmann::ordered_json;

void RouteFixture::build_parts(const std::string& library) {
  install_program_services();
  const ConfigPaths paths{folder_.path() + library, folder_.path() + "/kolvo.toml"};
  Result<ServerParts> parts = build_server_parts(
      paths, PackChoice{folder_.path() + "/packs.toml", std::make_shared<DisabledPacks>()}, std::nullopt);
  // A fatal assertion returns from this function only, so a caller has to check for it or it goes
  // on with parts_ still null.
  ASSERT_TRUE(parts) << parts.error().message;
  parts_ = std::make_unique<ServerParts>(std::move(*parts));
}

void RouteFixture::serve() {
  ASSERT_NE(parts_, nullptr);
  server_ = TestServer::whole_table(*parts_);
  ASSERT_NE(server_->port(), 0);
}

void RouteFixture::serve(RouteTable table, std::size_t blocking_threads) {
  ServeConfig config;
  // Port 0 lets the system pick a free port; by the check below, port() must give the real number.
  config.port = 0;
  config.host = "127.0.0.1";
  config.blocking_threads = blocking_threads;
  server_ = std::make_unique<TestServer>(std::move(table).into_router(), std::move(config));
  ASSERT_NE(server_->port(), 0);
}

void RouteFixture::open_session() {
  ASSERT_NE(parts_, nullptr);
  Result<std::shared_ptr<DesignSession>, ApiError> fresh = open_design_session(*parts_->registry, {});
  ASSERT_TRUE(fresh) << fresh.error().message;
  session_ = *fresh;
  id_ = session_->id;
  replace_current_design(*parts_->registry, session_);
}

void RouteFixture::create_design() {
  // A fixture's design is its own scratch: what the last test left unsaved goes.
  const HttpAnswer created = call("POST", "/designs", R"({"discard_unsaved": true})");
  ASSERT_EQ(created.status, 201) << created.body;
  // Parsing without exceptions turns bad JSON into a discarded value, which fails the object check
  // and prints the body.
  const json body = json::parse(created.body, nullptr, false);
  ASSERT_TRUE(body.is_object() && body.contains("id") && body["id"].is_string()) << created.body;
  id_ = body["id"].get<std::string>();
  // Read from the registry, not looked up by id_, so the two match only while no other design
  // becomes current in between.
  session_ = parts_->registry->current();
  ASSERT_NE(session_, nullptr);
}

void RouteFixture::serve_quiet_design(const std::string& library) {
  ASSERT_NO_FATAL_FAILURE(build_parts(library));
  SectionReaders readers;
  readers.machine = [] { return Result<mark_base::Settings>(mark_base::Settings()); };
  readers.maker = [] { return Result<mark_base::Settings>(mark_base::Settings()); };
  // Swapped in before serve(), which takes the registry from parts_.
  parts_->registry = std::make_shared<DesignRegistry>(std::make_shared<SilentEvents>(), readers);
  ASSERT_NO_FATAL_FAILURE(serve());
  ASSERT_NO_FATAL_FAILURE(create_design());
}

void RouteFixture::TearDown() {
  // The server goes first, while the session and parts its handlers may use still exist. Resetting
  // a null pointer does nothing, so a half-finished set-up also ends cleanly here.
  server_.reset();
  session_.reset();
  parts_.reset();
}

HttpAnswer RouteFixture::call(std::string method, const std::string& path, std::optional<std::string> body,
                              std::vector<std::string> headers) {
  Result<HttpAnswer> answer = http_call(HttpCall{
      .method = std::move(method), .url = server_->url(path), .headers = std::move(headers), .body = std::move(body)});
  // Not an ASSERT, which cannot be used in a function that returns a value.
  EXPECT_TRUE(answer) << (answer ? "" : answer.error().message);
  return answer ? std::move(*answer) : HttpAnswer{};
}

void expect_error(const HttpAnswer& answer, long status, const std::string& code, const std::string& message) {
  EXPECT_EQ(answer.status, status) << answer.body;
  const json body = json::parse(answer.body, nullptr, false);
  ASSERT_TRUE(body.is_object()) << answer.body;
  EXPECT_EQ(body["code"], code);
  EXPECT_EQ(body["message"], message);
}

void expect_error_start(const HttpAnswer& answer, long status, const std::string& code, const std::string& start) {
  EXPECT_EQ(answer.status, status) << answer.body;
  const json body = json::parse(answer.body, nullptr, false);
  ASSERT_TRUE(body.is_object()) << answer.body;
  EXPECT_EQ(body["code"], code);
  ASSERT_TRUE(body["message"].is_string()) << answer.body;
  // Searching back from position 0 can match only there: "unknown design: x" gives 0 for "unknown"
  // and npos for "design".
  EXPECT_EQ(body["message"].get<std::string>().rfind(start, 0), 0u) << answer.body;
}

void expect_exact_error(const HttpAnswer& answer, long status, const std::string& code, const std::string& message) {
  EXPECT_EQ(answer.status, status) << answer.body;
  // Compared as text: the ordered type keeps code before message, as in
  // {"code":"a","message":"b"}, so another order, an added field or a space fails.
  EXPECT_EQ(answer.body, json({{"code", code}, {"message", message}}).dump());
}

}  // namespace kolvo::server::testing
