/*
 * Checks the two API documents against a hand-kept route table, against a live router and against
 * external validators. The table feeds two tests: one looks each row up in the OpenAPI document
 * and then compares both sets of operation names, the other registers the same rows with a router
 * and sends it requests. The outline tests pin counts, names and order in the parsed documents.
 * The validator tests write the documents and encoded event frames to a temporary folder and run a
 * node checker there. A new route therefore needs a table row, a documented operation and new
 * counts in the outline test.
 */
#include "server/specs/documents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/events/frames/frames.h"
#include "service/router/router.h"
#include "tests/support/run_command.h"
#include "tests/support/source_dir.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace documents_test {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// One row of the table. The operation name serves twice: it must equal the document's operationId,
// and in the dispatch test it is the text the route's handler answers with, which shows which row
// was matched.
struct Route {
  const char* method;
  const char* path;  // as the router registers it
  const char* operation;
};

// Every HTTP route but /health and the two documents, with its operation.
const Route kRoutes[] = {
      {"GET", "/products", "listProducts"},
      {"GET", "/categories", "listCategories"},
      {"GET", "/packs", "listPacks"},
      {"PUT", "/packs", "setEnabledPacks"},
      {"GET", "/products/{product}", "describeProduct"},
      {"GET", "/stock", "describeStock"},
      {"GET", "/engraving-fonts", "listEngravingFonts"},
      {"GET", "/maker-profile", "getMakerProfile"},
      {"PATCH", "/maker-profile", "setMakerProfile"},
      {"GET", "/maker-profile/schema", "describeMakerProfile"},
      {"GET", "/setup", "getSetup"},
      {"PATCH", "/setup", "setSetup"},
      {"GET", "/setup/schema", "describeSetup"},
      {"GET", "/machine", "getMachine"},
      {"PATCH", "/machine", "setMachine"},
      {"GET", "/machine/schema", "describeMachine"},
      {"POST", "/designs", "createDesign"},
      {"GET", "/designs/current", "getCurrentDesign"},
      {"GET", "/designs/{id}", "getDesign"},
      {"DELETE", "/designs/{id}", "closeDesign"},
      {"PATCH", "/designs/{id}/stock", "setStock"},
      {"POST", "/designs/{id}/items", "addItem"},
      {"PATCH", "/designs/{id}/items/{item}", "setItem"},
      {"DELETE", "/designs/{id}/items/{item}", "removeItem"},
      {"POST", "/designs/{id}/items/{item}/duplicate", "duplicateItem"},
      {"POST", "/designs/{id}/items/{item}/move", "moveItem"},
      {"GET", "/designs/{id}/parts", "getParts"},
      {"GET", "/designs/{id}/sizing", "checkSizing"},
      {"GET", "/designs/{id}/sheet", "getSheet"},
      {"GET", "/designs/{id}/tabs", "getTabs"},
      {"GET", "/designs/{id}/placements", "getPlacements"},
      {"GET", "/designs/{id}/warnings", "designWarnings"},
      {"POST", "/designs/{id}/export", "export"},
      {"GET", "/cam/machines", "listCamMachines"},
      {"GET", "/cam/tools", "listCamTools"},
      {"PATCH", "/designs/{id}/cam", "setCamSettings"},
      {"GET", "/components", "listComponents"},
      {"DELETE", "/components/{name}", "removeComponent"},
      {"POST", "/designs/{id}/save-component", "saveComponent"},
      {"POST", "/designs/{id}/components", "addComponent"},
      {"POST", "/designs/{id}/items/{item}/decals", "addDecal"},
      {"PATCH", "/designs/{id}/items/{item}/decals/{decal}", "setDecal"},
      {"DELETE", "/designs/{id}/items/{item}/decals/{decal}", "removeDecal"},
      {"GET", "/designs/{id}/diagnostics/file", "getDesignFile"},
      {"POST", "/designs/{id}/export-job", "exportJob"},
      {"POST", "/cam/spoilboard-pins", "sendSpoilboardPins"},
      {"POST", "/designs/load", "loadDesign"},
      {"POST", "/designs/{id}/save", "saveDesign"},
      {"DELETE", "/designs/{id}/kept-aside/{index}", "removeKeptAside"},
      {"POST", "/designs/{id}/export/files", "exportToFolder"},
      {"GET", "/designs/{id}/layout", "getLayout"},
      {"POST", "/designs/{id}/layout/mode", "setLayoutMode"},
      {"POST", "/designs/{id}/layout/place", "placePiece"},
      {"POST", "/designs/{id}/layout/unplace", "unplacePiece"},
      {"POST", "/designs/{id}/layout/auto", "autoFillLayout"},
      {"GET", "/designs/{id}/pieces/{piece}/outline", "getPieceOutline"},
      {"GET", "/designs/{id}/products/{product}/preview", "previewProduct"},
      {"GET", "/designs/{id}/products/{product}/fit", "fitProduct"},
      {"GET", "/designs/{id}/items/{item}/render", "renderItem"},
      {"POST", "/designs/{id}/stocks", "addStock"},
      {"PATCH", "/designs/{id}/stocks/{stock}", "setDesignStock"},
      {"DELETE", "/designs/{id}/stocks/{stock}", "removeStock"},
      {"POST", "/designs/{id}/stocks/{stock}/move", "moveStock"},
      {"GET", "/stock-library", "listLibraryStocks"},
      {"PUT", "/stock-library/{name}", "saveLibraryStock"},
      {"DELETE", "/stock-library/{name}", "removeLibraryStock"},
};

