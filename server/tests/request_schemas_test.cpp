// Every route that takes a body or a checked parameter, through the real
// server and libcurl, against the API document it serves: the schema each
// route checks is the document's own node, and for every member of every
// request schema a value of the wrong kind, a number given as text, each bound
// missed by one step of the double, -0 where 0 is refused, a huge number, an
// overlong text, a choice it does not offer and a member it does not have are
// each refused 400 naming the member, with the design's revision and every
// file of the server's folder (settings, libraries) as they were. The
// settings forms' keys go the same way through the setup, the machine, the
// design's stock, an added stock and the stock library.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/schema_check.h"
#include "server/router/router.h"
#include "server/safety/request_schemas.h"
#include "server/tests/route_fixture.h"
#include "server/tests/schema_values.h"
#include "tests/support/folder_tree.h"

namespace kolvo::server {
namespace request_schemas_test {

using json = nlohmann::ordered_json;
using testing::HttpAnswer;

constexpr double kInf = std::numeric_limits<double>::infinity();

const json& document() { return openapi_tree(); }

json resolved(const json& schema) { return api_model::resolved_schema(schema, document()); }

struct BadValue {
  json value;
  std::string what;
};

// The values the schema refuses, each with what it tries.
std::vector<BadValue> bad_values(const json& schema) {
  const std::string type = schema.value("type", "");
  std::vector<BadValue> out{{testing::wrong_kind<json>(type), "a value of the wrong kind"}};
  if (type == "number" || type == "integer") {
    out.push_back({"2", "a number given as text"});
    if (schema.contains("minimum")) {
      const double least = schema["minimum"];
      const bool open = schema.value("exclusiveMinimum", false);
      const double below = open ? least : std::nextafter(least, -kInf);
      // An integer's step is 1; a double's is the next one down.
      out.push_back({type == "integer" ? json(least - 1) : json(below), "the least bound missed"});
      if (open && least == 0) out.push_back({-0.0, "-0 where 0 is refused"});
      out.push_back({-1e308, "a huge negative number"});
    }
    if (schema.contains("maximum")) {
      const double most = schema["maximum"];
      const bool open = schema.value("exclusiveMaximum", false);
      const double above = open ? most : std::nextafter(most, kInf);
      out.push_back({type == "integer" ? json(most + 1) : json(above), "the greatest bound missed"});
      out.push_back({1e308, "a huge number"});
    }
    if (type == "integer") out.push_back({1.5, "a fraction"});
  }
  if (type == "string") {
    if (schema.contains("enum")) out.push_back({"no-such-choice", "a choice not offered"});
    if (schema.contains("maxLength") && schema["maxLength"].get<std::size_t>() <= 4096)
      out.push_back({std::string(schema["maxLength"].get<std::size_t>() + 1, 'a'), "a text one character too long"});
  }
  if (type == "array" && schema.contains("items")) {
    const json item = resolved(schema["items"]);
    const std::string item_type = item.value("type", "");
    if (item_type == "number" || item_type == "integer") out.push_back({json::array({"2"}), "a member given as text"});
    if (item_type == "integer") out.push_back({json::array({nullptr}), "a null member"});
    if (item_type == "string") out.push_back({json::array({5}), "a member of the wrong kind"});
  }
  return out;
}

// "/designs/{}/items/{}" for "/designs/{id}/items/{itemId}": the router and
// the document may name a capture differently.
std::string without_capture_names(const std::string& pattern) {
  std::string out;
  bool inside = false;
  for (char c : pattern) {
    if (c == '{') inside = true;
    if (!inside || c == '{' || c == '}') out += c;
    if (c == '}') inside = false;
  }
  return out;
}

// A refusal of the schema check names the member: its path or the path
// inside a message about the member.
bool names(const std::string& message, const std::string& path) { return message.find(path) != std::string::npos; }

class RequestSchemas : public testing::RouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts("/lib/library.toml"));
    ASSERT_NO_FATAL_FAILURE(serve());
    ASSERT_NO_FATAL_FAILURE(create_design());
    const HttpAnswer added = call("POST", "/designs/" + id_ + "/items", R"({"product": "tray"})");
    ASSERT_EQ(added.status, 201) << added.body;
    item_ = json::parse(added.body)["items"].back()["id"];
    const HttpAnswer stock = call("POST", "/designs/" + id_ + "/stocks", R"({"name": "thin"})");
    ASSERT_EQ(stock.status, 201) << stock.body;
    stock_ = json::parse(stock.body)["stocks"].back()["id"];
  }

  // The document's path with this design's ids in it.
  std::string path_of(std::string pattern) const {
    const std::vector<std::pair<std::string, std::string>> ids = {
        {"{id}", id_},    {"{itemId}", item_}, {"{stockId}", stock_}, {"{decalId}", "no-decal"},
        {"{name}", "Oak"}, {"{index}", "0"}};
    for (const auto& [capture, value] : ids)
      for (std::size_t at = pattern.find(capture); at != std::string::npos; at = pattern.find(capture))
        pattern.replace(at, capture.size(), value);
    return pattern;
  }

  // What a refused request must leave: the design as answered and every file
  // below the server's folder.
  struct Snapshot {
    std::string design;
    test_support::FolderTree files;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };
  Snapshot snapshot() {
    return {call("GET", "/designs/" + id_ + "?compact=true").body, test_support::folder_tree(folder_.path())};
  }

  // The body refused 400 naming `path`, nothing changed.
  void expect_refused(const std::string& method, const std::string& url, const json& body, const std::string& path,
                      const Snapshot& before) {
    const HttpAnswer answer = call(method, url, body.dump());
    ASSERT_EQ(answer.status, 400) << body.dump().substr(0, 300) << " -> " << answer.body.substr(0, 300);
    const json refusal = json::parse(answer.body, nullptr, false);
    const std::string message = refusal.value("message", "");
    EXPECT_TRUE(names(message, path)) << message;
    ++refused_;
    // The snapshot costs a design answer and a folder read: every few cases,
    // and always for a case that reached past the schema.
    if (refused_ % 8 == 0 || refusal.value("code", "") != "invalid_request") {
      EXPECT_EQ(snapshot(), before);
    }
  }

  std::string item_;
  std::string stock_;
  std::size_t refused_ = 0;
};

