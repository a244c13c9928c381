#include "server/router/router.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "server/safety/safety.h"
#include "server/specs/documents.h"
#include "server/tests/test_server.h"

namespace kolvo::server {
namespace router_test {

using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;

PackChoice empty_choice(const std::string& folder) {
  return PackChoice{folder + "/packs.toml", std::make_shared<DisabledPacks>()};
}

// The whole table served as `kolvo --server` serves it, on real parts.
class ServedTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder();
    const ConfigPaths paths{folder_->path() + "/library.toml", folder_->path() + "/kolvo.toml"};
    Result<ServerParts> parts = build_server_parts(paths, empty_choice(folder_->path()), std::nullopt);
    ASSERT_TRUE(parts) << parts.error().message;
    routes_ = new std::vector<RouteInfo>(build_router(*parts).routes());
    server_ = testing::TestServer::whole_table(*parts).release();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete routes_;
    delete folder_;
  }

  static Result<HttpAnswer> call(std::string method, const std::string& path, std::vector<std::string> headers = {},
                                 std::optional<std::string> body = std::nullopt) {
    return http_call(HttpCall{.method = std::move(method), .url = server_->url(path), .headers = std::move(headers),
                              .body = std::move(body)});
  }

  // A concrete path of a pattern: every capture becomes "x".
  static std::string sample_path(const std::string& pattern) {
    std::string out;
    for (std::size_t at = 0; at < pattern.size();) {
      if (pattern[at] == '{') {
        out += "x";
        at = pattern.find('}', at) + 1;
      } else {
        out += pattern[at++];
      }
    }
    return out;
  }

  static inline testing::TempFolder* folder_ = nullptr;
  static inline std::vector<RouteInfo>* routes_ = nullptr;
  static inline testing::TestServer* server_ = nullptr;
};

// Every operation of the table, each with its own handler: an operation
// added to the table without being listed here fails the test below, so a
// handler left answering 501 cannot pass unseen.
const std::set<std::string> kBuilt = {"createDesign", "getCurrentDesign", "getDesign",    "closeDesign",
                                      "setCamSettings", "designEvents",   "globalEvents", "addDecal",
                                      "setDecal",       "removeDecal",    "listComponents", "removeComponent",
                                      "saveComponent",  "addComponent",
                                      // The CAM application's library.
                                      "listCamTools", "listCamMachines", "sendSpoilboardPins",
                                      // The job export.
                                      "exportJob",
                                      // The catalog, the settings sections, the design's stocks and the stock library.
                                      "listProducts", "listCategories", "listPacks", "setEnabledPacks",
                                      "describeProduct", "describeStock", "listEngravingFonts", "getMakerProfile",
                                      "setMakerProfile", "describeMakerProfile", "getSetup", "setSetup",
                                      "describeSetup", "getMachine", "setMachine", "describeMachine", "setStock",
                                      "addStock", "setDesignStock", "removeStock", "moveStock",
                                      "listLibraryStocks", "saveLibraryStock", "removeLibraryStock",
                                      // The read-only views of a design's job.
                                      "getSheet", "getPlacements", "getTabs", "checkSizing", "getParts",
                                      "getPieceOutline",
                                      // Previews and warnings.
                                      "renderItem", "designWarnings", "previewProduct", "fitProduct",
                                      // The cut-list item routes.
                                      "addItem", "setItem", "removeItem", "duplicateItem", "moveItem",
                                      // Packing by hand.
                                      "getLayout", "setLayoutMode", "placePiece", "unplacePiece", "autoFillLayout",
                                      // The design's files.
                                      "saveDesign", "loadDesign", "removeKeptAside", "getDesignFile", "export",
                                      // The job tree written into a folder.
                                      "exportToFolder"};

// Built body routes that answer a blank body or "{}" before any design
// lookup: they refuse it (400), or, saving a library stock, store it (200).
const std::map<std::string, long> kBodyAnswers = {
    {"setEnabledPacks", 400}, {"setMakerProfile", 400}, {"setSetup", 400},         {"setMachine", 400},
    {"setStock", 400},        {"moveStock", 400},       {"saveLibraryStock", 400},
    {"addItem", 400},         {"moveItem", 400},
    {"setLayoutMode", 400},   {"placePiece", 400},      {"unplacePiece", 400},
    {"saveDesign", 400},      {"loadDesign", 400},
    {"exportToFolder", 400},  {"createDesign", 201},  // no design is open, so nothing unsaved is at stake
    {"sendSpoilboardPins", 422},  // the pin row or the missing tool refuses "{}"
};

// Built body routes that refuse a blank body before the lookup but read "{}"
// as an empty record and so reach it.
std::string code_of(const HttpAnswer& answer) {
  const auto json = nlohmann::json::parse(answer.body, nullptr, false);
  return json.is_object() && json.contains("code") ? json["code"].get<std::string>() : "";
}

