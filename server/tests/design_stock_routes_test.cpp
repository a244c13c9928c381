// The design's stock routes over the whole route table as `kolvo --server`
// serves it, through libcurl: the shared-stock patch, adding new and copied
// stocks, renaming and re-parametering one, removing and reordering them.
// Every refusal must leave the design and its revision as they were; two
// clients patching one stock at once must both be kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "design/session_design.h"
#include "server/designs/edits/item_admission.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/router/router.h"
#include "server/stock_library/stock_library.h"
#include "server/tests/route_test_support.h"
#include "server/tests/route_fixture.h"
#include "server/tests/test_server.h"

namespace kolvo::server {
namespace design_stock_routes_test {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;

// Drives HTTP calls against a served design and compares the JSON answers with what the design
// should then hold. The helpers share id_, the design that design_path puts into a route. edited
// and add_stock send calls that must succeed and return the answered design, while expect_refused
// reads the design before and after a call and compares the two. add_tray takes no route: it edits
// the registry's current design, so the design under test must be the open one. New stocks are
// expected to be numbered in the order they are added, so moving an add_stock call within a test
// changes the ids its later lines expect.
class DesignStockRoutes : public testing::RouteFixture {
 protected:
  void SetUp() override {
    // A fatal assertion inside a helper returns from that helper alone. The wrapper makes SetUp
    // stop as well, so no later step runs on parts that were not built.
    ASSERT_NO_FATAL_FAILURE(build_parts());
    ASSERT_NO_FATAL_FAILURE(serve());
    ASSERT_NO_FATAL_FAILURE(create_design());
  }

