// What an outside client may send and what the server must refuse, on the
// real catalog through libcurl: item parameters against their product's own
// form, stock settings against the stock form and decal fields against the
// decal schema, each refused with the parameter and its range named and the
// design left as it was; and what the schema lets through but the design
// cannot take as it is (a hand placement off its board, borders filling the
// board, a decal off its part, a depth through the stock, letters a font
// lacks), each warned of with no route left failing, and a product of arcs
// alone exported at its defaults on every machining.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/quoted_text.h"
#include "server/stock_library/stock_library.h"
#include "server/tests/route_fixture.h"
#include "tests/support/folder_tree.h"
#include "tests/support/run_command.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace value_checks_test {

using json = nlohmann::ordered_json;
using testing::HttpAnswer;

class ValueChecks : public testing::RouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts("/lib/library.toml"));
    ASSERT_NO_FATAL_FAILURE(serve());
    ASSERT_NO_FATAL_FAILURE(create_design());
  }

  std::string design_path() const { return "/designs/" + id_; }
  json design() { return json::parse(call("GET", design_path()).body, nullptr, false); }
  std::uint64_t revision() { return design()["revision"].get<std::uint64_t>(); }
  // The new item's id, added by addItem.
  std::string add(const std::string& product) {
    const HttpAnswer added = call("POST", design_path() + "/items", json{{"product", product}}.dump());
    EXPECT_EQ(added.status, 201) << added.body;
    const json body = json::parse(added.body, nullptr, false);
    if (!body.is_object() || body["items"].empty()) return {};
    return body["items"].back()["id"].get<std::string>();
  }
  json item(const std::string& id) {
    const json whole = design();
    for (const json& entry : whole["items"])
      if (entry["id"] == id) return entry;
    return nullptr;
  }
};

// Each value stored today and refused now, with the sentence that names the
// parameter and what it takes; the item, the design and its revision stay.
TEST_F(ValueChecks, ItemParametersOutsideTheirProductsFormAreRefused) {
  const std::string tray = add("tray");
  const std::string box = add("project_box");
  const std::string rack = add("rack_blank");
  struct Case {
    std::string item;
    json params;
    std::string message;
  };
  const std::vector<Case> refused = {
      {tray, {{"SIZE", "custom"}, {"L", 100000}}, "L = 100000 is outside [30, 1000]"},
      // Far past any bound, in exponent form rather than 309 digits.
      {tray, {{"SIZE", "custom"}, {"L", 1e308}}, "L = 1e308 is outside [30, 1000]"},
      {rack, {{"U", -1e300}}, "U = -1e300 is outside [1, 8]"},
      {tray, {{"SIZE", "custom"}, {"L", "long"}}, "L = 'long' is not a number; L takes a number in [30, 1000]"},
      {box, {{"LID", "maybe"}}, "LID = 'maybe' is not one of [none, full]"},
      {box, {{"LID", 1}}, "LID = 1 is not one of [none, full]"},
      {rack, {{"U", 9}}, "U = 9 is outside [1, 8]"},
      {rack, {{"U", 0}}, "U = 0 is outside [1, 8]"},
      {rack, {{"U", 1.5}}, "U = 1.5 is not a whole number; U takes a whole number in [1, 8]"},
      {rack, {{"U", true}}, "U = true is not a whole number; U takes a whole number in [1, 8]"},
      {rack, {{"U", "3"}}, "U = '3' is not a whole number; U takes a whole number in [1, 8]"},
      {rack, {{"NO_SUCH_PARAM", 1}}, "rack_blank item sets an unknown parameter \"NO_SUCH_PARAM\""},
      {tray, {{"LAYOUT", {2, 0}}}, "LAYOUT[1] = 0 is outside [1, 20]"},
      {tray, {{"LAYOUT", "2x2"}}, "LAYOUT = '2x2' is not a list; LAYOUT takes a list"},
      {tray, {{"MAKER_NAME", 5}}, "MAKER_NAME = 5 is not a text; MAKER_NAME takes a text of at most 4096 characters"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.params.dump());
    const json before = item(c.item)["params"];
    const std::uint64_t at = revision();
    testing::expect_error(call("PATCH", design_path() + "/items/" + c.item, json{{"params", c.params}}.dump()), 400,
                          "invalid_params", c.message);
    EXPECT_EQ(item(c.item)["params"], before);
    EXPECT_EQ(revision(), at);
  }
  // A value within the form still lands.
  ASSERT_EQ(call("PATCH", design_path() + "/items/" + rack, R"({"params": {"U": 3}})").status, 200);
  EXPECT_EQ(item(rack)["params"]["U"], 3);
}

// A component's parameters are laid over the saved item's and checked the same
// way (the component route answers its own 422); the component itself still
// adds back, and a checked item duplicates.
TEST_F(ValueChecks, ComponentParametersAreCheckedOnIntake) {
  const std::string rack = add("rack_blank");
  const HttpAnswer saved =
      call("POST", design_path() + "/save-component", json{{"name", "blank"}, {"item_id", rack}}.dump());
  ASSERT_EQ(saved.status, 201) << saved.body;
  const std::uint64_t at = revision();
  testing::expect_error(call("POST", design_path() + "/components",
                             json{{"name", "blank"}, {"params", {{"U", 9}}}}.dump()),
                        422, "not_added", "U = 9 is outside [1, 8]");
  testing::expect_error(call("POST", design_path() + "/components",
                             json{{"name", "blank"}, {"params", {{"NO_SUCH_PARAM", 1}}}}.dump()),
                        422, "not_added", "rack_blank item sets an unknown parameter \"NO_SUCH_PARAM\"");
  EXPECT_EQ(revision(), at);
  EXPECT_EQ(design()["items"].size(), 1u);
  const HttpAnswer added = call("POST", design_path() + "/components", json{{"name", "blank"}, {"params", {{"U", 2}}}}.dump());
  ASSERT_EQ(added.status, 201) << added.body;
  EXPECT_EQ(json::parse(added.body)["items"].back()["params"]["U"], 2);
  ASSERT_EQ(call("POST", design_path() + "/items/" + rack + "/duplicate").status, 201);
  EXPECT_EQ(design()["items"].size(), 3u);
}