// The document's name of a router path: four captures renamed, same places.
std::string document_path(std::string path) {
  // The braces are part of the search text, so "{item}" never matches the plain segment "items".
  // Only the first occurrence of each name is replaced, which is enough because no path in the
  // table repeats a capture. "/designs/{id}/items/{item}/decals/{decal}" becomes
  // "/designs/{id}/items/{itemId}/decals/{decalId}", while {id}, {product}, {name} and {index}
  // stay as they are.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"{item}", "{itemId}"}, {"{stock}", "{stockId}"}, {"{decal}", "{decalId}"}, {"{piece}", "{pieceId}"}}) {
    if (auto at = path.find(from); at != std::string::npos) path.replace(at, from.size(), to);
  }
  return path;
}

// Returns the keys in the document's own order, because ordered_json keeps insertion order where
// plain nlohmann::json would sort them. The comparisons below rely on this: they check order as
// well as content.
std::vector<std::string> keys_of(const ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Every "$ref" anywhere in the value.
void collect_refs(const ordered_json& value, std::vector<std::string>& refs) {
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      // A "$ref" whose value is not a string is taken as an ordinary member and not collected. The
      // walk goes into each member either way, and a target referenced twice is listed twice.
      if (key == "$ref" && member.is_string()) refs.push_back(member.get<std::string>());
      collect_refs(member, refs);
    }
  } else if (value.is_array()) {
    for (const auto& element : value) collect_refs(element, refs);
  }
}

// Accepts references within the same document and fails on the rest. An assertion that fails in
// here leaves this helper but not the calling test.
void expect_refs_resolve(const ordered_json& document) {
  std::vector<std::string> refs;
  collect_refs(document, refs);
  // Without this check a document with no references at all would pass, since the loop below would
  // have nothing to test.
  EXPECT_FALSE(refs.empty());
  for (const std::string& ref : refs) {
    ASSERT_TRUE(ref.starts_with("#/")) << ref;
    // Dropping the "#" turns the reference into a JSON pointer: "#/components/schemas/Error" is
    // looked up as "/components/schemas/Error".
    EXPECT_TRUE(document.contains(ordered_json::json_pointer(ref.substr(1)))) << ref;
  }
}

// The keys of a path item that count as operations. A path item can also hold other keys, such as
// a shared "parameters" list, so the loops ask for these names instead of treating each key as a
// method.
const char* const kMethods[] = {"get", "put", "post", "delete", "patch", "head", "options"};