// Each route's checked schema is the node of the served document, every
// keyword it uses is one the check knows, and the routes that read a body are
// exactly the operations the document gives one.
TEST_F(RequestSchemas, EveryRouteChecksTheSchemaItsDocumentGives) {
  const RouteTable table = build_router(*parts_);
  std::size_t bodies = 0;
  for (const RouteInfo& route : table.routes()) {
    SCOPED_TRACE(route.method + " " + route.pattern);
    const OperationRules* rules = operation_rules(route.operation);
    // The health probe, the documents and the event streams read no body and
    // stand outside the document's paths.
    if (rules == nullptr) {
      EXPECT_EQ(route.body, BodyKind::none);
      continue;
    }
    EXPECT_EQ(rules->method, route.method);
    EXPECT_EQ(without_capture_names(rules->pattern), without_capture_names(route.pattern));
    std::string method = route.method;
    for (char& c : method) c = static_cast<char>(c - 'A' + 'a');
    const json& operation = document()["paths"][rules->pattern][method];
    EXPECT_EQ(route.body == BodyKind::record, rules->body != nullptr);
    if (rules->body == nullptr) continue;
    ++bodies;
    EXPECT_EQ(rules->body, &operation["requestBody"]["content"]["application/json"]["schema"]);
    EXPECT_EQ(api_model::unknown_schema_keywords(*rules->body, document()), std::vector<std::string>{});
    // A request body never takes a member its schema does not list.
    const json schema = resolved(*rules->body);
    EXPECT_EQ(schema.value("additionalProperties", json(true)), json(false));
  }
  EXPECT_EQ(bodies, 26u);
  for (const OperationRules& rules : all_operation_rules())
    for (const ParameterRule& parameter : rules.parameters)
      EXPECT_EQ(api_model::unknown_schema_keywords(*parameter.schema, document()), std::vector<std::string>{})
          << rules.pattern << " " << parameter.name;
}