// Stock settings against the stock form, on the design's stock and on an
// added one.
TEST_F(ValueChecks, StockSettingsOutsideTheStockFormAreRefused) {
  const HttpAnswer added = call("POST", design_path() + "/stocks", R"({"name": "thin"})");
  ASSERT_EQ(added.status, 201) << added.body;
  const json stocks = json::parse(added.body)["stocks"];
  ASSERT_EQ(stocks.size(), 2u) << added.body;
  const std::string other = stocks[1]["id"];
  struct Case {
    json patch;
    std::string message;
  };
  const std::vector<Case> refused = {
      {{{"SHEET_W", "wide"}}, "SHEET_W = 'wide' is not a number; SHEET_W takes a number in [10, 3000]"},
      {{{"SHEET_W", -5}}, "SHEET_W = -5 is outside [10, 3000]"},
      {{{"MACHINING", "plasma"}}, "MACHINING = 'plasma' is not one of [router_laser, router, laser]"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.patch.dump());
    const json before = design()["stocks"];
    testing::expect_error(call("PATCH", design_path() + "/stock", json{{"patch", c.patch}}.dump()), 400,
                          "invalid_params", c.message);
    testing::expect_error(call("PATCH", design_path() + "/stocks/" + other, json{{"patch", c.patch}}.dump()), 400,
                          "invalid_params", c.message);
    testing::expect_error(call("POST", design_path() + "/stocks", json{{"params", c.patch}}.dump()), 400,
                          "invalid_params", c.message);
    EXPECT_EQ(design()["stocks"], before);
    // The setup's stock values the same way; a library stock that holds such
    // a value does not come into the design.
    testing::expect_error(call("PATCH", "/setup", json{{"patch", c.patch}}.dump()), 400, "invalid_params", c.message);
    testing::expect_error(call("PUT", "/stock-library/odd", json{{"params", c.patch}}.dump()), 400,
                          "invalid_params", c.message);
    ASSERT_TRUE(save_stock_library(folder_.path() + "/lib/stock-library.toml", {LibraryStock{"odd", c.patch}}));
    testing::expect_error(call("POST", design_path() + "/stocks", R"({"library": "odd"})"), 400, "invalid_params",
                          c.message);
    EXPECT_EQ(design()["stocks"], before);
  }
  EXPECT_EQ(json::parse(call("GET", "/setup").body, nullptr, false)["stock"], json::object());
}

// Decal fields against the decal schema, on every road a decal takes.
TEST_F(ValueChecks, DecalFieldsOutsideTheDecalSchemaAreRefused) {
  const std::string tray = add("tray");
  const json decal = {{"part", "bottom"}, {"kind", "qr"},  {"payload", "kolvo"},
                      {"block", "logo"},  {"width", 20},   {"height", 20}};
  const std::string decals = design_path() + "/items/" + tray + "/decals";
  const HttpAnswer placed = call("POST", decals, decal.dump());
  ASSERT_EQ(placed.status, 201) << placed.body;
  const std::string decal_id = item(tray)["decals"][0]["id"];
  struct Case {
    json fields;
    std::string message;  // the item route names the decal by its place
  };
  const std::vector<Case> refused = {
      {{{"qr_level", "Z"}}, "qr_level = 'Z' is not one of [L, M, Q, H]"},
      {{{"qr_level", "l"}}, "qr_level = 'l' is not one of [L, M, Q, H]"},
      {{{"qr_encoding", "base64"}}, "qr_encoding = 'base64' is not one of [compact, verbatim]"},
      {{{"width", -1e308}}, "width = -1e308 is outside [0, 3000]"},
      {{{"width", 1e308}}, "width = 1e308 is outside [0, 3000]"},
      {{{"height", "20"}}, "height = '20' is not a number; height takes a number in [0, 3000] or null"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.fields.dump());
    const json before = item(tray)["decals"];
    json whole = decal;
    whole.update(c.fields);
    testing::expect_error(call("POST", decals, whole.dump()), 400, "invalid_request", c.message);
    testing::expect_error(call("PATCH", decals + "/" + decal_id, c.fields.dump()), 400, "invalid_request", c.message);
    testing::expect_error_start(call("PATCH", design_path() + "/items/" + tray, json{{"decals", {whole}}}.dump()),
                                400, "invalid_request", "decals[0]." + c.message.substr(0, c.message.find(" = ")));
    EXPECT_EQ(item(tray)["decals"], before);
  }
}