TEST(ApiDocuments, OpenApiOutline) {
  const ordered_json doc = ordered_json::parse(openapi_document());
  // Compares the whole key list, so an added, missing or moved top-level section fails here.
  EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"openapi", "info", "servers", "tags", "paths", "components"}));
  EXPECT_EQ(doc["openapi"], "3.0.3");
  EXPECT_EQ(doc["info"]["title"], "Kolvo Design-Session API");
  EXPECT_EQ(doc["info"]["version"], "0.2.0");
  EXPECT_FALSE(doc.contains("security"));
  EXPECT_FALSE(doc["components"].contains("securitySchemes"));
  // Stops the test unless there is exactly one server, so that index 0 below exists.
  ASSERT_EQ(doc["servers"].size(), 1u);
  EXPECT_EQ(doc["servers"][0]["description"], "Local daemon (default port)");
  EXPECT_EQ(doc["servers"][0]["url"], "http://127.0.0.1:8788");
  std::vector<std::string> tags;
  for (const auto& tag : doc["tags"]) tags.push_back(tag["name"]);
  EXPECT_EQ(tags, (std::vector<std::string>{"catalog", "designs", "cam", "components", "maker", "setup", "machine",
                                            "diagnostics"}));

  // The two totals differ because nine paths carry two methods each, for example GET and PUT on
  // "/packs": 57 + 9 = 66. A second method on an existing path raises only the operation count; a
  // new path raises both.
  EXPECT_EQ(doc["paths"].size(), 57u);
  std::size_t operations = 0;
  for (const auto& [path, item] : doc["paths"].items()) {
    for (const char* method : kMethods) operations += item.contains(method) ? 1 : 0;
  }
  EXPECT_EQ(operations, 66u);
  EXPECT_EQ(doc["components"]["schemas"].size(), 68u);
  EXPECT_EQ(keys_of(doc["components"]["parameters"]),
            (std::vector<std::string>{"ProductId", "DesignId", "ItemId", "Compact", "DecalId", "PieceId", "ComponentName",
                                      "StockQuery", "StockId", "LibraryStockName"}));
  const std::vector<std::string> schemas = keys_of(doc["components"]["schemas"]);
  EXPECT_EQ(schemas.front(), "DesignFile");
  EXPECT_EQ(schemas.back(), "Error");
  // JSON arrays compare element by element, so the order of the required names matters here too.
  EXPECT_EQ(doc["components"]["schemas"]["Error"]["required"], ordered_json::parse(R"(["code","message"])"));
  EXPECT_EQ(doc["components"]["schemas"]["PatchRequest"]["required"], ordered_json::parse(R"(["patch"])"));
  EXPECT_EQ(doc["components"]["schemas"]["EnabledPacks"]["required"], ordered_json::parse(R"(["enabled"])"));
  EXPECT_EQ(doc["components"]["schemas"]["Setup"]["required"], ordered_json::parse(R"(["saved","stock"])"));

  const std::vector<std::string> paths = keys_of(doc["paths"]);
  EXPECT_EQ(paths.front(), "/products");
  // These positions are fixed, so a path inserted near the start or at the end of the document
  // moves them and has to be matched by a change here.
  EXPECT_EQ(paths[6], "/cam/machines");
  EXPECT_EQ(paths[7], "/cam/tools");
  EXPECT_EQ(paths[8], "/designs");
  EXPECT_EQ(paths[paths.size() - 2], "/cam/spoilboard-pins");
  EXPECT_EQ(paths.back(), "/designs/{id}/diagnostics/file");
  // This path declares its captures on the path item and not on the operation. It is the case that
  // needs the fallback to the item's parameters in the operation test below.
  EXPECT_TRUE(doc["paths"]["/designs/{id}/diagnostics/file"].contains("parameters"));
  EXPECT_FALSE(doc["paths"]["/designs/{id}/diagnostics/file"]["get"].contains("parameters"));
  // The dispatch test registers these paths with the router, yet they must stay out of this
  // document. The two event paths are the channels of the AsyncAPI document.
  for (const char* absent : {"/health", "/openapi.json", "/asyncapi.json", "/events", "/designs/{id}/events"}) {
    EXPECT_FALSE(doc["paths"].contains(absent)) << absent;
  }
  for (const char* renamed : {"/designs/{id}/items/{itemId}", "/designs/{id}/stocks/{stockId}",
                              "/designs/{id}/items/{itemId}/decals/{decalId}", "/designs/{id}/pieces/{pieceId}/outline"}) {
    EXPECT_TRUE(doc["paths"].contains(renamed)) << renamed;
  }
  expect_refs_resolve(doc);
}