TEST_F(ServedTable, WrongMethodsAnswer405WithTheirAllowList) {
  struct Case {
    const char* method;
    const char* path;
    const char* allow;
  };
  const Case cases[] = {
      {"DELETE", "/packs", "GET,HEAD,PUT"},
      {"PATCH", "/maker-profile/schema", "GET,HEAD"},
      {"PATCH", "/designs/x", "GET,HEAD,DELETE"},
      {"GET", "/designs/x/items/y", "PATCH,DELETE"},
      {"GET", "/stock-library/n", "PUT,DELETE"},
      {"GET", "/designs/load", "POST"},
      {"DELETE", "/designs/current", "GET,HEAD"},
      {"GET", "/designs/x/export", "POST"},
      {"GET", "/designs/x/export/files", "POST"},
      {"GET", "/designs/x/export-job", "POST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    auto answer = call(c.method, c.path);
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->status, 405);
    EXPECT_EQ(answer->header("Allow"), std::optional<std::string>(c.allow));
    EXPECT_EQ(answer->body, "");
  }
}

TEST_F(ServedTable, EveryRouteReachesItsOwnHandler) {
  for (const RouteInfo& route : *routes_) {
    SCOPED_TRACE(route.method + " " + route.pattern);
    auto answer = call(route.method, sample_path(route.pattern), {}, std::nullopt);
    ASSERT_TRUE(answer) << answer.error().message;
    if (route.operation == "getHealth") {
      EXPECT_EQ(answer->status, 200);
      EXPECT_EQ(answer->body, "ok");
    } else if (route.operation == "getOpenApi" || route.operation == "getAsyncApi") {
      EXPECT_EQ(answer->status, 200);
      EXPECT_FALSE(nlohmann::json::parse(answer->body, nullptr, false).is_discarded());
    } else {
      EXPECT_TRUE(kBuilt.contains(route.operation)) << route.operation << " is not listed among the operations";
      EXPECT_NE(answer->status, 501);
      EXPECT_NE(code_of(*answer), "not_built");
    }
  }
  // The literal path wins over the design id.
  auto current = call("GET", "/designs/current");
  ASSERT_TRUE(current);
  // (createDesign above opened one): the open design, not "unknown design: current".
  EXPECT_EQ(current->status, 200);
  EXPECT_TRUE(nlohmann::json::parse(current->body).contains("revision"));
}

TEST_F(ServedTable, UnknownPathsAndHead) {
  for (const char* path : {"/nothing", "/designs", "/designs/x/items/y/z", "/designs/x/y"}) {
    SCOPED_TRACE(path);
    auto answer = call("GET", path);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, path == std::string("/designs") ? 405 : 404);
    EXPECT_EQ(answer->body, "");
  }
  auto get = call("GET", "/openapi.json");
  auto head = call("HEAD", "/openapi.json");
  ASSERT_TRUE(get && head);
  EXPECT_EQ(head->status, get->status);
  EXPECT_EQ(head->header("Content-Type"), get->header("Content-Type"));
  EXPECT_EQ(head->header("Content-Length"), std::to_string(get->body.size()));
  EXPECT_EQ(head->body, "");
}

TEST_F(ServedTable, CapturesArePercentDecodedOnce) {
  // A malformed escape or one that decodes to broken UTF-8 is refused by the route.
  for (const char* path : {"/designs/%zz", "/designs/%ff"}) {
    SCOPED_TRACE(path);
    auto answer = call("GET", path);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    EXPECT_EQ(code_of(*answer), "invalid_request");
  }
  auto answer = call("GET", "/designs/%2541");  // "%41" after one decoding: still a valid id text
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 404);
  EXPECT_EQ(nlohmann::json::parse(answer->body)["message"], "unknown design: %41");
}

TEST_F(ServedTable, BodyRoutesKeepTheCeilingAndTheMediaType) {
  const std::string at_limit(33554432, ' ');
  std::size_t body_routes = 0;
  for (const RouteInfo& route : *routes_) {
    if (route.body != BodyKind::record) continue;
    ++body_routes;
    SCOPED_TRACE(route.method + " " + route.pattern);
    const std::string path = sample_path(route.pattern);
    // A handler finds no design "x". A few judge the whole body first, and
    // refuse an empty one before the lookup.
    const bool body_first = route.operation == "addDecal" || route.operation == "saveComponent" ||
                            route.operation == "addComponent";
    const auto own = kBodyAnswers.find(route.operation);
    const long reached = own != kBodyAnswers.end() ? own->second : body_first ? 400 : 404;
    // A blank body passes the media type check; where the document requires
    // a body it is refused as missing before the handler, else it reaches it.
    auto blank = call(route.method, path, {}, std::string());
    ASSERT_TRUE(blank);
    if (route.operation == "exportJob" || route.operation == "createDesign") {
      EXPECT_EQ(blank->status, reached);
    } else {
      EXPECT_EQ(blank->status, 400);
      EXPECT_EQ(nlohmann::json::parse(blank->body)["message"],
                "the request body is missing: the body must be a JSON object");
    }
    auto plain = call(route.method, path, {"Content-Type: text/plain"}, std::string("{}"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 415);
    EXPECT_EQ(code_of(*plain), "unsupported_media_type");
    auto json = call(route.method, path, {"Content-Type: application/json; charset=utf-8"}, std::string("{}"));
    ASSERT_TRUE(json);
    EXPECT_EQ(json->status, reached);
    auto too_long = call(route.method, path, {"Content-Type: application/json"}, at_limit + " ");
    ASSERT_TRUE(too_long);
    EXPECT_EQ(too_long->status, 413);
    EXPECT_EQ(code_of(*too_long), "payload_too_large");
  }
  EXPECT_EQ(body_routes, 26u);
  // Exactly the ceiling passes (a blank body, so it is judged as one: missing).
  auto at = call("POST", "/designs/x/items", {"Content-Type: application/json"}, at_limit);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->status, 400);
  EXPECT_EQ(nlohmann::json::parse(at->body)["message"], "the request body is missing: the body must be a JSON object");
}