// Every writable text of every route holds at most 4096 characters and every
// stock setting is of its entry's kind and bounds, the stock library's
// included; each refusal names the field, and the neighbour just inside the
// bound lands.
TEST_F(ValueChecks, TextsPastTheCapAndValuesOffTheStockFormAreRefusedOnEveryRoute) {
  const HttpAnswer added = call("POST", design_path() + "/stocks", R"({"name": "thin"})");
  ASSERT_EQ(added.status, 201) << added.body;
  const std::string other = json::parse(added.body)["stocks"][1]["id"];
  const std::string tray = add("tray");
  const std::string fits(4096, 'n');
  const std::string over = fits + "n";
  // Counted in characters, not bytes: 4096 two-byte letters fit.
  std::string wide;
  for (int i = 0; i < 4096; ++i) wide += "\u00e9";
  const std::string stock_routes[] = {"PATCH " + design_path() + "/stock", "PATCH " + design_path() + "/stocks/" + other,
                                      "POST " + design_path() + "/stocks", "PUT /stock-library/odd"};
  const auto stock_body = [](const std::string& route, const json& values) {
    return route.starts_with("PATCH") ? json{{"patch", values}} : json{{"params", values}};
  };
  struct Case {
    std::string route;  // "METHOD path"; "stock" for each route that takes stock settings
    json body;
    int status;  // 400 refused, else what the route answers
    std::string message;
  };
  const std::vector<Case> cases = {
      {"PATCH /maker-profile", {{"patch", {{"MAKER_NAME", fits}}}}, 200, ""},
      {"PATCH /maker-profile", {{"patch", {{"MAKER_NAME", wide}}}}, 200, ""},
      {"PATCH /maker-profile", {{"patch", {{"MAKER_NAME", over}}}}, 400,
       "MAKER_NAME holds 4097 characters, more than the 4096 it may hold"},
      {"PATCH /maker-profile", {{"patch", {{"MAKER_NAME", std::string(1 << 20, 'm')}}}}, 400,
       "MAKER_NAME holds 1048576 characters, more than the 4096 it may hold"},
      {"PATCH /maker-profile", {{"patch", {{"MAKER_URL", over}}}}, 400,
       "MAKER_URL holds 4097 characters, more than the 4096 it may hold"},
      {"PATCH /setup", {{"patch", {{"MATERIAL", over}}}}, 400,
       "MATERIAL holds 4097 characters, more than the 4096 it may hold"},
      {"PATCH " + design_path() + "/cam", {{"engrave_tool", fits}}, 200, ""},
      // The CAM settings' texts by the document's schema of the patch.
      {"PATCH " + design_path() + "/cam", {{"engrave_tool", over}}, 400,
       "engrave_tool holds 4097 characters, more than the 4096 it may hold"},
      {"PATCH " + design_path() + "/cam", {{"engrave_laser", {{"name", over}}}}, 400,
       "unknown field `engrave_laser.name`; engrave_laser takes only power_percent, speed_mm and empty"},
      {"stock", {{"MATERIAL", fits}}, 0, ""},
      {"stock", {{"MATERIAL", over}}, 400, "MATERIAL holds 4097 characters, more than the 4096 it may hold"},
      {"stock", {{"SHEET_W", "wide"}}, 400,
       "SHEET_W = 'wide' is not a number; SHEET_W takes a number in [10, 3000]"},
      {"stock", {{"SHEET_W", 5000}}, 400, "SHEET_W = 5000 is outside [10, 3000]"},
      {"stock", {{"SHEET_W", 500}}, 0, ""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> routes =
        c.route == "stock" ? std::vector<std::string>(std::begin(stock_routes), std::end(stock_routes))
                           : std::vector<std::string>{c.route};
    for (const std::string& route : routes) {
      const std::string body = c.route == "stock" ? stock_body(route, c.body).dump() : c.body.dump();
      SCOPED_TRACE(route + " " + body.substr(0, 120));
      const std::size_t space = route.find(' ');
      const std::string method = route.substr(0, space);
      const std::string path = route.substr(space + 1);
      const json stocks = design()["stocks"];
      const HttpAnswer answer = call(method, path, body);
      if (c.status == 400) {
        testing::expect_error(answer, 400, path.ends_with("/cam") ? "invalid_request" : "invalid_params", c.message);
        EXPECT_EQ(design()["stocks"], stocks);
      } else {
        EXPECT_LT(answer.status, 300) << answer.body.substr(0, 300);
      }
    }
  }
  // What was refused was not kept.
  const json maker = json::parse(call("GET", "/maker-profile").body, nullptr, false);
  EXPECT_EQ(maker["MAKER_NAME"].get<std::string>().size(), 4096u * 2) << "the last name that fitted stays";

  // A decal's block finish is one of the finishes there are.
  const json decal = {{"part", "bottom"}, {"kind", "qr"},  {"payload", "kolvo"},  {"block", "logo"},
                      {"width", 20},      {"height", 20},  {"fill_finish", "hatch"}};
  testing::expect_error(call("POST", design_path() + "/items/" + tray + "/decals", decal.dump()), 400,
                        "invalid_request", "fill_finish = 'hatch' is not one of [inherit, fill, outline]");
  testing::expect_error(call("PATCH", design_path() + "/items/" + tray, json{{"fill_finish", "hatch"}}.dump()), 400,
                        "invalid_request", "fill_finish = 'hatch' is not one of [inherit, fill, outline]");
}

// A path is used as the system reads it: one with a NUL would be cut there
// and name another file, so it is refused on every route that names a file
// or a folder; the folder routes refuse every control character, while a
// design path takes any other name the file system allows (below).
TEST_F(ValueChecks, PathsWithControlCharactersAreRefused) {
  const std::string base = folder_.path() + "/x";
  const std::vector<std::string> paths = {base + std::string(1, '\0') + ".kolvo", base + ".kolvo" + std::string(1, '\0') + "y",
                                          base + "\n.kolvo", base + "\x7f.kolvo"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(test_support::shell_quoted(path));
    const std::string code = path.find('\0') != std::string::npos ? "0000" : path.find('\n') != std::string::npos ? "000A" : "007F";
    if (code == "0000") {
      testing::expect_error(call("POST", design_path() + "/save", json{{"design_path", path}}.dump()), 400,
                            "invalid_request", "design_path holds the control character U+0000; a path is plain text");
      testing::expect_error(call("POST", "/designs/load", json{{"design_path", path}, {"discard_unsaved", true}}.dump()), 400,
                            "invalid_request", "design_path holds the control character U+0000; a path is plain text");
    }
    testing::expect_error(call("POST", design_path() + "/export/files", json{{"dir", path}}.dump()), 400,
                          "invalid_request", "dir holds the control character U+" + code + "; a path is plain text");
    testing::expect_error(call("POST", design_path() + "/export-job", json{{"folder", path}}.dump()), 400,
                          "invalid_request", "folder holds the control character U+" + code + "; a path is plain text");
  }
  for (const auto& [name, bytes] : test_support::folder_tree(folder_.path())) EXPECT_FALSE(name.starts_with("x")) << name;
}

// A design whose name holds a line feed or DEL, as the file system allows:
// saved and opened like any other, and named quoted and escaped in every
// message, so no message breaks its line.
TEST_F(ValueChecks, ADesignPathTheFileSystemAcceptsIsSavedAndOpened) {
  add("tray");
  for (const std::string name : {"two\nlines.kolvo", "del\x7f.kolvo"}) {
    SCOPED_TRACE(test_support::shell_quoted(name));
    const std::string path = folder_.path() + "/" + name;
    const HttpAnswer saved = call("POST", design_path() + "/save", json{{"design_path", path}}.dump());
    ASSERT_EQ(saved.status, 204) << saved.body;
    ASSERT_TRUE(std::filesystem::exists(path));
    const HttpAnswer loaded = call("POST", "/designs/load", json{{"design_path", path}, {"discard_unsaved", true}}.dump());
    ASSERT_EQ(loaded.status, 201) << loaded.body;
    const json opened = json::parse(loaded.body);
    EXPECT_EQ(opened["file"], path);
    EXPECT_EQ(opened["saved"], true);
    EXPECT_EQ(opened["items"].size(), 1u);
    id_ = opened["id"];
    const std::string gone = folder_.path() + "/gone-" + name;
    const HttpAnswer missing = call("POST", "/designs/load", json{{"design_path", gone}, {"discard_unsaved", true}}.dump());
    testing::expect_error(missing, 422, "not_loadable",
                          "failed to load design from " + quoted_text(gone) + ": cannot read " + quoted_text(gone) +
                              ": No such file or directory");
  }
}

// A save writes over a design it may replace, never over another file unless
// the request says so.
TEST_F(ValueChecks, SavingOverAFileThatIsNoDesignNeedsReplace) {
  add("tray");
  const std::string notes = folder_.path() + "/notes.txt";
  ASSERT_TRUE(test_support::write_whole_file(notes, "my notes\n"));
  testing::expect_error(call("POST", design_path() + "/save", json{{"design_path", notes}}.dump()), 422, "not_saved",
                        "failed to save design to " + notes +
                            ": the file there is not a Kolvo design; save with \"replace\": true to write over it");
  EXPECT_EQ(test_support::file_text(notes), "my notes\n");

  // A design saves over itself, and over an empty file, without asking.
  const std::string design_file = folder_.path() + "/tray.kolvo";
  ASSERT_EQ(call("POST", design_path() + "/save", json{{"design_path", design_file}}.dump()).status, 204);
  ASSERT_EQ(call("POST", design_path() + "/save", json{{"design_path", design_file}}.dump()).status, 204);
  const std::string empty = folder_.path() + "/empty.kolvo";
  ASSERT_TRUE(test_support::write_whole_file(empty, ""));
  ASSERT_EQ(call("POST", design_path() + "/save", json{{"design_path", empty}}.dump()).status, 204);

  // Told to replace, the save writes over the notes, and the result loads.
  ASSERT_EQ(call("POST", design_path() + "/save", json{{"design_path", notes}, {"replace", true}}.dump()).status, 204);
  EXPECT_NE(test_support::file_text(notes), "my notes\n");
  ASSERT_EQ(call("POST", "/designs/load", json{{"design_path", notes}, {"discard_unsaved", true}}.dump()).status, 201);
}

TEST_F(ValueChecks, LeafKeychainExportsAtItsDefaultsOnEveryMachining) {
  const std::string fob = add("keychain");
  ASSERT_EQ(call("PATCH", design_path() + "/items/" + fob, R"({"params": {"OUTLINE": "leaf"}})").status, 200);
  for (const std::string machining : {"router_laser", "router"}) {
    for (const double t : {3.0, 5.0, 12.0}) {
      SCOPED_TRACE(machining + " T " + std::to_string(t));
      ASSERT_EQ(call("PATCH", design_path() + "/stock", json{{"patch", {{"MACHINING", machining}, {"T", t}}}}.dump()).status, 200);
      const HttpAnswer warnings = call("GET", design_path() + "/warnings");
      EXPECT_EQ(warnings.body.find("surviving stock"), std::string::npos) << warnings.body;
      const HttpAnswer exported = call("POST", design_path() + "/export", "{}");
      EXPECT_EQ(exported.status, 200) << exported.body.substr(0, 400);
    }
  }
}

// The outline of four arcs at sizes across its form, each alone on a router
// stock: the board's tabs are planned (the route the sheet view and every
// export share) and no note says it cannot be held.
TEST_F(ValueChecks, LeafKeychainsOfEverySizeAreHeld) {
  const std::string fob = add("keychain");
  ASSERT_EQ(call("PATCH", design_path() + "/stock", R"({"patch": {"MACHINING": "router"}})").status, 200);
  int tried = 0;
  for (const double l : {30.0, 42.0, 55.0, 80.0, 150.0}) {
    for (const double w : {15.0, 25.0, 40.0, 80.0}) {
      SCOPED_TRACE("L " + std::to_string(l) + " W " + std::to_string(w));
      const HttpAnswer set = call("PATCH", design_path() + "/items/" + fob,
                                  json{{"params", {{"OUTLINE", "leaf"}, {"QR_CODE", "none"}, {"L", l}, {"W", w}}}}.dump());
      // A size the fob cannot take is refused in a maker's words, not held.
      if (set.status == 400 && set.body.find("invalid_params") != std::string::npos) continue;
      ASSERT_EQ(set.status, 200) << set.body;
      ++tried;
      const HttpAnswer tabs = call("GET", design_path() + "/tabs");
      EXPECT_EQ(tabs.status, 200) << tabs.body;
      const json points = json::parse(tabs.body, nullptr, false);
      EXPECT_TRUE(points.is_array() && !points.empty()) << tabs.body;
      EXPECT_EQ(call("GET", design_path() + "/warnings").body.find("surviving stock"), std::string::npos);
    }
  }
  EXPECT_GE(tried, 12);
}

// A name with letters the line font lacks: the item, the design's warnings
// and the job's README each say which letters are left out of which text.
TEST_F(ValueChecks, LettersAFontLacksAreWarnedOnTheItemTheDesignAndTheReadme) {
  const std::string name = "Zo\u00eb \u00dcnal \u2014 \u65e5\u672c";
  const std::string said = "'" + name + "' is engraved without \u00eb, \u00dc, \u2014, \u65e5 and \u672c";
  const std::string sign = add("desk_sign");
  ASSERT_EQ(call("PATCH", design_path() + "/items/" + sign, json{{"params", {{"TEXT", name}}}}.dump()).status, 200);
  const json design = json::parse(call("GET", design_path()).body, nullptr, false);
  ASSERT_TRUE(design.is_object());
  EXPECT_NE(design["items"][0].dump(-1, ' ', false).find(said), std::string::npos) << design["items"][0].dump();
  // The design's warnings give the fact its own code, for the item's text
  // and for a text decal's alike.
  ASSERT_EQ(call("POST", design_path() + "/items/" + sign + "/decals",
                 json{{"part", "front"}, {"kind", "text"}, {"payload", "\u00c6r\u00f8"}, {"x", 10}, {"y", 10},
                      {"width", 20}, {"height", 5}, {"block", "logo"}}
                     .dump())
                .status,
            201);
  const std::string warnings = call("GET", design_path() + "/warnings").body;
  const json listed = json::parse(warnings, nullptr, false);
  ASSERT_TRUE(listed.is_array()) << warnings;
  std::vector<std::string> lettering;
  for (const json& warning : listed) {
    const std::string message = warning["message"].get<std::string>();
    if (message.find(" is engraved without ") == std::string::npos) continue;
    EXPECT_EQ(warning["code"], "letters_without_glyph") << message;
    lettering.push_back(message);
  }
  ASSERT_EQ(lettering.size(), 2u) << warnings;
  EXPECT_NE(lettering[0].find(said), std::string::npos) << lettering[0];
  EXPECT_NE(lettering[1].find("'\u00c6r\u00f8' is engraved without \u00c6 and \u00f8"), std::string::npos)
      << lettering[1];
  const std::string folder = folder_.path() + "/job";
  const HttpAnswer exported =
      call("POST", design_path() + "/export-job",
           json{{"folder", folder}, {"gcode", false}, {"models", false}, {"printed", false}, {"guides", false}}.dump());
  ASSERT_EQ(exported.status, 200) << exported.body;
  EXPECT_NE(test_support::file_text(folder + "/README.txt").find(said), std::string::npos);
}

// A hand placement that overhangs its board is kept, as the layout keeps
// every pose the maker makes, but the design's warnings name it, the sheet
// is still drawn and the export refuses it with a sentence.
TEST_F(ValueChecks, AnOverhangingPlacementIsWarnedAndLeavesNoRouteFailing) {
  add("tray");
  ASSERT_EQ(call("POST", design_path() + "/layout/mode", R"({"mode":"manual"})").status, 200);
  const json layout = json::parse(call("GET", design_path() + "/layout").body, nullptr, false);
  ASSERT_TRUE(layout.is_object() && !layout["placements"].empty()) << layout.dump();
  const std::string piece = layout["placements"][0]["piece_id"].get<std::string>();
  for (const double x : {-30.0, 1150.0, 5000.0}) {
    SCOPED_TRACE("x " + std::to_string(x));
    const HttpAnswer placed =
        call("POST", design_path() + "/layout/place",
             json{{"piece_id", piece}, {"board", 1}, {"x", x}, {"y", 10.0}, {"rotation_deg", 0}}.dump());
    ASSERT_EQ(placed.status, 200) << placed.body;
    for (const std::string face : {"front", "back"}) {
      const HttpAnswer sheet = call("GET", design_path() + "/sheet?face=" + face);
      EXPECT_EQ(sheet.status, 200) << sheet.body.substr(0, 300);
      EXPECT_NE(sheet.body.find("<svg"), std::string::npos);
    }
    for (const std::string view : {"/tabs", "/placements", "/sizing", "/layout", ""})
      EXPECT_EQ(call("GET", design_path() + view).status, 200) << view;
    const std::string warnings = call("GET", design_path() + "/warnings").body;
    EXPECT_NE(warnings.find("{\"code\":\"piece_off_board\",\"message\":\"part '"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("on panel 2 extends outside the 1200 \u00d7 600 mm board"), std::string::npos) << warnings;
    const HttpAnswer exported = call("POST", design_path() + "/export", "{}");
    EXPECT_NE(exported.status, 200);
    EXPECT_NE(exported.body.find("place or fix every piece"), std::string::npos) << exported.body;
  }
  // Moved back onto its board, nothing is said.
  ASSERT_EQ(call("POST", design_path() + "/layout/place",
                 json{{"piece_id", piece}, {"board", 1}, {"x", 10.0}, {"y", 10.0}, {"rotation_deg", 0}}.dump())
                .status,
            200);
  EXPECT_EQ(call("GET", design_path() + "/warnings").body.find("piece_off_board"), std::string::npos);
}

// Values the schema lets through that the design cannot take as they are:
// each is taken with a warning in the design's warnings that names the value
// and what it passes, and every view of the design still answers.
TEST_F(ValueChecks, ValuesTheDesignCannotTakeAreWarnedAndLeaveNoRouteFailing) {
  const struct {
    std::string what;
    std::string method;
    std::string path;  // after the design's path; {item} is the item's id
    json body;
    std::string code;
    std::string warning;
  } cases[] = {
      {"borders wider than the board", "PATCH", "/stock", {{"patch", {{"BORDER_LEFT", 700}, {"BORDER_RIGHT", 600}}}},
       "product_warning",
       "the borders leave no room for parts on the board: the 5 mm clamping border on both sides and the extra "
       "borders (left 700 mm, right 600 mm) take 1310 mm of its 1200 mm width"},
      {"a decal far off its part", "POST", "/items/{item}/decals",
       {{"part", "front"}, {"kind", "text"}, {"payload", "HI"}, {"x", 2500}, {"y", 2000}, {"width", 20},
        {"height", 5}, {"block", "logo"}},
       "decal_off_part", "the text decal 'HI' on part 'front' lies off the part (its box x[2490.0, 2510.0]"},
      {"a decal over the part's edge", "POST", "/items/{item}/decals",
       {{"part", "front"}, {"kind", "rect"}, {"payload", ""}, {"x", 0}, {"y", 0}, {"width", 20}, {"height", 5},
        {"block", "logo"}},
       "decal_off_part", "on part 'front' reaches past the part's edge"},
      {"a 100 mm engrave depth on 5 mm stock", "PATCH", "/cam", {{"engrave_depth_mm", 100}}, "depth_through_stock",
       "The engrave depth of 100 mm is as deep as the 5 mm stock or deeper, so it would cut through the board"},
      {"a 100 mm fill depth on 5 mm stock", "PATCH", "/cam", {{"fill_depth_mm", 100}}, "depth_through_stock",
       "The fill depth of 100 mm is as deep as the 5 mm stock or deeper"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(create_design());
    const std::string sign = add("desk_sign");
    EXPECT_EQ(call("GET", design_path() + "/warnings").body.find(c.code == "product_warning" ? c.warning : c.code),
              std::string::npos)
        << "warned before the value is set";
    std::string path = c.path;
    if (const std::size_t at = path.find("{item}"); at != std::string::npos) path.replace(at, 6, sign);
    const HttpAnswer set = call(c.method, design_path() + path, c.body.dump());
    ASSERT_LT(set.status, 300) << set.body;
    const std::string warnings = call("GET", design_path() + "/warnings").body;
    EXPECT_NE(warnings.find("{\"code\":\"" + c.code + "\""), std::string::npos) << warnings;
    EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    for (const std::string view : {"", "/sheet", "/sheet?face=back", "/placements", "/sizing", "/layout", "/warnings"})
      EXPECT_EQ(call("GET", design_path() + view).status, 200) << view;
  }
}


// The values of the served document's request schemas at and past their
// range ends (zero, negative, huge), for stocks, the CAM settings, items,
// decals and hand placements, each on a fresh design holding a desk sign:
// every one is refused with a sentence naming the value and what it passes
// (the design and its revision left), taken with a warning of its code in
// the design's warnings, or harmless; after each, every read route of the
// design answers 200.
TEST_F(ValueChecks, EveryValueAtAndPastItsRangeIsRefusedWarnedOrHarmless) {
  // unchanged: taken as what the design already holds, so nothing changes and the revision stays.
  enum class Outcome { refused, warned, harmless, unchanged };
  using enum Outcome;
  struct Row {
    std::string what;
    std::string method;
    std::string path;  // after the design's path; {item} is the sign's id
    json body;         // "{piece}" is a piece's id, in manual layout
    Outcome outcome;
    std::string said;  // refused: in the sentence; warned: the code
  };
  const auto stock = [](const char* key, double value) { return json{{"patch", {{key, value}}}}; };
  const auto text_decal = [](double x, double y, double width) {
    return json{{"part", "front"}, {"kind", "text"}, {"payload", "HI"}, {"x", x}, {"y", y}, {"width", width},
                {"height", 5}, {"block", "logo"}};
  };
  const auto place = [](double x, double y, std::int64_t board, std::int64_t rotation) {
    return json{{"piece_id", "{piece}"}, {"board", board}, {"x", x}, {"y", y}, {"rotation_deg", rotation}};
  };
  json turned = text_decal(20, 10, 20);
  turned["quarter_turns"] = 1099511627776LL;
  json turned_back = text_decal(20, 10, 20);
  turned_back["quarter_turns"] = -3;
  json nowhere = text_decal(20, 10, 20);
  nowhere["part"] = "nowhere";
  const std::vector<Row> rows = {
      {"T 0", "PATCH", "/stock", stock("T", 0), refused, "T = 0 is outside [0.1, 30]"},
      {"T -5", "PATCH", "/stock", stock("T", -5), refused, "T = -5 is outside [0.1, 30]"},
      {"T 31", "PATCH", "/stock", stock("T", 31), refused, "T = 31 is outside [0.1, 30]"},
      {"T 1e308", "PATCH", "/stock", stock("T", 1e308), refused, "T = 1e308 is outside [0.1, 30]"},
      {"T 30", "PATCH", "/stock", stock("T", 30), refused, "the 30 mm stock leaves the ends of the 70 mm face no edge"},
      {"T 0.1", "PATCH", "/stock", stock("T", 0.1), warned, "depth_through_stock"},
      {"SHEET_W 10", "PATCH", "/stock", stock("SHEET_W", 10), warned, "product_warning"},
      {"SHEET_L 10", "PATCH", "/stock", stock("SHEET_L", 10), warned, "product_warning"},
      {"SHEET_W 3001", "PATCH", "/stock", stock("SHEET_W", 3001), refused, "SHEET_W = 3001 is outside [10, 3000]"},
      {"SHEET_L 0", "PATCH", "/stock", stock("SHEET_L", 0), refused, "SHEET_L = 0 is outside [10, 3000]"},
      {"a 3000 mm board", "PATCH", "/stock", json{{"patch", {{"SHEET_W", 3000}, {"SHEET_L", 3000}}}}, harmless, ""},
      {"CLAMP_BORDER 0", "PATCH", "/stock", stock("CLAMP_BORDER", 0), harmless, ""},
      {"CLAMP_BORDER 100", "PATCH", "/stock", stock("CLAMP_BORDER", 100), harmless, ""},
      {"CLAMP_BORDER 300", "PATCH", "/stock", stock("CLAMP_BORDER", 300), refused, "outside [0, 100]"},
      {"BORDER_LEFT 1000", "PATCH", "/stock", stock("BORDER_LEFT", 1000), harmless, ""},
      {"BORDER_TOP 1000", "PATCH", "/stock", stock("BORDER_TOP", 1000), warned, "product_warning"},
      {"BORDER_TOP 1001", "PATCH", "/stock", stock("BORDER_TOP", 1001), refused, "outside [0, 1000]"},
      {"TOOL 0.4", "PATCH", "/stock", stock("TOOL", 0.4), refused, "TOOL = 0.4 is outside [0.5, 12.7]"},
      {"TOOL 12.7", "PATCH", "/stock", stock("TOOL", 12.7), harmless, ""},
      {"KERF -0.1", "PATCH", "/stock", stock("KERF", -0.1), refused, "KERF = -0.1 is outside [0, 1]"},
      {"KERF 1", "PATCH", "/stock", stock("KERF", 1), harmless, ""},
      {"CURVE_TOL 0", "PATCH", "/stock", stock("CURVE_TOL", 0), refused, "CURVE_TOL = 0 is outside [0.001, 0.5]"},
      {"CURVE_TOL 0.5", "PATCH", "/stock", stock("CURVE_TOL", 0.5), harmless, ""},
      {"FIT_LOOSE 2", "PATCH", "/stock", stock("FIT_LOOSE", 2), harmless, ""},
      {"FIT_TIGHT 1", "PATCH", "/stock", stock("FIT_TIGHT", 1), harmless, ""},
      {"TAB_RECESS 5", "PATCH", "/stock", stock("TAB_RECESS", 5), harmless, ""},
      {"KEEP_STOCK 25", "PATCH", "/stock", stock("KEEP_STOCK", 25), harmless, ""},
      {"TRIM_WIDTH 10", "PATCH", "/stock", stock("TRIM_WIDTH", 10), harmless, ""},
      {"TRIM_LENGTH 300", "PATCH", "/stock", stock("TRIM_LENGTH", 300), harmless, ""},
      {"engrave depth 100", "PATCH", "/cam", {{"engrave_depth_mm", 100}}, warned, "depth_through_stock"},
      {"fill depth 100", "PATCH", "/cam", {{"fill_depth_mm", 100}}, warned, "depth_through_stock"},
      {"engrave depth 101", "PATCH", "/cam", {{"engrave_depth_mm", 101}}, refused, "outside [0, 100]"},
      {"fill depth -1", "PATCH", "/cam", {{"fill_depth_mm", -1}}, refused, "outside [0, 100]"},
      {"fill depth 0 (the default)", "PATCH", "/cam", {{"fill_depth_mm", 0}}, unchanged, ""},
      {"depth per pass 0 (from the bit)", "PATCH", "/cam", {{"cut_depth_per_pass_mm", 0}}, unchanged, ""},
      {"depth per pass 100", "PATCH", "/cam", {{"cut_depth_per_pass_mm", 100}}, harmless, ""},
      {"ramp 0", "PATCH", "/cam", {{"ramp_angle_deg", 0}}, refused, "ramp_angle_deg = 0 is outside (0, 90]"},
      {"ramp 90", "PATCH", "/cam", {{"ramp_angle_deg", 90}}, harmless, ""},
      {"ramp 91", "PATCH", "/cam", {{"ramp_angle_deg", 91}}, refused, "ramp_angle_deg = 91 is outside (0, 90]"},
      {"slug area 1e7", "PATCH", "/cam", {{"pocket_area_threshold_mm2", 1e7}}, harmless, ""},
      {"slug area -1", "PATCH", "/cam", {{"pocket_area_threshold_mm2", -1}}, refused, "outside [0, 10000000]"},
      {"tab size 0", "PATCH", "/cam", {{"tabs", {{"size", 0}}}}, refused, "tabs.size = 0 is outside (0, 100]"},
      {"tab size 1 (raised to 3)", "PATCH", "/cam", {{"tabs", {{"enabled", true}, {"size", 1}}}}, harmless, ""},
      {"tab size 100", "PATCH", "/cam", {{"tabs", {{"enabled", true}, {"size", 100}}}}, harmless, ""},
      {"laser power 101", "PATCH", "/cam", {{"cut_laser", {{"power_percent", 101}}}}, refused, "outside [1, 100]"},
      {"laser power 0", "PATCH", "/cam", {{"cut_laser", {{"power_percent", 0}}}}, refused,
       "cut_laser.power_percent = 0 is outside [1, 100]"},
      {"laser speed 0", "PATCH", "/cam", {{"cut_laser", {{"speed_mm", 0}}}}, refused,
       "cut_laser.speed_mm = 0 is outside (0, 1000000]"},
      {"laser speed 1e6", "PATCH", "/cam", {{"cut_laser", {{"speed_mm", 1e6}}}}, harmless, ""},
      {"quantity 0", "PATCH", "/items/{item}", {{"quantity", 0}}, refused, "quantity = 0 is outside [1, 2147483647]"},
      {"quantity 2^31", "PATCH", "/items/{item}", {{"quantity", 2147483648LL}}, refused, "outside [1, 2147483647]"},
      {"quantity 100000", "PATCH", "/items/{item}", {{"quantity", 100000}}, refused, "more than the 100000 one job"},
      {"quantity 5000", "PATCH", "/items/{item}", {{"quantity", 5000}}, refused,
       "the 25000 pieces cut from Baltic birch ply 5 mm are more than the 2000 one automatic nest places"},
      {"move to index 2^31-1", "POST", "/items/{item}/move", {{"index", 2147483647}}, refused,
       "index 2147483647 is outside the cut list of 1 items"},
      {"a text the font lacks", "PATCH", "/items/{item}", {{"params", {{"TEXT", "\u0141\u00f3d\u017a"}}}}, warned,
       "letters_without_glyph"},
      {"a text of spaces", "PATCH", "/items/{item}", {{"params", {{"TEXT", "   "}}}}, harmless, ""},
      {"the largest sign", "PATCH", "/items/{item}", {{"params", {{"SIZE", "custom"}, {"W", 600}, {"FACE", 200}}}},
       harmless, ""},
      {"the smallest sign", "PATCH", "/items/{item}", {{"params", {{"SIZE", "custom"}, {"W", 60}, {"FACE", 30}}}},
       refused, "the ends' 12.7 mm edges leave no room for a tab. Make the face higher or use thinner stock"},
      {"the tallest text", "PATCH", "/items/{item}", {{"params", {{"TEXT_H", 150}}}}, refused,
       "TEXT_H 150 mm does not fit this face; 40.8 mm is the most that does"},
      {"a second line at its largest", "PATCH", "/items/{item}",
       {{"params", {{"TEXT2", "gjpqy,"}, {"TEXT2_SIZE", 1.5}}}}, harmless, ""},
      {"a sign past its length", "PATCH", "/items/{item}", {{"params", {{"SIZE", "custom"}, {"W", 601}}}}, refused,
       "W = 601 is outside [60, 600]"},
      {"decal at 3000", "POST", "/items/{item}/decals", text_decal(3000, 3000, 20), warned, "decal_off_part"},
      {"decal at -3000", "POST", "/items/{item}/decals", text_decal(-3000, -3000, 20), warned, "decal_off_part"},
      {"decal at 3001", "POST", "/items/{item}/decals", text_decal(3001, 0, 20), refused,
       "x = 3001 is outside [-3000, 3000]"},
      {"decal 3000 wide", "POST", "/items/{item}/decals", text_decal(20, 10, 3000), warned, "decal_off_part"},
      {"decal of width 0", "POST", "/items/{item}/decals", text_decal(20, 10, 0), refused, "a decal needs a width above 0 mm"},
      {"decal turned 2^40 times", "POST", "/items/{item}/decals", turned, refused, "quarter_turns = 1099511627776"},
      {"decal turned -3 times", "POST", "/items/{item}/decals", turned_back, harmless, ""},
      {"decal on no part", "POST", "/items/{item}/decals", nowhere, refused, "targets part 'nowhere'"},
      {"placed at 6000", "POST", "/layout/place", place(6000, 6000, 1, 0), warned, "piece_off_board"},
      {"placed at -3000", "POST", "/layout/place", place(-3000, -3000, 1, 0), warned, "piece_off_board"},
      {"placed at 6001", "POST", "/layout/place", place(6001, 0, 1, 0), refused, "x = 6001 is outside [-3000, 6000]"},
      {"placed on board 10^6", "POST", "/layout/place", place(10, 10, 1000000, 0), refused,
       "a layout has at most 10000 boards"},
      {"placed turned 45", "POST", "/layout/place", place(10, 10, 1, 45), refused, "a multiple of 90, got 45"},
      {"placed turned 2^31-1", "POST", "/layout/place", place(10, 10, 1, 2147483647), refused,
       "a multiple of 90, got 2147483647"},
      {"placed turned -90", "POST", "/layout/place", place(300, 300, 0, -90), harmless, ""},
  };
  std::map<Outcome, int> counts;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ++counts[row.outcome];
    ASSERT_NO_FATAL_FAILURE(create_design());
    const std::string sign = add("desk_sign");
    std::string body = row.body.dump();
    if (row.path == "/layout/place") {
      ASSERT_EQ(call("POST", design_path() + "/layout/mode", R"({"mode":"manual"})").status, 200);
      const json layout = json::parse(call("GET", design_path() + "/layout").body, nullptr, false);
      ASSERT_TRUE(layout.is_object() && !layout["placements"].empty()) << layout.dump();
      body.replace(body.find("{piece}"), 7, layout["placements"][0]["piece_id"].get<std::string>());
    }
    std::string path = row.path;
    if (const std::size_t at = path.find("{item}"); at != std::string::npos) path.replace(at, 6, sign);
    const std::uint64_t at = revision();
    const std::string warned_before = call("GET", design_path() + "/warnings").body;
    const HttpAnswer set = call(row.method, design_path() + path, body);
    const std::string warnings = call("GET", design_path() + "/warnings").body;
    if (row.outcome == refused) {
      EXPECT_GE(set.status, 400) << set.body;
      EXPECT_LT(set.status, 500) << set.body;
      EXPECT_NE(set.body.find(row.said), std::string::npos) << set.body;
      EXPECT_EQ(revision(), at);
    } else if (row.outcome == unchanged) {
      EXPECT_LT(set.status, 300) << set.body;
      EXPECT_EQ(revision(), at);
    } else {
      EXPECT_LT(set.status, 300) << set.body;
      EXPECT_GT(revision(), at);
    }
    if (row.outcome == warned) {
      EXPECT_EQ(warned_before.find("\"code\":\"" + row.said + "\""), std::string::npos) << warned_before;
      EXPECT_NE(warnings.find("\"code\":\"" + row.said + "\""), std::string::npos) << warnings;
    }
    const std::vector<std::string> views = {"",        "/parts",  "/sheet",   "/sheet?face=back",
                                            "/tabs",   "/sizing", "/layout",  "/placements",
                                            "/warnings", "/items/" + sign + "/render",
                                            "/products/desk_sign/preview"};
    for (const std::string& view : views) {
      const HttpAnswer read = call("GET", design_path() + view);
      EXPECT_EQ(read.status, 200) << view << ": " << read.body.substr(0, 300);
    }
  }
  // For the closing note: how the table splits.
  std::printf("values: %d refused, %d warned, %d harmless, %d unchanged\n", counts[refused], counts[warned],
              counts[harmless], counts[unchanged]);
}

}  // namespace value_checks_test
}  // namespace kolvo::server