// Compares in both directions: each table row must be found in the document, and the names
// gathered from the document must then equal the names gathered from the table.
TEST(ApiDocuments, EveryRouteHasItsOperationAndNoOther) {
  const ordered_json doc = ordered_json::parse(openapi_document());
  std::set<std::string> listed;
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(std::string(route.method) + " " + route.path);
    std::string method = route.method;
    // Document keys are lower case, so "GET" is looked up as "get". The arithmetic is right only
    // for the letters A to Z, which is what the table's methods consist of.
    for (char& c : method) c = static_cast<char>(c - 'A' + 'a');
    const std::string path = document_path(route.path);
    // These two assertions end the test before the lookup below, because operator[] on a const
    // nlohmann value requires the key to exist.
    ASSERT_TRUE(doc["paths"].contains(path));
    ASSERT_TRUE(doc["paths"][path].contains(method));
    EXPECT_EQ(doc["paths"][path][method]["operationId"], route.operation);
    listed.insert(route.operation);
  }
  // The set drops repeats, so two rows with the same operation name would make it smaller than the
  // table.
  EXPECT_EQ(listed.size(), std::size(kRoutes));
  std::set<std::string> documented;
  // The same eight names as in the outline test, so a new tag has to be entered in both places.
  const std::set<std::string> tags = {"catalog", "designs", "cam", "components", "maker", "setup", "machine", "diagnostics"};
  for (const auto& [path, item] : doc["paths"].items()) {
    for (const char* method : kMethods) {
      if (!item.contains(method)) continue;
      const ordered_json& operation = item[method];
      SCOPED_TRACE(path + " " + method);
      // The second member of insert's result is false when the name was already there, which is
      // how a repeated operationId shows up.
      EXPECT_TRUE(documented.insert(operation["operationId"].get<std::string>()).second) << "operationIds are unique";
      ASSERT_EQ(operation["tags"].size(), 1u);
      EXPECT_TRUE(tags.contains(operation["tags"][0].get<std::string>()));
      EXPECT_FALSE(operation["summary"].get<std::string>().empty());
      // The safety layer answers every request: 403 on every operation, 415
      // on every one that takes a JSON body.
      EXPECT_EQ(operation["responses"]["403"]["$ref"], "#/components/responses/Forbidden");
      if (operation.contains("requestBody")) {
        EXPECT_TRUE(operation["requestBody"]["content"].contains("application/json"));
        EXPECT_EQ(operation["responses"]["415"]["$ref"], "#/components/responses/UnsupportedMediaType");
      } else {
        EXPECT_FALSE(operation["responses"].contains("415"));
      }
      // Captures are declared with the path's names.
      std::set<std::string> declared;
      // A named static array lets the three choices below be lvalues of one type, so the reference
      // binds to the chosen list without copying it.
      static const ordered_json kNone = ordered_json::array();
      // The operation's own list wins outright over the path item's; the two are not merged. An
      // operation that has its own list must therefore name the path's captures in it to pass.
      const ordered_json& parameters = operation.contains("parameters") ? operation["parameters"]
                                       : item.contains("parameters")    ? item["parameters"]
                                                                        : kNone;
      for (const auto& parameter : parameters) {
        // A parameter is either written in place or refers to a shared one under components. The
        // lookup follows one reference, and at() throws if the target is missing, which fails the
        // test.
        const ordered_json& resolved =
            parameter.contains("$ref")
                ? doc.at(ordered_json::json_pointer(parameter["$ref"].get<std::string>().substr(1)))
                : parameter;
        // Parameters placed elsewhere, such as in the query, have no counterpart in the path and
        // are left out of the comparison.
        if (resolved["in"] == "path") declared.insert(resolved["name"].get<std::string>());
      }
      std::set<std::string> captures;
      // Collects the names between braces. In "/designs/{id}/items/{itemId}" the first brace is at
      // 9 and its partner at 12, so two characters from position 10 give "id"; the search then
      // resumes at 10 and finds "itemId".
      for (std::size_t open = path.find('{'); open != std::string::npos; open = path.find('{', open + 1)) {
        captures.insert(path.substr(open + 1, path.find('}', open) - open - 1));
      }
      // Comparing whole sets catches both a capture without a declaration and a declaration
      // without a capture.
      EXPECT_EQ(declared, captures);
    }
  }
  EXPECT_EQ(documented, listed);
  // The statuses with no body.
  for (const auto& [path, method] : std::vector<std::pair<std::string, std::string>>{
           {"/designs/{id}", "delete"}, {"/components/{name}", "delete"}, {"/designs/{id}/save", "post"},
           {"/stock-library/{name}", "delete"}}) {
    EXPECT_FALSE(doc["paths"][path][method]["responses"]["204"].contains("content")) << path;
  }
}