// The table over every route with a body: each member of its schema, and each
// member of an object or of the objects of a list it holds, with every value
// its schema refuses, and a member no schema lists.
TEST_F(RequestSchemas, EveryMembersRefusedValuesAnswer400NamingItAndChangeNothing) {
  const Snapshot before = snapshot();
  std::size_t routes = 0;
  for (const OperationRules& rules : all_operation_rules()) {
    if (rules.body == nullptr) continue;
    ++routes;
    SCOPED_TRACE(rules.method + " " + rules.pattern);
    const std::string url = path_of(rules.pattern);
    const json schema = resolved(*rules.body);
    expect_refused(rules.method, url, json{{"no_such_member", 1}}, "no_such_member", before);
    for (const auto& [name, member_node] : schema["properties"].items()) {
      SCOPED_TRACE(name);
      const json member = resolved(member_node);
      for (const BadValue& bad : bad_values(member)) {
        SCOPED_TRACE(bad.what);
        expect_refused(rules.method, url, json{{name, bad.value}}, name, before);
      }
      // One level in: an object's members, or those of a list's objects.
      const bool listed = member.value("type", "") == "array";
      const json inner = listed ? resolved(member.value("items", json::object())) : member;
      if (inner.value("type", "") != "object" || !inner.contains("properties")) continue;
      const auto wrap = [&](const json& value) { return listed ? json::array({value}) : value; };
      const std::string prefix = listed ? name + "[0]." : name + ".";
      if (inner.value("additionalProperties", json(true)) == json(false))
        expect_refused(rules.method, url, json{{name, wrap(json{{"no_such_member", 1}})}}, prefix + "no_such_member",
                       before);
      for (const auto& [inner_name, inner_node] : inner["properties"].items()) {
        SCOPED_TRACE(inner_name);
        for (const BadValue& bad : bad_values(resolved(inner_node))) {
          SCOPED_TRACE(bad.what);
          expect_refused(rules.method, url, json{{name, wrap(json{{inner_name, bad.value}})}}, prefix + inner_name,
                         before);
        }
      }
    }
  }
  EXPECT_EQ(routes, 26u);
  EXPECT_EQ(snapshot(), before);
}

// A blank body where the document requires one (none at all, none with a
// JSON media type, white space only) is no object: each such route answers
// 400 naming the missing body before its handler runs, so no empty PUT wipes
// a library stock and no empty POST or PATCH adds a stock or raises the
// revision. The design's answer, its saved file, the settings file and the
// library file stay byte for byte.
TEST_F(RequestSchemas, ABlankBodyWhereOneIsRequiredIsRefusedAndChangesNothing) {
  const std::string design = "/designs/" + id_;
  ASSERT_EQ(call("PUT", "/stock-library/Oak", R"({"params": {"T": 6, "MATERIAL": "Oak"}})").status, 200);
  ASSERT_EQ(call("PATCH", "/setup", R"({"patch": {"KERF": 0.25}})").status, 200);
  const HttpAnswer decal = call("POST", design + "/items/" + item_ + "/decals",
                                R"({"part": "front", "kind": "rect", "payload": "", "width": 10, "height": 5, "block": "logo"})");
  ASSERT_EQ(decal.status, 201) << decal.body;
  const std::string decal_id = json::parse(decal.body)["items"].back()["decals"].back()["id"];
  ASSERT_EQ(call("POST", design + "/save", json{{"design_path", folder_.path() + "/saved.kolvo"}}.dump()).status, 204);
  const Snapshot before = snapshot();
  ASSERT_TRUE(before.design.find("\"saved\":true") != std::string::npos) << before.design.substr(0, 200);

  struct Blank {
    std::optional<std::string> body;
    std::vector<std::string> headers;
    std::string what;
  };
  const std::vector<Blank> blanks = {
      {std::nullopt, {}, "no body and no media type"},
      {std::string(), {"Content-Type: application/json"}, "Content-Length 0 with a JSON media type"},
      {std::string(" \r\n\t "), {"Content-Type: application/json"}, "white space only"},
  };
  std::size_t routes = 0;
  for (const OperationRules& rules : all_operation_rules()) {
    if (rules.body == nullptr || !rules.body_required) continue;
    ++routes;
    std::string url = path_of(rules.pattern);
    for (std::size_t at = url.find("no-decal"); at != std::string::npos; at = url.find("no-decal"))
      url.replace(at, 8, decal_id);
    for (const Blank& blank : blanks) {
      SCOPED_TRACE(rules.method + " " + url + ": " + blank.what);
      testing::expect_exact_error(call(rules.method, url, blank.body, blank.headers), 400, "invalid_request",
                                  "the request body is missing: the body must be a JSON object");
    }
  }
  EXPECT_EQ(routes, 24u);
  EXPECT_EQ(snapshot(), before);
  // The job export's body is optional: left out, its defaults apply.
  const OperationRules* job = operation_rules("exportJob");
  ASSERT_NE(job, nullptr);
  EXPECT_FALSE(job->body_required);
}