  std::string design_path(const std::string& rest = "") const { return "/designs/" + id_ + rest; }
  // With exceptions off, a body that is not JSON becomes a discarded value instead of throwing
  // here.
  json design() { return json::parse(call("GET", design_path()).body, nullptr, false); }
  // The design after a call that must succeed with `status`.
  json edited(std::string method, const std::string& rest, const std::string& body, long status = 200) {
    const HttpAnswer answer = call(std::move(method), design_path(rest), body);
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. After
    // a wrong status the body is still parsed and handed back.
    EXPECT_EQ(answer.status, status) << rest << " " << body << " -> " << answer.body;
    return json::parse(answer.body, nullptr, false);
  }
  json add_stock(const std::string& body) { return edited("POST", "/stocks", body, 201); }
  // The ids come in list order, which matters because the stock in first place is the design's
  // default.
  static std::vector<std::string> stock_ids(const json& design) {
    std::vector<std::string> ids;
    for (const json& stock : design["stocks"]) ids.push_back(stock["id"]);
    return ids;
  }
  // The reference points into `design`, so keep that value in a variable when the result outlives
  // the statement. Copying out of stock_of(design(), ...) within one statement is fine, as the
  // temporary lives to its end.
  static const json& stock_of(const json& design, const std::string& id) {
    for (const json& stock : design["stocks"])
      if (stock["id"] == id) return stock;
    // Static, so the reference returned for an unknown id stays valid. It is a null value, and
    // looking up a key in it throws, which fails the test.
    static const json none;
    return none;
  }
  // A tray on the cut list, cut from `stock` (none: the default stock).
  void add_tray(std::optional<std::string> stock = std::nullopt, mark_base::Settings::Map params = {}) {
    auto product = parts_->catalog.catalog->find_product("tray");
    ASSERT_TRUE(product);
    Result<design::JobItem> item = design::JobItem::create(product, mark_base::Settings(std::move(params)), 1);
    ASSERT_TRUE(item);
    // Left empty, the item names no stock and follows whichever stock is the default, also after a
    // move changes it.
    item->stock = std::move(stock);
    EditResult<std::string> added = add_item_and_rebuild(parts_->registry->current(), std::move(*item));
    ASSERT_TRUE(added) << added.error().text();
  }
  // The refusal's status, code and message, and the design unchanged by it.
  void expect_refused(const std::string& method, const std::string& rest, const std::string& body, long status,
                      const std::string& code, const std::string& message) {
    SCOPED_TRACE(method + " " + rest + " " + body);
    // Kept as text, so the comparison at the end also catches a changed revision or a different
    // key order.
    const std::string before = call("GET", design_path()).body;
    const HttpAnswer answer = call(method, design_path(rest), body);
    EXPECT_EQ(answer.status, status) << answer.body;
    const json error = json::parse(answer.body, nullptr, false);
    // An error object without a code reads as "" here and fails the comparison.
    EXPECT_EQ(error.value("code", ""), code) << answer.body;
    // A message ending in "..." is matched as a prefix: "KERF = -1 is outside [..." requires the
    // text up to the bracket and leaves the limits open.
    if (message.ends_with("...")) {
      EXPECT_TRUE(error.value("message", "").starts_with(message.substr(0, message.size() - 3))) << answer.body;
    } else {
      EXPECT_EQ(error.value("message", ""), message);
    }
    EXPECT_EQ(call("GET", design_path()).body, before);
  }

};

// Goes from bodies of the wrong shape (invalid_request) to well-formed patches with a bad value
// (invalid_params), then to the order of the checks, and last to patches that are accepted.
TEST_F(DesignStockRoutes, TheSharedStockPatchMergesChecksAndRebuilds) {
  struct Refusal {
    const char* body;
    const char* message;
  };
  // A null patch counts as a missing one. The unknown-field body also carries a usable KERF, which
  // must not be applied, and a repeated `patch` is refused rather than the last one winning.
  const Refusal refusals[] = {
      {" \n ", "the request body is missing: the body must be a JSON object"},
      {"{}", "patch is missing: the request body must give it"},
      {R"({"patch":null})", "patch is missing: the request body must give it"},
      {"[]", "the body must be an object, not a list"},
      {R"({"patch":5})", "patch = 5 is not an object; patch takes an object or null"},
      {R"("patch")", "the body must be an object, not 'patch'"},
      {R"({"other":[1],"patch":{"KERF":0.3}})", "unknown field `other`; the body takes only patch"},
      {R"({"patch":{}} x)", "trailing characters..."},
      {R"({"patch":{},"patch":{}})", "duplicate field `patch`..."},
  };
  for (const Refusal& refusal : refusals)
    expect_refused("PATCH", "/stock", refusal.body, 400, "invalid_request", refusal.message);
  expect_refused("PATCH", "/stock", R"({"patch":{"KERF":-1}})", 400, "invalid_params", "KERF = -1 is outside [...");
  // The body is judged before the design is looked up.
  EXPECT_EQ(call("PATCH", "/designs/nope/stock", "{}").status, 400);
  // The same unknown id with an acceptable body gets as far as the lookup, so the answer turns
  // from 400 to 404.
  const HttpAnswer unknown = call("PATCH", "/designs/nope/stock", R"({"patch":{}})");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(json::parse(unknown.body)["message"], "unknown design: nope");
  // The body itself would be accepted; its declared content type alone earns the 415.
  EXPECT_EQ(call("PATCH", design_path("/stock"), R"({"patch":{}})", {"Content-Type: text/plain"}).status, 415);

  const json before = design();
  // A patch that changes nothing keeps the revision.
  const json same = edited("PATCH", "/stock", R"({"patch":{}})");
  EXPECT_EQ(same["revision"], before["revision"]);
  EXPECT_EQ(same["stock"], before["stock"]);
  const json kerf = edited("PATCH", "/stock", R"({"patch":{"KERF":0.3}})");
  EXPECT_EQ(kerf["stock"]["KERF"], 0.3);
  // A number in quotes is not converted: it is refused as a text, whatever it spells.
  expect_refused("PATCH", "/stock", R"({"patch":{"KERF":"0.25"}})", 400, "invalid_params",
                 "KERF = '0.25' is not a number; KERF takes a number in [...");
}

// Returns the keys in the order they were sent, because json is ordered_json here. With plain
// nlohmann::json the keys would come sorted, and the checks on a key's place would prove nothing.
std::vector<std::string> keys_of(const json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Null takes a key out of the answer, and a later value must bring it back at its old place rather
// than at the end. The default stock and an added one are patched through different routes, so
// both are tried.
TEST_F(DesignStockRoutes, ASettingSetToNullAndGivenAgainKeepsItsPlace) {
  // The shared stock. A key the stock form does not name is no stock
  // setting: refused, so a patch cannot pile keys onto every design answer.
  expect_refused("PATCH", "/stock", R"({"patch":{"NOTE_A":"a","NOTE_B":"b"}})", 400, "invalid_params",
                 "a stock has no setting \"NOTE_A\"");
  const std::vector<std::string> order = keys_of(design()["stock"]);
  // KERF must be there to begin with, or there would be no place for it to come back to.
  ASSERT_NE(std::find(order.begin(), order.end(), "KERF"), order.end());
  const json unset = edited("PATCH", "/stock", R"({"patch":{"KERF":null}})");
  // The key has to be absent, not present with the value null.
  EXPECT_FALSE(unset["stock"].contains("KERF")) << unset["stock"].dump();
  const json again = edited("PATCH", "/stock", R"({"patch":{"KERF":0.2}})");
  EXPECT_EQ(keys_of(again["stock"]), order);
  EXPECT_EQ(again["stock"]["KERF"], 0.2);
  // Another stock of the design.
  add_stock(R"({"name":"Thin","params":{"T":3}})");
  const std::vector<std::string> second = keys_of(stock_of(design(), "stock-2")["params"]);
  edited("PATCH", "/stocks/stock-2", R"({"patch":{"KERF":null}})");
  const json back = edited("PATCH", "/stocks/stock-2", R"({"patch":{"KERF":0.15}})");
  EXPECT_EQ(keys_of(stock_of(back, "stock-2")["params"]), second);
  EXPECT_EQ(stock_of(back, "stock-2")["params"]["KERF"], 0.15);
}

// A board size set to null is no board of 0 mm: the layout view and the
// trial sheet show the board the stock's nest is cut on.
TEST_F(DesignStockRoutes, AnUnsetBoardSizeIsTheBoardTheNestCutsOn) {
  // One tray on the default stock and one on stock-2 give both stocks a nest to wait for.
  add_tray();
  add_stock(R"({"name":"Thin","params":{"T":3}})");
  add_tray("stock-2");
  edited("PATCH", "/stock", R"({"patch":{"SHEET_W":null,"SHEET_L":null}})");
  edited("PATCH", "/stocks/stock-2", R"({"patch":{"SHEET_W":null,"SHEET_L":null}})");
  // The empty optional stands for the default stock, which the two views below take as no `stock`
  // in the query.
  for (const std::optional<std::string>& stock : {std::optional<std::string>(), std::optional<std::string>("stock-2")}) {
    SCOPED_TRACE(stock.value_or("the default stock"));
    // Waits at most 60 s for the nest, so the views are asked for once there is a cut board to
    // compare them with.
    EditResult<NestedJob> nest = await_stock_job(*parts_->registry->current(), stock, 60s);
    ASSERT_TRUE(nest) << nest.error().text();
    EXPECT_EQ((*nest)->sheet.width, 800);
    EXPECT_EQ((*nest)->sheet.length, 1200);
    const std::string query = stock ? "?stock=" + *stock : "";
    const HttpAnswer layout = call("GET", design_path("/layout" + query));
    ASSERT_EQ(layout.status, 200) << layout.body;
    const json view = json::parse(layout.body);
    // ordered_json compares objects member by member in order, so the order index, width, length
    // counts too. at(0) throws when there is no board.
    EXPECT_EQ(view["boards"].at(0), json::parse(R"({"index":0,"width":800.0,"length":1200.0})"));
    for (const json& placed : view["placements"]) EXPECT_TRUE(placed["valid"].get<bool>()) << placed.dump();
    // The query gives a board of 900 and no length, so the 1200 mm height below has to come from
    // the stock whose SHEET_L is unset. The stock is joined with & here because `board` already
    // opened the query.
    const HttpAnswer trial = call("GET", design_path("/sheet?board=900" + (stock ? "&stock=" + *stock : "")));
    ASSERT_EQ(trial.status, 200) << trial.body;
    EXPECT_NE(trial.body.find("height=\"1200mm\""), std::string::npos) << trial.body.substr(0, 300);
  }
}

// A new stock goes to the end of the list and a copy goes right after its source, while both take
// the next id. Ids and places therefore drift apart as the test goes on.
TEST_F(DesignStockRoutes, NewAndCopiedStocksLandWhereTheyShould) {
  expect_refused("POST", "/stocks", "", 400, "invalid_request", "the request body is missing: the body must be a JSON object");
  const json plain = add_stock("{}");
  EXPECT_EQ(stock_ids(plain), (std::vector<std::string>{"stock-1", "stock-2"}));
  // A reference into `plain`, which has to stay a named variable for the checks below.
  const json& added = stock_of(plain, "stock-2");
  EXPECT_EQ(added["given_name"], "");
  EXPECT_EQ(added["name"], stock_of(plain, "stock-1")["name"]);  // both named from the same defaults
  // The spaces around a given name are trimmed. The name of blanks in the next check trims to "",
  // which means unnamed.
  EXPECT_EQ(stock_of(add_stock(R"({"name":"  Oak  ","params":{"T":12}})"), "stock-3")["given_name"], "Oak");
  EXPECT_EQ(stock_of(add_stock(R"({"name":"   "})"), "stock-4")["given_name"], "");
  expect_refused("POST", "/stocks", R"({"params":{"T":-4}})", 400, "invalid_params", "T = -4 is outside [...");
  // An unknown stock named in the body is a bad value and answers 400; one named in the path
  // answers 404.
  expect_refused("POST", "/stocks", R"({"copy":"stock-9"})", 400, "invalid_params", "no stock stock-9");
  expect_refused("POST", "/stocks", R"({"name":5})", 400, "invalid_request",
                 "name = 5 is not a text; name takes a text of at most 4096 characters or null");

  // One source at a time: a copy and a library stock together are refused,
  // as is a blank one, and nothing changes.
  const json four = design();
  // The library has no entry "anything", yet the complaint is about the two sources: the clash is
  // found before either is looked up.
  expect_refused("POST", "/stocks", R"({"copy":"stock-3","params":{"T":2},"library":"anything"})", 400,
                 "invalid_request", "copy and library name two stocks to start from; give one of them");
  expect_refused("POST", "/stocks", R"({"copy":" "})", 400, "invalid_request",
                 "copy is blank: give the id of the design stock to copy");
  EXPECT_EQ(design(), four);
  // Copying place 2 of four puts the copy at place 3, the params given laid
  // over the copied ones.
  const json copied = add_stock(R"({"copy":"stock-3","params":{"T":2}})");
  // stock-3 stands at index 2, so its copy lands at index 3 and pushes stock-4 to index 4. The
  // copy is stock-5, so the refused posts above used up no id.
  EXPECT_EQ(stock_ids(copied), (std::vector<std::string>{"stock-1", "stock-2", "stock-3", "stock-5", "stock-4"}));
  EXPECT_EQ(stock_of(copied, "stock-5")["given_name"], "Oak (copy)");
  json meant = stock_of(copied, "stock-3")["params"];
  // Assigning to a key that exists keeps its place in ordered_json, so the comparison below covers
  // the order of the copied params as well as their values.
  meant["T"] = 2;
  EXPECT_EQ(stock_of(copied, "stock-5")["params"], meant);
  // The suffix is added again on a copy of a copy; it is not counted up.
  EXPECT_EQ(stock_of(add_stock(R"({"copy":"stock-5"})"), "stock-6")["given_name"], "Oak (copy) (copy)");
  // A copy of an unnamed stock keeps its shown name; a name given is the
  // copy's in the same edit, one revision up.
  const json default_copy = add_stock(R"({"copy":"stock-1"})");
  EXPECT_EQ(stock_ids(default_copy)[1], "stock-7");
  EXPECT_EQ(stock_of(default_copy, "stock-7")["given_name"], stock_of(default_copy, "stock-1")["name"].get<std::string>() + " (copy)");
  const int revision = default_copy["revision"];
  const json renamed = add_stock(R"({"copy":"stock-3","name":""})");
  EXPECT_EQ(renamed["revision"], revision + 1);
  // An empty name counts as a name given: it leaves the copy unnamed, where leaving `name` out
  // would give "Oak (copy)".
  EXPECT_EQ(stock_of(renamed, "stock-8")["given_name"], "");
}

// A stock's thickness is judged by the items cut from it, whether it changes through a patch or
// because a move makes another stock the default.
TEST_F(DesignStockRoutes, EachStockIsCheckedAgainstTheItemsCutFromIt) {
  // A default-sized tray does not build from 18 mm; a deep one does.
  const std::string too_thick = "L=200, W=150, H=32, T=18.0 mm...";
  add_tray();
  expect_refused("PATCH", "/stock", R"({"patch":{"T":18}})", 400, "invalid_params", too_thick);
  add_stock(R"({"name":"Thick","params":{"T":18}})");  // nothing is cut from it yet
  // Place 0 would make the 18 mm stock the default, and the tray without a stock of its own would
  // then be cut from it. No parameter was sent, so the code is invalid_request although the
  // message is the same.
  expect_refused("POST", "/stocks/stock-2/move", R"({"to":0})", 400, "invalid_request", too_thick);
  add_stock(R"({"name":"Thin","params":{"T":3}})");
  add_tray("stock-3");
  expect_refused("PATCH", "/stocks/stock-3", R"({"patch":{"T":18}})", 400, "invalid_params", too_thick);

  // A thick default with a thin second stock: nothing is built with 3 mm
  // but the items cut from it.
  ASSERT_EQ(call("DELETE", design_path() + "?discard_unsaved=true").status, 204);
  // The helpers read id_ for each call, so from here on they address the new design.
  id_ = json::parse(call("POST", "/designs").body)["id"];
  // This tray builds from 18 mm, so the patch that the default-sized tray blocked above goes
  // through.
  add_tray(std::nullopt, {{"SIZE", "custom"}, {"L", 400.0}, {"W", 300.0}, {"H", 150.0}});
  edited("PATCH", "/stock", R"({"patch":{"T":18}})");
  EXPECT_EQ(stock_of(add_stock(R"({"params":{"T":3}})"), "stock-2")["params"]["T"], 3);
}

TEST_F(DesignStockRoutes, AStockIsRenamedAndRepatchedInPlace) {
  add_stock(R"({"name":"Walnut","params":{"T":6,"MATERIAL":"Walnut"}})");
  const json before = design();
  // A field left out and a field set to null both mean no change.
  for (const char* body : {"{}", R"({"name":null,"patch":null})"}) {
    const json same = edited("PATCH", "/stocks/stock-2", body);
    EXPECT_EQ(same["stocks"], before["stocks"]) << body;
  }
  EXPECT_EQ(design()["revision"], before["revision"]);  // edits that change nothing keep it

  EXPECT_EQ(stock_of(edited("PATCH", "/stocks/stock-2", R"({"name":"  Oak  "})"), "stock-2")["given_name"], "Oak");
  const json blank = edited("PATCH", "/stocks/stock-2", R"({"name":" "})");
  EXPECT_EQ(stock_of(blank, "stock-2")["given_name"], "");
  // Without a given name the shown one is made from the params: MATERIAL "Walnut" and T 6 give
  // "Walnut 6 mm".
  EXPECT_EQ(stock_of(blank, "stock-2")["name"], "Walnut 6 mm");
  // The null for T is acceptable by itself, but the unknown key refuses the whole patch and T
  // stays.
  expect_refused("PATCH", "/stocks/stock-2", R"({"patch":{"T":null,"GRAIN_NOTE":"along"}})", 400, "invalid_params",
                 "a stock has no setting \"GRAIN_NOTE\"");
  const json patched = edited("PATCH", "/stocks/stock-2", R"({"patch":{"T":null}})");
  EXPECT_FALSE(stock_of(patched, "stock-2")["params"].contains("T"));
  // With T unset the name falls back to a thickness of 5 mm.
  EXPECT_EQ(stock_of(patched, "stock-2")["name"], "Walnut 5 mm");

  // Name and patch stand or fall together: the bad KERF must keep "Ash" from being taken as well.
  expect_refused("PATCH", "/stocks/stock-2", R"({"name":"Ash","patch":{"KERF":-1}})", 400, "invalid_params",
                 "KERF = -1 is outside [...");
  // Stock ids are matched by exact case.
  expect_refused("PATCH", "/stocks/Stock-2", R"({"name":"Ash"})", 404, "not_found", "no stock Stock-2");
  expect_refused("PATCH", "/stocks/stock-99", R"({"name":"Ash"})", 404, "not_found", "no stock stock-99");
  expect_refused("PATCH", "/stocks/stock-2", R"({"name":["Ash"]})", 400, "invalid_request",
                 "name = a list is not a text; name takes a text of at most 4096 characters or null");
}

// The clients send different keys to the same stock. If an edit were built on a state read before
// the other one landed, it would write that other key back to its old value.
TEST_F(DesignStockRoutes, TwoClientsPatchingOneStockBothKeepTheirKeys) {
  add_stock(R"({"params":{"T":6}})");
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    const auto patch = [this, round](const char* key) {
      // launch::async forces a thread of its own. A deferred task would run inside get(), one
      // patch after the other, and there would be no race to test.
      return std::async(std::launch::async, [this, round, key] {
        // The value changes with the round, from 0.1 in round 0 to 0.149 in round 49, so a lost
        // patch shows up as the previous round's number.
        const json body = {{"patch", {{key, 0.1 + round / 1000.0}}}};
        return call("PATCH", design_path("/stocks/stock-2"), body.dump()).status;
      });
    };
    // Both patches are started before either result is awaited, so that they can overlap.
    auto kerf = patch("KERF");
    auto fit = patch("FIT_LOOSE");
    EXPECT_EQ(kerf.get(), 200);
    EXPECT_EQ(fit.get(), 200);
    const json params = stock_of(design(), "stock-2")["params"];
    EXPECT_DOUBLE_EQ(params["KERF"].get<double>(), 0.1 + round / 1000.0);
    EXPECT_DOUBLE_EQ(params["FIT_LOOSE"].get<double>(), 0.1 + round / 1000.0);
  }
}

TEST_F(DesignStockRoutes, AStockInUseOrAloneIsNotRemoved) {
  const std::string only = design()["stocks"][0]["name"];
  // Nothing is cut from this stock yet; being the only one is enough for the refusal.
  expect_refused("DELETE", "/stocks/stock-1", "", 400, "invalid_request", only + " is the design's only stock");
  add_stock(R"({"name":"Oak"})");
  add_stock(R"({"name":"Ash"})");
  add_tray();                // item 1: the default stock
  add_tray("stock-3");       // item 2
  add_tray("stock-3");       // item 3
  // An item without a stock of its own counts as a use of the default.
  expect_refused("DELETE", "/stocks/stock-1", "", 400, "invalid_request",
                 "item 1 (tray) is cut from " + only + ", the default stock; put it on another stock first");
  expect_refused("DELETE", "/stocks/stock-3", "", 400, "invalid_request",
                 "item 2 (tray), item 3 (tray) are cut from Ash; put them on another stock first");
  expect_refused("DELETE", "/stocks/stock-9", "", 404, "not_found", "no stock stock-9");

  const json removed = edited("DELETE", "/stocks/stock-2", "");
  // Removing a stock does not renumber the rest: stock-3 keeps its id at the second place.
  EXPECT_EQ(stock_ids(removed), (std::vector<std::string>{"stock-1", "stock-3"}));
}

TEST_F(DesignStockRoutes, RemovingTheDefaultMakesTheNextOneDefault) {
  add_stock(R"({"name":"Oak","params":{"T":9}})");
  // The tray is on stock-2, so nothing is cut from the default and it can go.
  add_tray("stock-2");
  const json removed = edited("DELETE", "/stocks/stock-1", "");
  EXPECT_EQ(stock_ids(removed), std::vector<std::string>{"stock-2"});
  // The `stock` field shows the default stock, so after the removal it carries Oak's 9 mm.
  EXPECT_EQ(removed["stock"]["T"], 9);
}

// `to` is the index the stock has once the move is done, counted from 0, and whatever ends up at 0
// is the default.
TEST_F(DesignStockRoutes, MovingAStockReordersAndPicksTheDefault) {
  add_stock(R"({"name":"B","params":{"T":8}})");
  add_stock(R"({"name":"C","params":{"T":9}})");
  expect_refused("POST", "/stocks/stock-3/move", R"({"to":0,"x":true})", 400, "invalid_request",
                 "unknown field `x`; the body takes only to");
  const json moved = edited("POST", "/stocks/stock-3/move", R"({"to":0})");
  EXPECT_EQ(stock_ids(moved), (std::vector<std::string>{"stock-3", "stock-1", "stock-2"}));
  EXPECT_EQ(moved["stock"]["T"], 9);
  // stock-3 is taken out of [stock-3, stock-1, stock-2] and put back at index 2, which restores
  // the original order.
  EXPECT_EQ(stock_ids(edited("POST", "/stocks/stock-3/move", R"({"to":2})")),
            (std::vector<std::string>{"stock-1", "stock-2", "stock-3"}));
  const int revision = design()["revision"];
  EXPECT_EQ(edited("POST", "/stocks/stock-2/move", R"({"to":1})")["revision"], revision);  // already there

  // With three stocks the last place is 2, so 3 is already one too many.
  expect_refused("POST", "/stocks/stock-2/move", R"({"to":3})", 400, "invalid_request",
                 "to = 3 is past the design's 3 stocks: give a place from 0 to 2");
  expect_refused("POST", "/stocks/Stock-2/move", R"({"to":0})", 404, "not_found", "no stock Stock-2");
  for (const char* body : {"", " "})
    expect_refused("POST", "/stocks/stock-2/move", body, 400, "invalid_request", "the request body is missing: the body must be a JSON object");
  for (const char* body : {"{}", R"({"to":null})"})
    expect_refused("POST", "/stocks/stock-2/move", body, 400, "invalid_request", "to is missing: the request body must give it");
  expect_refused("POST", "/stocks/stock-2/move", "[]", 400, "invalid_request", "the body must be an object, not a list");
  // A negative number fails the check on the number's own range, which comes with a different
  // message from the one for a place past the last stock.
  expect_refused("POST", "/stocks/stock-2/move", R"({"to":-1})", 400, "invalid_request",
                 "to = -1 is outside [0, 2147483647]");
  for (const char* body : {R"({"to":"1"})", R"({"to":1.5})"})
    expect_refused("POST", "/stocks/stock-2/move", body, 400, "invalid_request", "to = ...");
}


// Follows the library from no file at all, through saves, refusals and use in a design, back to an
// empty list. Both the answers and the file on disk are compared.
TEST_F(DesignStockRoutes, TheLibraryKeepsStocksAcrossDesigns) {
  const std::string file = folder_.path() + "/stock-library.toml";
  EXPECT_EQ(call("GET", "/stock-library").body, "[]");
  // Deleting a name that is not there still answers 204, and neither this call nor the listing
  // creates the file.
  EXPECT_EQ(call("DELETE", "/stock-library/Oak").status, 204);
  EXPECT_FALSE(testing::read_whole_file(file));
  // A missing library has no stock to add.
  expect_refused("POST", "/stocks", R"({"library":"Oak"})", 404, "not_found", "no library stock Oak");

  // The name goes into the path as it stands, so callers percent-encode it: "%20Walnut" is the
  // name " Walnut".
  const auto put = [this](const std::string& name, const std::string& body) {
    return call("PUT", "/stock-library/" + name, body);
  };
  // A blank body is no stock: refused, where it once saved one without settings.
  EXPECT_EQ(put("Empty", "").status, 400);
  // Half a source, or none, is refused and the file stays as it was; params
  // alone are a whole one, an empty set included.
  const auto untouched = testing::read_whole_file(file);
  const auto refused_put = [&](const std::string& name, const std::string& body, const std::string& message) {
    SCOPED_TRACE(body);
    testing::expect_error(put(name, body), 400, "invalid_request", message);
  };
  const std::string no_source = "the body names no settings to keep: give design and stock, or params";
  refused_put("Empty", "{}", no_source);
  refused_put("Empty", R"({"params":null})", no_source);
  refused_put("Empty", R"({"design":null,"stock":null})", no_source);
  // The params would be a whole source by themselves, but half a design source next to them is
  // still refused.
  refused_put("Oak", R"({"design":")" + id_ + R"(","params":{"T":12}})",
              "stock is missing: a design stock is named by design and stock together");
  refused_put("Oak", R"({"stock":"stock-1"})", "design is missing: a design stock is named by design and stock together");
  EXPECT_EQ(testing::read_whole_file(file), untouched);
  EXPECT_EQ(put("Empty", R"({"params":{}})").body, R"({"name":"Empty","params":{}})");
  EXPECT_EQ(put("Oak", R"({"params":{"T":12,"MATERIAL":"Oak"}})").body,
            R"({"name":"Oak","params":{"T":12,"MATERIAL":"Oak"}})");
  add_stock(R"({"name":"Walnut","params":{"T":7}})");
  const HttpAnswer from_design =
      put("%20Walnut", R"({"design":")" + id_ + R"(","stock":"stock-2","params":{"T":1}})");
  EXPECT_EQ(from_design.status, 200) << from_design.body;
  // The leading space survives: a library name is not trimmed, unlike the name given to a design's
  // stock.
  EXPECT_EQ(json::parse(from_design.body)["name"], " Walnut");
  EXPECT_EQ(json::parse(from_design.body)["params"]["T"], 1);  // the params laid over the design stock's
  // Keeping a name again keeps its place.
  put("Oak", R"({"params":{"T":15}})");
  const json listed = json::parse(call("GET", "/stock-library").body);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[1].dump(), R"({"name":"Oak","params":{"T":15}})");
  const json file_read = testing::toml_as_json(file);
  EXPECT_EQ(file_read["stock"].size(), 3u);

