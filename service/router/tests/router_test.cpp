#include "service/router/router.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolvo::service {
namespace router_test {

// A handler that answers which route ran and what it captured.
Handler named(std::string name) {
  return [name](Request& request) {
    std::string body = name;
    for (const auto& [key, value] : request.captures) body += " " + key + "=" + value;
    return Response::with_body(200, "text/plain", body);
  };
}

Request request(std::string method, std::string path) {
  Request r;
  r.method = std::move(method);
  r.path = std::move(path);
  return r;
}

Router sample() {
  Router router;
  router.get("/health", named("health"))
      .get("/packs", named("listPacks"))
      .route("PUT", "/packs", named("setEnabledPacks"))
      .get("/designs/{id}", named("getDesign"))
      .route("DELETE", "/designs/{id}", named("closeDesign"))
      .get("/designs/current", named("current"))
      .get("/designs/{id}/items/{item}", named("getItem"))
      .get("/designs/current/only-literal", named("deep"))
      .get("/", named("root"));
  return router;
}

TEST(Router, Matching) {
  const Router router = sample();
  ASSERT_TRUE(router.status());
  struct Case {
    const char* method;
    const char* path;
    std::uint16_t status;
    const char* body;
  };
  const Case cases[] = {
      {"GET", "/health", 200, "health"},
      {"HEAD", "/health", 200, "health"},
      {"PUT", "/packs", 200, "setEnabledPacks"},
      {"GET", "/designs/d-1", 200, "getDesign id=d-1"},
      {"GET", "/designs/current", 200, "current"},  // the literal wins
      {"DELETE", "/designs/current", 405, ""},  // the literal's path, which has no DELETE
      {"GET", "/designs/current/items/i%201", 200, "getItem id=current item=i%201"},  // backtracks into the capture
      {"GET", "/designs/current/only-literal", 200, "deep"},
      {"GET", "/", 200, "root"},
      {"GET", "/designs/", 404, ""},  // a capture takes no empty segment
      {"GET", "/health/", 404, ""},
      {"GET", "/designs//items/x", 404, ""},
      {"GET", "/nowhere", 404, ""},
      {"GET", "health", 404, ""},
      {"GET", "", 404, ""},
      {"GET", "/HEALTH", 404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    Response answer = router.handle(request(c.method, c.path));
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.body, c.body);
    if (c.status == 404) {
      EXPECT_TRUE(answer.headers.empty());
    }
  }
}

TEST(Router, WrongMethodIs405WithAllow) {
  const Router router = sample();
  struct Case {
    const char* method;
    const char* path;
    const char* allow;
  };
  const Case cases[] = {
      {"DELETE", "/packs", "GET,HEAD,PUT"},
      {"POST", "/health", "GET,HEAD"},
      {"PATCH", "/designs/d-1", "GET,HEAD,DELETE"},
      {"get", "/health", "GET,HEAD"},  // methods are case-sensitive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    Response answer = router.handle(request(c.method, c.path));
    EXPECT_EQ(answer.status, 405);
    EXPECT_EQ(answer.body, "");
    ASSERT_EQ(answer.headers.size(), 1u);
    ASSERT_NE(answer.header("allow"), nullptr);
    EXPECT_EQ(*answer.header("Allow"), c.allow);
  }
  EXPECT_EQ(router.allowed_methods("/packs"), (std::vector<std::string>{"GET", "HEAD", "PUT"}));
  EXPECT_TRUE(router.allowed_methods("/nowhere").empty());
}

TEST(Router, FaultsOfTheTable) {
  struct Case {
    const char* method;
    const char* pattern;
    const char* fault;
  };
  const Case cases[] = {
      {"GET", "/health", "two handlers for GET /health"},
      {"GET", "health", "malformed path pattern health"},
      {"GET", "/a//b", "malformed path pattern /a//b"},
      {"GET", "/a/", "malformed path pattern /a/"},
      {"GET", "/a/{}", "malformed path pattern /a/{}"},
      {"GET", "/a/{x", "malformed path pattern /a/{x"},
      {"GET", "/a/x{y}", "malformed path pattern /a/x{y}"},
      {"GET", "/a/{x-y}", "malformed path pattern /a/{x-y}"},
      {"GET", "/designs/{design}/x", "the captures {id} and {design} conflict at /designs/{design}/x"},
      {"get", "/x", "the method \"get\" of /x is not an HTTP method"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Router router;
    router.get("/health", named("health")).get("/designs/{id}", named("d"));
    router.route(c.method, c.pattern, named("again"));
    Status status = router.status();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, c.fault);
  }
  Router a, b;
  a.fallback(named("a"));
  b.fallback(named("b"));
  a.merge(std::move(b));
  EXPECT_FALSE(a.status());
  Router c, d;
  c.get("/x", named("c"));
  d.get("/x", named("d"));
  c.merge(std::move(d));
  ASSERT_FALSE(c.status());
  EXPECT_EQ(c.status().error().message, "two handlers for GET /x");
}

// A layer that notes its name in a header on the way out.
Layer marking(std::string name, std::vector<std::string>* order) {
  return [name, order](Request& r, const Next& next) {
    order->push_back(name);
    Response answer = next(r);
    answer.headers.push_back(Header{"X-Layer", name});
    return answer;
  };
}

TEST(Router, LayersWrapRoutesFallbackAndMergedGroups) {
  std::vector<std::string> order;
  Router group;
  group.get("/products/{product}", named("describeProduct")).layer(marking("group", &order));
  Router router;
  router.get("/health", named("health"));
  router.merge(std::move(group));
  router.layer(marking("inner", &order)).layer(marking("outer", &order));
  ASSERT_TRUE(router.status());

  Response merged = router.handle(request("GET", "/products/plate"));
  EXPECT_EQ(merged.body, "describeProduct product=plate");
  EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner", "group"}));
  order.clear();
  Response missing = router.handle(request("GET", "/nope"));
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner"}));
  order.clear();
  Response wrong = router.handle(request("POST", "/health"));
  EXPECT_EQ(wrong.status, 405);
  EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner"}));

  // A layer may answer without running the route.
  Router guarded;
  int ran = 0;
  guarded.get("/x", [&](Request&) {
    ++ran;
    return Response::empty(204);
  });
  guarded.layer([](Request&, const Next&) { return Response::empty(401); });
  EXPECT_EQ(guarded.handle(request("GET", "/x")).status, 401);
  EXPECT_EQ(guarded.handle(request("GET", "/unknown")).status, 401);
  EXPECT_EQ(ran, 0);
}

TEST(Router, FallbackAnswersUnknownPaths) {
  Router router;
  router.get("/x", named("x")).fallback(named("fallback"));
  EXPECT_EQ(router.handle(request("GET", "/y")).body, "fallback");
  EXPECT_EQ(router.handle(request("POST", "/x")).status, 405) << "a known path still answers 405";
}

TEST(Http, HeadersPercentDecodingAndAddresses) {
  Request r;
  r.headers = {{"authorization", "first"}, {"Authorization", "second"}};
  ASSERT_NE(r.header("AUTHORIZATION"), nullptr);
  EXPECT_EQ(*r.header("Authorization"), "first");
  EXPECT_EQ(r.header("Host"), nullptr);

  EXPECT_EQ(percent_decode("a%20b%2Fc%e2%80%94"), std::optional<std::string>("a b/c\xe2\x80\x94"));
  EXPECT_EQ(percent_decode("plain"), std::optional<std::string>("plain"));
  for (const char* bad : {"%", "%2", "%zz", "a%g0"}) EXPECT_EQ(percent_decode(bad), std::nullopt) << bad;

  EXPECT_EQ(SocketAddress::v4({127, 5, 5, 5}, 80).address_text(), "127.5.5.5");
  std::array<std::uint8_t, 16> loop{};
  loop[15] = 1;
  EXPECT_EQ(SocketAddress::v6(loop, 80).address_text(), "::1");
}

}  // namespace
}  // namespace kolvo::service