// Texts and lists past what they are: each is refused 400 naming the key by
// the one schema check, and a save that would make the settings file larger
// than its reader takes is refused before anything changes; the design's
// answer, its saved file, the settings file and the library file stay byte
// for byte, and the settings still read and save afterwards.
TEST_F(RequestSchemas, OverlongTextsAndListsAndAnOversizeSettingsFileAreRefused) {
  const std::string design = "/designs/" + id_;
  const HttpAnswer sign = call("POST", design + "/items", R"({"product": "desk_sign"})");
  ASSERT_EQ(sign.status, 201) << sign.body.substr(0, 300);
  const std::string sign_id = json::parse(sign.body)["items"].back()["id"];
  ASSERT_EQ(call("PUT", "/stock-library/Oak", R"({"params": {"T": 6}})").status, 200);
  ASSERT_EQ(call("PATCH", "/machine", R"({"patch": {"BED_X": 1200}})").status, 200);
  ASSERT_EQ(call("POST", design + "/save", json{{"design_path", folder_.path() + "/saved.kolvo"}}.dump()).status, 204);
  const Snapshot before = snapshot();

  std::vector<int> pins(250'000);
  for (std::size_t i = 0; i < pins.size(); ++i) pins[i] = static_cast<int>(i % 5000);
  std::string wide_art;  // 256 Ki characters of four bytes each: a megabyte
  for (std::size_t i = 0; i < 256 * 1024; ++i) wide_art += "\U0001F600";
  struct Case {
    std::string method, url, body;
    long status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"PATCH", design + "/items/" + sign_id, json{{"params", {{"TEXT", std::string(4097, 'W')}}}}.dump(), 400,
       "TEXT holds 4097 characters, more than the 4096 it may hold"},
      {"PATCH", design + "/items/" + sign_id, json{{"params", {{"TEXT2", std::string(1 << 20, 'W')}}}}.dump(), 400,
       "TEXT2 holds 1048576 characters, more than the 4096 it may hold"},
      {"PATCH", design + "/items/" + sign_id, json{{"params", {{"BACK_TEXT", std::string(5000, 'W')}}}}.dump(), 400,
       "BACK_TEXT holds 5000 characters, more than the 4096 it may hold"},
      {"PATCH", design + "/items/" + item_, json{{"params", {{"SERIAL_NO", std::string(1 << 20, '7')}}}}.dump(), 400,
       "SERIAL_NO holds 1048576 characters, more than the 64 it may hold"},
      {"PATCH", "/maker-profile", json{{"patch", {{"MAKER_LETTERMARK", std::string(256 * 1024 + 1, 'x')}}}}.dump(),
       400, "MAKER_LETTERMARK holds 262145 characters, more than the 262144 it may hold"},
      {"PATCH", "/maker-profile", json{{"patch", {{"MAKER_LOGO", std::string(1 << 20, 'x')}}}}.dump(), 400,
       "MAKER_LOGO holds 1048576 characters, more than the 262144 it may hold"},
      {"PATCH", "/machine", json{{"patch", {{"PIN_HOLES", pins}}}}.dump(), 400,
       "PIN_HOLES holds more than 10 elements, the most it may hold"},
      {"PUT", "/stock-library/Oak", json{{"params", {{"MATERIAL", std::string(4097, 'o')}}}}.dump(), 400,
       "MATERIAL holds 4097 characters, more than the 4096 it may hold"},
      // Within its bound, but a megabyte of bytes: the file would pass its reader's limit.
      {"PATCH", "/maker-profile", json{{"patch", {{"MAKER_LOGO", wide_art}}}}.dump(), 422,
       "failed to save the maker profile: " + folder_.path() + "/kolvo.toml: the settings would take "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.url + " " + c.body.substr(0, 60));
    const HttpAnswer answer = call(c.method, c.url, c.body);
    EXPECT_EQ(answer.status, c.status) << answer.body.substr(0, 300);
    const json refusal = json::parse(answer.body, nullptr, false);
    EXPECT_TRUE(refusal.value("message", "").starts_with(c.message)) << answer.body.substr(0, 300);
    EXPECT_EQ(snapshot(), before);
  }
  // The settings still read, and a save within the bounds lands.
  EXPECT_EQ(json::parse(call("GET", "/machine").body)["BED_X"], 1200);
  const HttpAnswer saved = call("PATCH", "/maker-profile", json{{"patch", {{"MAKER_LOGO", "<svg/>"}}}}.dump());
  ASSERT_EQ(saved.status, 200) << saved.body.substr(0, 300);
  EXPECT_EQ(json::parse(call("GET", "/maker-profile").body)["MAKER_LOGO"], "<svg/>");
}