TEST_F(ServedTable, ForeignOriginsAndHostsAreRefusedEverywhere) {
  const std::string own = "Origin: http://127.0.0.1:" + std::to_string(server_->port());
  for (const RouteInfo& route : *routes_) {
    SCOPED_TRACE(route.method + " " + route.pattern);
    const std::string path = sample_path(route.pattern);
    std::vector<std::string> upgrade;
    if (route.operation == "designEvents" || route.operation == "globalEvents") {
      upgrade = {"Connection: Upgrade", "Upgrade: websocket", "Sec-WebSocket-Version: 13",
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="};
    }
    auto with = [&](std::string header) {
      std::vector<std::string> headers = upgrade;
      headers.push_back(std::move(header));
      return call(route.method, path, headers);
    };
    auto foreign = with("Origin: http://evil.example");
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403);
    EXPECT_EQ(code_of(*foreign), "forbidden");
    EXPECT_FALSE(foreign->header("Access-Control-Allow-Origin"));
    auto rebound = with("Host: evil.example:" + std::to_string(server_->port()));
    ASSERT_TRUE(rebound);
    EXPECT_EQ(rebound->status, 403);
    // The own origin passes the layer (a stream's upgrade, its key dropped so
    // that curl is not switched to a WebSocket, is then the route's 400).
    if (!upgrade.empty()) upgrade.pop_back();
    auto mine = with(own);
    ASSERT_TRUE(mine);
    EXPECT_NE(mine->status, 403);
  }
}

// The listed table and the OpenAPI document agree both ways; the server's
// own three routes and the two streams are the only routes it leaves out.
TEST_F(ServedTable, TableAndOpenApiDocumentAgree) {
  auto served = call("GET", "/openapi.json");
  ASSERT_TRUE(served);
  const auto doc = nlohmann::json::parse(served->body);
  // Captures are positional: compare with every capture written "{}".
  auto shape = [](const std::string& pattern) {
    std::string out;
    for (std::size_t at = 0; at < pattern.size();) {
      if (pattern[at] == '{') {
        out += "{}";
        at = pattern.find('}', at) + 1;
      } else {
        out += pattern[at++];
      }
    }
    return out;
  };
  std::set<std::string> from_document;
  for (const auto& [path, item] : doc["paths"].items()) {
    for (const auto& [method, operation] : item.items()) {
      if (method == "parameters") continue;
      std::string upper = method;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      from_document.insert(upper + " " + shape(path) + " " + operation["operationId"].get<std::string>() + " " +
                           (operation.contains("requestBody") ? "record" : "none"));
    }
  }
  std::set<std::string> from_table;
  std::set<std::string> left_out;
  for (const RouteInfo& route : *routes_) {
    const std::string row = route.method + " " + shape(route.pattern) + " " + route.operation + " " +
                            (route.body == BodyKind::record ? "record" : "none");
    if (from_document.contains(row)) {
      from_table.insert(row);
    } else {
      left_out.insert(route.operation);
    }
  }
  EXPECT_EQ(from_table, from_document);
  EXPECT_EQ(left_out, (std::set<std::string>{"getHealth", "getOpenApi", "getAsyncApi", "designEvents", "globalEvents"}));
  EXPECT_EQ(routes_->size(), 66u + 5u);

  // The stream routes are the AsyncAPI channels.
  const auto async = nlohmann::json::parse(asyncapi_document());
  std::set<std::string> channels;
  for (const auto& [name, channel] : async["channels"].items()) channels.insert(shape(name));
  std::set<std::string> streams;
  for (const RouteInfo& route : *routes_) {
    if (route.operation == "designEvents" || route.operation == "globalEvents") streams.insert(shape(route.pattern));
  }
  EXPECT_EQ(streams, channels);
}

}  // namespace
}  // namespace kolvo::server
