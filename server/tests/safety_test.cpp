/*
 * Checks the guard that judges a request by its Host, Origin and Content-Type headers before the
 * server's routes see it. Tables of hand-built requests go straight to safety_refusal, where an
 * empty result means the request passes and a held one is the 403 or 415 to send. A small route
 * table takes the place of a full API, because whether a body needs a JSON media type depends on
 * the route. The last two tests put the guard in front of a token check and then a listening
 * server, to pin which layer answers first.
 */
#include "server/safety/safety.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "server/tests/test_server.h"
#include "service/serve/serve.h"

namespace kolvo::server {
namespace safety_test {

using service::Request;
using service::Response;
using service::SocketAddress;

// The paths overlap on purpose: /designs/current and /designs/load also fit /designs/{id}, so a
// lookup has to choose between a literal and a capture. The body kinds matter as much, since the
// media type rule applies to routes marked record and not to those marked none. The table is
// shared because safety_layer and safety_check take the pointer, while direct calls to
// safety_refusal take the table behind it.
std::shared_ptr<const RouteIndex> sample_routes() {
  return std::make_shared<const RouteIndex>(std::vector<RouteInfo>{
      {"GET", "/designs/current", "getCurrentDesign", BodyKind::none},
      {"GET", "/designs/{id}", "getDesign", BodyKind::none},
      {"DELETE", "/designs/{id}", "closeDesign", BodyKind::none},
      {"POST", "/designs/load", "loadDesign", BodyKind::record},
      {"POST", "/designs/{id}/items", "addItem", BodyKind::record},
      {"POST", "/designs/{id}/export", "export", BodyKind::none},
      {"PUT", "/packs", "setEnabledPacks", BodyKind::record},
      {"GET", "/packs", "listPacks", BodyKind::none},
  });
}

// The default peer is loopback, so a test that leaves it out is judged as a caller on this
// computer. Cases about another machine must pass their own peer, because the Host and Origin
// rules differ between the two.
Request request(std::string method, std::string path, std::vector<service::Header> headers, std::string body = "",
                std::optional<SocketAddress> peer = SocketAddress::v4({127, 0, 0, 1}, 40000)) {
  Request r;
  r.method = std::move(method);
  r.path = std::move(path);
  r.headers = std::move(headers);
  r.body = std::move(body);
  r.peer = peer;
  return r;
}

// A body that is not JSON, or has no "code", makes nlohmann throw, which fails the calling test.
// Each use therefore also checks the shape of the error body.
std::string code_of(const Response& response) {
  return nlohmann::json::parse(response.body).at("code").get<std::string>();
}

TEST(RouteIndex, FindsTheRouteTheRouterWouldAnswer) {
  const auto routes = sample_routes();
  struct Case {
    const char* method;
    const char* path;
    const char* operation;  // nullptr: none
  };
  // HEAD is looked up as GET. A capture needs at least one character, so "/designs//items" finds
  // nothing, and neither does a path without its leading slash.
  const Case cases[] = {
      {"GET", "/designs/current", "getCurrentDesign"},
      {"HEAD", "/designs/current", "getCurrentDesign"},
      {"DELETE", "/designs/current", nullptr},  // the literal path wins, and has no DELETE
      {"DELETE", "/designs/abc", "closeDesign"},
      {"POST", "/designs/load", "loadDesign"},
      {"GET", "/designs/load", nullptr},  // 405: the path is chosen before the method
      {"POST", "/designs/x/items", "addItem"},
      {"POST", "/designs//items", nullptr},
      {"PUT", "/packs", "setEnabledPacks"},
      {"GET", "/nothing", nullptr},
      {"GET", "", nullptr},
      {"GET", "designs/x", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    const RouteInfo* found = routes->find(c.method, c.path);
    if (!c.operation) {
      EXPECT_EQ(found, nullptr);
    } else {
      // ASSERT rather than EXPECT, because the next line reads through the pointer.
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->operation, c.operation);
    }
  }
}

TEST(SafetyLayer, OriginAndHostRules) {
  const auto routes = sample_routes();
  const auto remote = SocketAddress::v4({10, 0, 0, 7}, 40000);
  struct Case {
    std::vector<service::Header> headers;
    std::optional<SocketAddress> peer;
    bool passes;
  };
  const Case cases[] = {
      {{{"Host", "127.0.0.1:8788"}}, SocketAddress::v4({127, 0, 0, 1}, 1), true},
      {{{"Host", "localhost:8788"}, {"Origin", "http://localhost:8788"}}, SocketAddress::v4({127, 0, 0, 1}, 1), true},
      {{{"Host", "LOCALHOST:8788"}, {"Origin", "http://127.0.0.1:8788"}}, SocketAddress::v4({127, 0, 0, 1}, 1), true},
      {{{"Host", "[::1]:8788"}, {"Origin", "http://[::1]:8788"}}, SocketAddress::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1), true},
      {{{"Host", "127.0.0.5:8788"}}, SocketAddress::v4({127, 0, 0, 5}, 1), true},
      // Another port of this computer is another origin.
      {{{"Host", "127.0.0.1:8788"}, {"Origin", "http://127.0.0.1:3000"}}, SocketAddress::v4({127, 0, 0, 1}, 1), false},
      {{{"Host", "127.0.0.1:8788"}, {"Origin", "http://localhost"}}, SocketAddress::v4({127, 0, 0, 1}, 1), false},
      {{{"Host", "127.0.0.1:8788"}, {"Origin", "https://127.0.0.1:8788"}}, SocketAddress::v4({127, 0, 0, 1}, 1), false},
      {{{"Host", "127.0.0.1:8788"}, {"Origin", "http://evil.example:8788"}}, SocketAddress::v4({127, 0, 0, 1}, 1), false},
      {{{"Host", "127.0.0.1:8788"}, {"Origin", "null"}}, SocketAddress::v4({127, 0, 0, 1}, 1), false},
      {{{"Host", "127.0.0.1:8788"}, {"Origin", "http://127.0.0.1:8788/x"}}, SocketAddress::v4({127, 0, 0, 1}, 1), false},
      {{{"Host", "127.0.0.1:8788"}, {"Origin", "http://127.0.0.1:8788"}, {"origin", "http://evil.example"}},
       SocketAddress::v4({127, 0, 0, 1}, 1), false},
      // A page that rebound its own name to the loopback address.
      {{{"Host", "evil.example:8788"}}, SocketAddress::v4({127, 0, 0, 1}, 1), false},
      {{{"Host", "127.0.0.1.evil.example:8788"}}, SocketAddress::v4({127, 0, 0, 1}, 1), false},
      {{{"Host", "127.0.0.1:99999"}}, SocketAddress::v4({127, 0, 0, 1}, 1), false},
      {{}, SocketAddress::v4({127, 0, 0, 1}, 1), false},
      {{{"Host", "127.0.0.1:8788"}, {"Host", "evil.example"}}, SocketAddress::v4({127, 0, 0, 1}, 1), false},
      // Another machine names this machine's address; its token is checked later.
      {{{"Host", "192.168.1.4:8788"}}, remote, true},
      {{{"Host", "192.168.1.4:8788"}, {"Origin", "http://192.168.1.4:8788"}}, remote, false},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& h : c.headers) trace += h.name + ": " + h.value + "; ";
    SCOPED_TRACE(trace);
    const std::optional<Response> refused = safety_refusal(request("GET", "/packs", c.headers, "", c.peer), *routes);
    EXPECT_EQ(!refused, c.passes);
    if (refused) {
      EXPECT_EQ(refused->status, 403);
      EXPECT_EQ(code_of(*refused), "forbidden");
      EXPECT_EQ(*refused->header("Content-Type"), "application/json");
    }
  }
}