// The whole route table, the stream and document routes included, registers
// without a fault, and the dispatch answers the table's edge cases.
TEST(ApiDocuments, TheRouteTableDispatches) {
  service::Router router;
  // Makes a handler that reports what it was given: its name, then each capture as " key=value".
  // The name is captured by value because the handler runs long after this call has returned.
  const auto answering = [](std::string name) {
    return [name](service::Request& request) {
      std::string body = name;
      for (const auto& [key, value] : request.captures) body += " " + key + "=" + value;
      return service::Response::with_body(200, "text/plain", body);
    };
  };
  for (const char* path : {"/health", "/openapi.json", "/asyncapi.json"}) router.get(path, answering(path));
  for (const Route& route : kRoutes) router.route(route.method, route.path, answering(route.operation));
  router.get("/designs/{id}/events", answering("designEvents")).get("/events", answering("globalEvents"));
  // Registration calls are not checked one by one; the router's status is read once after the last
  // of them. The error message is evaluated only when the assertion fails.
  ASSERT_TRUE(router.status()) << router.status().error().message;

  // The last field is read by status: for 405 it is the exact Allow header, otherwise it is the
  // complete body, which is empty for 404.
  struct Case {
    const char* method;
    const char* path;
    std::uint16_t status;
    const char* body_or_allow;
  };
  // Literal segments win over captures, and the choice is final: "/designs/current" also fits
  // "/designs/{id}", but DELETE on it gives 405 with "GET,HEAD" and does not fall through to
  // closeDesign. HEAD is answered by the GET route and listed beside it in Allow. Captures come
  // out in key order, not path order: the decal route gives decal, id, item. Allow is compared as
  // text, so its order counts.
  const Case cases[] = {
      {"GET", "/designs/current", 200, "getCurrentDesign"},
      {"GET", "/designs/d-1", 200, "getDesign id=d-1"},
      {"GET", "/designs/load", 405, "POST"},
      {"DELETE", "/designs/current", 405, "GET,HEAD"},
      {"POST", "/designs/d-1/export", 200, "export id=d-1"},
      {"POST", "/designs/d-1/export/files", 200, "exportToFolder id=d-1"},
      {"POST", "/designs/d-1/export-job", 200, "exportJob id=d-1"},
      {"GET", "/designs/d-1/export", 405, "POST"},
      {"GET", "/designs/d-1/export/files", 405, "POST"},
      {"GET", "/designs/d-1/export-job", 405, "POST"},
      {"PATCH", "/designs/d-1", 405, "GET,HEAD,DELETE"},
      {"GET", "/designs/d-1/items/i-1", 405, "PATCH,DELETE"},
      {"GET", "/stock-library/oak", 405, "PUT,DELETE"},
      {"DELETE", "/packs", 405, "GET,HEAD,PUT"},
      {"PATCH", "/maker-profile/schema", 405, "GET,HEAD"},
      {"HEAD", "/designs/d-1/sheet", 200, "getSheet id=d-1"},
      {"DELETE", "/designs/d-1/items/i-1/decals/x", 200, "removeDecal decal=x id=d-1 item=i-1"},
      {"DELETE", "/designs/d-1/kept-aside/0", 200, "removeKeptAside id=d-1 index=0"},
      {"GET", "/designs/d-1/events", 200, "designEvents id=d-1"},
      {"GET", "/nowhere", 404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    service::Request request;
    request.method = c.method;
    request.path = c.path;
    const service::Response answer = router.handle(request);
    EXPECT_EQ(answer.status, c.status);
    if (c.status == 405) {
      // Stops before the pointer is dereferenced below if the header is absent.
      ASSERT_NE(answer.header("Allow"), nullptr);
      EXPECT_EQ(*answer.header("Allow"), c.body_or_allow);
      EXPECT_TRUE(answer.body.empty());
    } else {
      EXPECT_EQ(answer.body, c.body_or_allow);
    }
  }
}

TEST(ApiDocuments, AsyncApiOutline) {
  const ordered_json doc = ordered_json::parse(asyncapi_document());
  EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"asyncapi", "info", "servers", "channels", "components"}));
  EXPECT_EQ(doc["asyncapi"], "2.6.0");
  EXPECT_EQ(doc["info"]["title"], "Kolvo Design-Session Events");
  EXPECT_EQ(doc["info"]["version"], "0.1.0");
  EXPECT_EQ(doc["servers"]["local"]["protocol"], "ws");
  // The channel names are the router's own paths; no capture is renamed here.
  EXPECT_EQ(keys_of(doc["channels"]), (std::vector<std::string>{"/designs/{id}/events", "/events"}));
  EXPECT_EQ(doc["channels"]["/designs/{id}/events"]["subscribe"]["operationId"], "designEvents");
  EXPECT_EQ(doc["channels"]["/events"]["subscribe"]["operationId"], "globalEvents");
  EXPECT_EQ(doc["channels"]["/designs/{id}/events"]["subscribe"]["summary"], "Receive this design's live events.");
  EXPECT_EQ(doc["channels"]["/events"]["subscribe"]["summary"], "Receive global (cross-design) events.");
  // Matched by position with the names read from the document, so both lists must keep the same
  // order. The assertion on the names also fixes their number at four, which keeps the index into
  // this list in range.
  const std::vector<std::pair<std::string, std::string>> messages = {
      {"design-updated", "Design updated"},
      {"design-progress", "Design recompute progress"},
      {"design-closed", "Design closed"},
      {"current-design-changed", "Current design changed"}};
  const std::vector<std::string> names = keys_of(doc["components"]["messages"]);
  ASSERT_EQ(names, (std::vector<std::string>{"DesignUpdated", "DesignProgress", "DesignClosed", "CurrentDesignChanged"}));
  for (std::size_t i = 0; i < names.size(); ++i) {
    const ordered_json& message = doc["components"]["messages"][names[i]];
    EXPECT_EQ(message["name"], messages[i].first);
    EXPECT_EQ(message["title"], messages[i].second);
    EXPECT_EQ(message["payload"]["$ref"], "#/components/schemas/" + names[i]);
    // Ties the message name to the "type" value that its payload schema allows, so a renamed event
    // cannot be changed in one place alone.
    EXPECT_EQ(doc["components"]["schemas"][names[i]]["properties"]["type"]["enum"][0], messages[i].first);
  }
  EXPECT_EQ(keys_of(doc["components"]["schemas"]["SheetSummary"]["properties"]),
            (std::vector<std::string>{"parts", "pieces", "fits", "unplaced", "back_boards", "board_use"}));
  expect_refs_resolve(doc);
}