  struct Refusal {
    std::string name, body;
    long status;
    std::string code, message;
  };
  // The first two rows show that the name is judged before the body, which would be refused too.
  // In the 422 row the null passes the settings check and fails at the write, as TOML has no null;
  // the file must survive that failure unchanged.
  const std::vector<Refusal> refusals = {
      {"%20%20", "not json", 400, "invalid_request", "the library stock's name is blank: name it in the path, /stock-library/{name}"},
      {std::string(5'000, 'n'), "{}", 400, "invalid_request",
       "a library stock's name holds 5000 characters, more than the 4096 a name may hold"},
      {"Ash", "null", 400, "invalid_request", "the body must be an object, not null"},
      {"Ash", R"({"design":"nope","stock":"stock-1"})", 404, "not_found", "unknown design: nope"},
      {"Ash", R"({"design":")" + id_ + R"(","stock":"stock-9"})", 404, "not_found", "unknown stock: stock-9"},
      {"Ash", R"({"params":{"T":null}})", 422, "library_error", "failed to write the stock library: ..."},
      // A key the stock form does not name is no stock setting.
      {"Ash", R"({"params":{"N":18446744073709551615}})", 400, "invalid_params", "a stock has no setting \"N\""},
  };
  const std::string before = *testing::read_whole_file(file);
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name + " " + refusal.body);
    const HttpAnswer answer = put(refusal.name, refusal.body);
    EXPECT_EQ(answer.status, refusal.status) << answer.body;
    const json error = json::parse(answer.body, nullptr, false);
    EXPECT_EQ(error.value("code", ""), refusal.code);
    const std::string message = error.value("message", "");
    if (refusal.message.ends_with("..."))
      EXPECT_TRUE(message.starts_with(refusal.message.substr(0, refusal.message.size() - 3))) << message;
    else
      EXPECT_EQ(message, refusal.message);
    EXPECT_EQ(testing::read_whole_file(file), before);
  }