// The settings forms' keys, as each form is served, through every route that
// takes them: a number given as text, a text given as true or an object,
// each bound missed, a list's member of the wrong kind.
TEST_F(RequestSchemas, EverySettingsKeysRefusedValuesAnswer400NamingIt) {
  const Snapshot before = snapshot();
  struct Form {
    std::string schema_path;
    std::string method;
    std::string url;
    std::string member;  // the body member that holds the values
  };
  const json stock_form = json::parse(call("GET", "/setup/schema").body);
  const std::vector<Form> forms = {
      {"/setup/schema", "PATCH", "/setup", "patch"},
      {"/machine/schema", "PATCH", "/machine", "patch"},
      {"/maker-profile/schema", "PATCH", "/maker-profile", "patch"},
      {"", "PATCH", "/designs/" + id_ + "/stock", "patch"},
      {"", "PATCH", "/designs/" + id_ + "/stocks/" + stock_, "patch"},
      {"", "POST", "/designs/" + id_ + "/stocks", "params"},
      {"", "PUT", "/stock-library/Oak", "params"},
  };
  std::size_t keys = 0;
  for (const Form& form : forms) {
    SCOPED_TRACE(form.method + " " + form.url);
    const json served = form.schema_path.empty() ? json::parse(call("GET", "/stock").body)
                                                 : json::parse(call("GET", form.schema_path).body);
    ASSERT_TRUE(served.contains("properties")) << served.dump().substr(0, 200);
    for (const auto& [key, property] : served["properties"].items()) {
      SCOPED_TRACE(key);
      ++keys;
      std::vector<BadValue> values = bad_values(property);
      if (property.value("type", "") == "string") values.push_back({json::object(), "an object for a text"});
      for (const BadValue& bad : values) {
        SCOPED_TRACE(bad.what);
        expect_refused(form.method, form.url, json{{form.member, {{key, bad.value}}}}, key, before);
      }
    }
    // A key the stock form does not name is no stock setting.
    if (form.schema_path.empty())
      expect_refused(form.method, form.url, json{{form.member, {{"NO_SUCH_KEY", 1}}}}, "NO_SUCH_KEY", before);
  }
  EXPECT_GT(keys, 96u);
  EXPECT_EQ(snapshot(), before);
}

// The values the item form refuses as sent: a number given as text, a list's
// member as text or null, a text given as true or an object.
TEST_F(RequestSchemas, ItemParametersAreTheKindTheirFormSays) {
  const Snapshot before = snapshot();
  const std::string url = "/designs/" + id_ + "/items/" + item_;
  const std::vector<std::pair<json, std::string>> cases = {
      {{{"SIZE", "custom"}, {"L", "300"}}, "L = '300' is not a number; L takes a number in [30, 1000]"},
      {{{"SIZE", "custom"}, {"W", "200"}}, "W = '200' is not a number; W takes a number in [30, 1000]"},
      {{{"LAYOUT", {"2", "2"}}}, "LAYOUT[0] = '2' is not a whole number; LAYOUT[0] takes a whole number in [1, 20]"},
      {{{"MAKER_NAME", true}}, "MAKER_NAME = true is not a text; MAKER_NAME takes a text of at most 4096 characters"},
      {{{"MAKER_NAME", json::object()}}, "MAKER_NAME = an object is not a text; MAKER_NAME takes a text of at most 4096 characters"},
  };
  for (const auto& [params, message] : cases) {
    SCOPED_TRACE(params.dump().substr(0, 100));
    testing::expect_error(call("PATCH", url, json{{"params", params}}.dump()), 400, "invalid_params", message);
    EXPECT_EQ(snapshot(), before);
  }
}