TEST(ApiDocuments, StoredOnce) {
  // Equal data pointers from two calls show that both views refer to the same storage; a fresh
  // buffer for each call would not keep this promise.
  EXPECT_EQ(openapi_document().data(), openapi_document().data());
  EXPECT_EQ(asyncapi_document().data(), asyncapi_document().data());
  EXPECT_TRUE(openapi_document().ends_with("}\n"));
}

// Runs the pinned npm validators (tools/api-check) over the documents and
// frames; skipped where node is not installed.
class Validators : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing node skips the test, but node without the installed packages fails it. In both
    // cases the macro returns from SetUp and gtest does not run the test body.
    if (test_support::run_command("node --version > /dev/null 2>&1").status != 0)
      GTEST_SKIP() << "node is not installed";
    check_dir_ = std::string(KOLVO_SOURCE_DIR) + "/tools/api-check";
    ASSERT_TRUE(fs::exists(check_dir_ + "/node_modules/@apidevtools/swagger-parser"))
        << "the validators are not installed: run scripts/setup.sh";
  }
  // The text is written out before the function returns, so a view of a temporary, such as the
  // result of dump(), is fine as the argument.
  std::string file(const std::string& name, std::string_view text) {
    const std::string path = temp_.file(name);
    test_support::write_whole_file(path, text);
    return path;
  }
  // The checker's exit status and output.
  std::pair<int, std::string> run(const std::string& openapi, const std::string& asyncapi, const std::string& frames = {}) {
    using test_support::shell_quoted;
    // The command changes directory first so that check.mjs is found there, which means the
    // document paths must still be valid after the change. An empty frames path is left out
    // altogether and not passed as an empty argument. Error output is merged into the normal
    // output, so failure messages can show it.
    test_support::CommandRun run =
        test_support::run_command("cd " + shell_quoted(check_dir_) + " && node check.mjs " + shell_quoted(openapi) + " " +
                                  shell_quoted(asyncapi) + (frames.empty() ? "" : " " + shell_quoted(frames)) + " 2>&1");
    // The output is a member of a local object, so it would be copied into the pair without the
    // explicit move.
    return {run.status, std::move(run.output)};
  }

  std::string check_dir_;
  // gtest builds a new fixture object for each test, so this member lasts from the writing of the
  // files until after the checker has run.
  test_support::TempFolder temp_;
};