  // Into a design: the entry's name unless one is given, its parameters checked.
  EXPECT_EQ(stock_of(add_stock(R"({"library":"Oak"})"), "stock-3")["given_name"], "Oak");
  // The same entry can be added twice; each time it becomes a separate stock with a new id.
  EXPECT_EQ(stock_of(add_stock(R"({"library":"Oak"})"), "stock-4")["params"]["T"], 15);
  // The library name is matched with its leading space, and the empty name given leaves the new
  // stock unnamed.
  EXPECT_EQ(stock_of(add_stock(R"({"library":" Walnut","name":""})"), "stock-5")["given_name"], "");
  expect_refused("POST", "/stocks", R"({"library":"oak"})", 404, "not_found", "no library stock oak");
  expect_refused("POST", "/stocks", R"({"library":""})", 400, "invalid_request",
                 "library is blank: give the name of the library stock to copy");
  // The library takes no value off the stock form; one a library file already
  // holds (written by hand) still stays out of a design.
  const HttpAnswer bad = put("Bad", R"({"params":{"T":-2}})");
  EXPECT_EQ(bad.status, 400) << bad.body;
  EXPECT_TRUE(json::parse(bad.body, nullptr, false).value("message", "").starts_with("T = -2 is outside [")) << bad.body;
  Result<std::vector<LibraryStock>, ApiError> kept = load_stock_library(file);
  ASSERT_TRUE(kept);
  // Goes around the route, which refuses this value, by writing the entry into the file directly.
  // The post below must find it there and still check its params.
  kept->push_back(LibraryStock{"Bad", json{{"T", -2}}});
  ASSERT_TRUE(save_stock_library(file, *kept));
  expect_refused("POST", "/stocks", R"({"library":"Bad"})", 400, "invalid_params", "T = -2 is outside [...");