// A web page may send text/plain or form data to another origin without asking first, while
// application/json makes the browser send a preflight request. Requiring the JSON type on routes
// that read a record keeps such simple requests from reaching their handlers.
TEST(SafetyLayer, RecordBodiesNeedTheJsonMediaType) {
  const auto routes = sample_routes();
  struct Case {
    const char* method;
    const char* path;
    const char* content_type;  // nullptr: none sent
    const char* body;
    std::uint16_t status;  // 0: passes
  };
  // The rule applies when three things hold: the method and path find a route, that route reads a
  // record, and the body has something besides white space. DELETE /packs has a known path but no
  // such method, so it passes here and the router is left to answer it.
  const Case cases[] = {
      {"PUT", "/packs", "application/json", R"({"enabled":[]})", 0},
      {"PUT", "/packs", "Application/JSON; charset=utf-8", R"({"enabled":[]})", 0},
      {"PUT", "/packs", "text/plain", R"({"enabled":[]})", 415},
      {"PUT", "/packs", nullptr, R"({"enabled":[]})", 415},
      {"PUT", "/packs", "application/jsonx", "{}", 415},
      {"PUT", "/packs", "application/x-www-form-urlencoded", "a=b", 415},
      // Blank bodies keep the handler's own meaning.
      {"PUT", "/packs", "text/plain", "", 0},
      {"PUT", "/packs", nullptr, " \r\n\t", 0},
      // Routes that read no record, and paths with no route, are not judged.
      {"POST", "/designs/x/export", "text/plain", "anything", 0},
      {"DELETE", "/packs", "text/plain", "anything", 0},
      {"POST", "/nowhere", "text/plain", "anything", 0},
      {"POST", "/designs/load", "text/plain", R"({"path":"/tmp/a"})", 415},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + (c.content_type ? c.content_type : "(none)"));
    std::vector<service::Header> headers{{"Host", "127.0.0.1:8788"}};
    if (c.content_type) headers.push_back({"Content-Type", c.content_type});
    const std::optional<Response> refused = safety_refusal(request(c.method, c.path, headers, c.body), *routes);
    if (c.status == 0) {
      // The streamed text is evaluated only when the expectation fails, and then refused does hold
      // a response.
      EXPECT_FALSE(refused) << refused->body;
    } else {
      ASSERT_TRUE(refused);
      EXPECT_EQ(refused->status, c.status);
      EXPECT_EQ(code_of(*refused), "unsupported_media_type");
    }
  }
}