// The found points one by one, with the sentences a user reads.
TEST_F(RequestSchemas, TheRefusalsSayWhatTheMemberTakes) {
  const Snapshot before = snapshot();
  const std::string design = "/designs/" + id_;
  struct Case {
    std::string method;
    std::string url;
    std::string body;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"PATCH", design + "/cam", R"({"tabs": []})", "tabs = a list is not an object; tabs takes an object or null"},
      {"PATCH", design + "/cam", R"({"cut_laser": {"power_percent": 101}})",
       "cut_laser.power_percent = 101 is outside [1, 100]"},
      {"PATCH", design + "/cam", R"({"cut_depth_per_pass_mm": -1})", "cut_depth_per_pass_mm = -1 is outside [0, 100]"},
      {"PATCH", design + "/cam", R"({"sharpness": 3})",
       "unknown field `sharpness`; the body takes only engrave_tool, cut_tool, tabs, material, score_outlines, "
       "engrave_machine, cut_machine, fill_mode, fill_depth_mm, engrave_laser, cut_laser, outline_filled, fill_tool, "
       "fill_laser, fill_beam_compensation, engrave_depth_mm, pocket_auto_tabs, pocket_area_threshold_mm2, "
       "cut_depth_per_pass_mm, veneer_tool, veneer_laser, ramp_angle_deg, entry_mode, pocket_tabbed_slugs and machine"},
      {"PATCH", design + "/items/" + item_, R"({"placing": []})",
       "placing = a list is not an object; placing takes an object or null"},
      {"PATCH", design + "/items/" + item_, R"({"placing": {"mode": "fixed", "width": 1e308}})",
       "placing.width = 1e308 is above 3000"},
      {"POST", design + "/layout/place", R"({"piece_id": "p", "board": 0, "x": 1e308, "y": 0})",
       "x = 1e308 is outside [-3000, 6000]"},
      {"POST", design + "/layout/place", R"({"piece_id": "p", "board": 0, "x": 1000000, "y": 0})",
       "x = 1000000 is outside [-3000, 6000]"},
      {"POST", design + "/export-job", R"({"panel": -1})", "panel = -1 is outside [1, 2147483647]"},
      {"POST", design + "/items/" + item_ + "/decals",
       R"({"part": "p", "kind": "text", "payload": "x", "block": "b", "width": -0.0, "height": 5e-324, "x": -1e308})",
       "x = -1e308 is outside [-3000, 3000]"},
      {"GET", design + "/sheet?board=NaN", "", "board = 'NaN' is not a number; board takes a number in [1, 3000]"},
      {"GET", design + "/sheet?board=4.9e-324", "", "board = 5e-324 is outside [1, 3000]"},
      {"GET", design + "/items/" + item_ + "/render?size=1e400", "",
       "size is a number past the range of a 64-bit float; size takes a whole number in [16, 4000]"},
      {"DELETE", design + "/kept-aside/x", "", "index = 'x' is not a whole number; index takes a whole number of at "
                                               "least 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.url + " " + c.body);
    testing::expect_error(call(c.method, c.url, c.body.empty() ? std::nullopt : std::optional<std::string>(c.body)),
                          400, "invalid_request", c.message);
  }
  EXPECT_EQ(snapshot(), before);
  // Within its bounds the same member lands, -0 taken as 0.
  const HttpAnswer depth = call("PATCH", design + "/cam", R"({"cut_depth_per_pass_mm": 2, "cut_laser": {"power_percent": 100}})");
  ASSERT_EQ(depth.status, 200) << depth.body;
  EXPECT_EQ(json::parse(depth.body)["cam"]["cut_laser"]["power_percent"], 100);
}

}  // namespace request_schemas_test
}  // namespace kolvo::server