  for (const char* name : {"Empty", "Oak", "%20Walnut", "Bad"}) EXPECT_EQ(call("DELETE", std::string("/stock-library/") + name).status, 204);
  // With the last entry gone the file stays and holds an empty list.
  EXPECT_EQ(testing::read_whole_file(file), "stock = []\n");
  EXPECT_EQ(call("GET", "/stock-library").body, "[]");
}

// Two saves under different names overlap in each round. If one wrote back a list read before the
// other finished, that other name would vanish and the total would fall short of 200.
TEST_F(DesignStockRoutes, ParallelSavesOfTheLibraryKeepEveryName) {
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    auto first = std::async(std::launch::async, [this, round] {
      return call("PUT", "/stock-library/a" + std::to_string(round), R"({"params":{"T":3}})").status;
    });
    auto second = std::async(std::launch::async, [this, round] {
      return call("PUT", "/stock-library/b" + std::to_string(round), R"({"params":{"T":4}})").status;
    });
    // If this assertion ends the test early, the destructor of `second` still waits for its
    // thread, so the fixture that thread uses is not torn down under it.
    ASSERT_EQ(first.get(), 200);
    ASSERT_EQ(second.get(), 200);
  }
  const json listed = json::parse(call("GET", "/stock-library").body);
  std::set<std::string> names;
  for (const json& stock : listed) names.insert(stock["name"].get<std::string>());
  EXPECT_EQ(listed.size(), 2u * kRounds);
  // The size of the set is checked next to the size of the list, so a name stored twice cannot
  // make up for a lost one.
  EXPECT_EQ(names.size(), 2u * kRounds);
  EXPECT_EQ(testing::toml_as_json(folder_.path() + "/stock-library.toml")["stock"].size(), 2u * kRounds);
}

}  // namespace
}  // namespace kolvo::server