// A second Content-Type leaves the body's type to whichever copy a reader
// takes, whichever order they come in.
TEST(SafetyLayer, TwoMediaTypesAreRefused) {
  const auto routes = sample_routes();
  // The third pair repeats the same type, so it is the number of headers that is refused and not a
  // disagreement between them. The two names differ in case, so both spellings have to be counted
  // as one header.
  for (const auto& [first, second] : {std::pair{"application/json", "text/plain"},
                                      std::pair{"text/plain", "application/json"},
                                      std::pair{"application/json", "application/json"}}) {
    SCOPED_TRACE(std::string(first) + ", " + second);
    const std::optional<Response> refused = safety_refusal(
        request("PUT", "/packs", {{"Host", "127.0.0.1:8788"}, {"Content-Type", first}, {"content-type", second}},
                R"({"enabled":[]})"),
        *routes);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 415);
    EXPECT_EQ(code_of(*refused), "unsupported_media_type");
  }
}

TEST(SafetyLayer, RefusesAForeignOriginBeforeTheTokenCheck) {
  service::Router inner;
  inner.get("/packs", [](Request&) { return Response::with_body(200, "text/plain", "listed"); });
  // The guard wraps the token layer, so it runs first. The three remote requests below separate
  // the layers: a foreign Origin without a token gives 403 and not 401, no Origin and no token
  // gives 401, and the right token reaches the handler.
  service::Router router = safety_layer(service::require_token(std::move(inner), std::string("secret")), sample_routes());
  const auto remote = SocketAddress::v4({10, 0, 0, 7}, 40000);
  EXPECT_EQ(router.handle(request("GET", "/packs", {{"Host", "10.0.0.1:8788"}, {"Origin", "http://evil.example"}}, "",
                                  remote))
                .status,
            403);
  EXPECT_EQ(router.handle(request("GET", "/packs", {{"Host", "10.0.0.1:8788"}}, "", remote)).status, 401);
  const Response passed = router.handle(
      request("GET", "/packs", {{"Host", "10.0.0.1:8788"}, {"Authorization", "Bearer secret"}}, "", remote));
  EXPECT_EQ(passed.status, 200);
  EXPECT_EQ(passed.body, "listed");
  // Without this header a browser does not let a page of another origin read the answer.
  EXPECT_EQ(passed.header("Access-Control-Allow-Origin"), nullptr);
  // The 404 of an unknown path is behind the layer too.
  EXPECT_EQ(router.handle(request("GET", "/nowhere", {{"Host", "evil.example"}})).status, 403);
}

// Over a real socket: the layer sits outside the server's own token layer.
TEST(SafetyLayer, GuardsTheServedRouter) {
  service::Router router;
  router.route("PUT", "/packs", [](Request& r) { return Response::with_body(200, "text/plain", "got " + r.body); });
  ServeConfig config;
  // Port 0 lets the system choose a free port, so the test does not collide with a running server.
  // The real port is then read from the test server.
  config.port = 0;
  config.host = "127.0.0.1";
  // The guard is passed through the configuration instead of being wrapped round the router,
  // because the server adds its token layer itself and the guard has to sit outside that.
  config.outermost = safety_check(sample_routes());
  testing::TestServer server(std::move(router), std::move(config));
  const std::string url = server.url("/packs");
  using testing::http_call;

  auto answered = http_call({.method = "PUT", .url = url, .headers = {"Content-Type: application/json"}, .body = "{}"});
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 200);
  EXPECT_EQ(answered->body, "got {}");

  answered = http_call({.method = "PUT", .url = url, .headers = {"Content-Type: text/plain"}, .body = "{}"});
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 415);

  answered = http_call({.method = "PUT", .url = url, .headers = {"Origin: http://evil.example"}, .body = "{}"});
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 403);
  EXPECT_FALSE(answered->header("Access-Control-Allow-Origin"));

  answered = http_call({.method = "GET", .url = url, .headers = {"Host: evil.example"}});
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 403);

  // The Origin has to carry the port the system chose, or the guard would answer 403. This router
  // has PUT alone on /packs, so 405 shows that the request passed the guard and got as far as the
  // router.
  answered = http_call({.method = "GET", .url = url,
                        .headers = {"Origin: http://127.0.0.1:" + std::to_string(server.port())}});
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 405);
}

}  // namespace
}  // namespace kolvo::server