TEST_F(Validators, BothDocumentsAndEveryFrameKind) {
  ordered_json frames = ordered_json::array();
  const auto add = [&](const char* message, Result<std::string> frame, bool valid = true) {
    // A failed assertion leaves only this lambda, and the frame is not added. The total expected
    // at the end then does not match either.
    ASSERT_TRUE(frame);
    // nlohmann reads a list of pairs that each start with a string as an object. The frame itself
    // is stored as a string, so the checker receives the encoder's text and not a value parsed and
    // written again.
    frames.push_back({{"message", message}, {"frame", *frame}, {"valid", valid}});
  };
  // JSON has no NaN, so this frame checks that whatever the encoder writes for it is still
  // accepted by the schema.
  add("DesignUpdated", encode_design_updated(api_model::design_updated_event(
                           "d-1", 4, api_model::SheetSummary{3, 12, false, 2, {1, 3}, {0.5, 0.0, std::nan("")}})));
  add("DesignUpdated", encode_design_updated(api_model::design_updated_event("d-1", 0, {})));
  // Both counts exceed 4294967295, the largest 32-bit unsigned value, so a narrower limit in the
  // encoder or the schema would show here.
  add("DesignProgress", encode_design_progress(design_progress_event("d-1", "nest", 5000000000ULL, 5000000000ULL)));
  add("DesignProgress", encode_design_progress(design_progress_event("d-1", "export", 2, 6)));
  add("DesignClosed", encode_design_closed(DesignClosed{.id = "d-1"}));
  // With no current design the event is still sent as a valid frame, so the schema has to accept
  // this form as well as an id.
  add("CurrentDesignChanged", encode_current_design_changed(std::nullopt));
  add("CurrentDesignChanged", encode_current_design_changed(std::string("d-2")));
  // Frames the schemas must refuse, so a schema that accepts anything fails here.
  add("DesignClosed", std::string(R"({"type":"design-updated","id":"d-1"})"), false);
  add("DesignProgress", std::string(R"({"type":"design-progress","id":"d-1","stage":"nest","done":1})"), false);
  add("CurrentDesignChanged", std::string(R"({"type":"current-design-changed","id":7})"), false);
  add("DesignUpdated", std::string(R"({"type":"design-updated","id":"d","revision":1,"sheet_summary":{}})"), false);

  auto [status, out] = run(file("openapi.json", openapi_document()), file("asyncapi.json", asyncapi_document()),
                           file("frames.json", frames.dump()));
  EXPECT_EQ(status, 0) << out;
  // Two documents and eleven frames make 13. The four frames marked invalid count as passed when
  // the schema refuses them. Checking the total as well as the exit status shows that no frame was
  // left out.
  EXPECT_NE(out.find("13 passed, 0 failed"), std::string::npos) << out;
}

// The counterpart of the test above: it shows that the checker really can fail, by spoiling each
// document in a different way.
TEST_F(Validators, BrokenDocumentsAreRefused) {
  ordered_json openapi = ordered_json::parse(openapi_document());
  openapi["components"]["schemas"].erase("Design");  // every reference to it now dangles
  ordered_json asyncapi = ordered_json::parse(asyncapi_document());
  // The document stays well-formed JSON, so the refusal has to come from the version check and not
  // from parsing.
  asyncapi["asyncapi"] = "2.6.0-draft";
  auto [status, out] = run(file("openapi.json", openapi.dump()), file("asyncapi.json", asyncapi.dump()));
  EXPECT_EQ(status, 1) << out;
  // Node also exits with 1 on an uncaught exception, so the status alone would not prove that both
  // documents were examined. No frames are passed, which leaves a total of two.
  EXPECT_NE(out.find("0 passed, 2 failed"), std::string::npos) << out;
}

}  // namespace
}  // namespace kolvo::server
