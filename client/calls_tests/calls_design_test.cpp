// The design, item and stock calls: their request bytes on a scripted peer,
// and a script of edits, a save, a close and a load on the real server after
// each of which the typed answer equals the design as curl reads it
// (nlohmann's DOM), the revision one higher per commit; refusals pass
// through as curl sees them; two clients' CAM edits of different members
// both survive.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/cam_settings.h"
#include "client/calls_design.h"
#include "client/calls_stock.h"
#include "client/calls_tests/calls_test_support.h"
#include "client/cam_member.h"
#include "client/testing/scripted_peer.h"

namespace kolvo::client {
namespace calls_design_test {

using calls_testing::json;
using calls_testing::request_body;
using calls_testing::request_header;
using calls_testing::request_line;
using testing::http_answer;
using testing::ScriptedPeer;

// Each table row pairs a call with the exact request line and body text it must put on the wire,
// so member order and escaping are pinned along with the values. The peer answers "{}" to whatever
// it gets and the typed results are thrown away: what counts here is the outgoing request.
TEST(DesignCallBytes, PathsBodiesAndHeaders) {
  struct Sent {
    std::function<void(const Client&)> call;
    std::string line;
    std::optional<std::string> body;  // none: no body and no Content-Type
  };
  ItemChange quantity_only;
  quantity_only.quantity = 3;
  // Quantity is set before params, yet the expected body has params first: the order on the wire
  // comes from the encoder, not from the order of assignment. W also stays ahead of D as parsed; a
  // JSON type that sorts its keys would fail the row.
  ItemChange params_first;
  params_first.quantity = 2;
  params_first.params = json::parse(R"({"W":100,"D":2.5})");
  // A decals list that is set but empty differs from one that is not set. This one must send
  // {"decals":[]}, which clears nothing by accident elsewhere, while a plain ItemChange{} sends
  // "{}".
  ItemChange no_decals;
  no_decals.decals = std::vector<Decal>{};
  // Zero is a value that was set, so it must reach the body as {"quantity":0}. The client does not
  // judge it; the refusal test below shows the server answering 400.
  ItemChange zero;
  zero.quantity = 0;
  // The null has to survive into the body, since a dropped member would read as "not mentioned".
  // The call wraps the object whole under "patch".
  const json kerf = json::parse(R"({"KERF":0.2,"MATERIAL":null})");
  // Ids are escaped as one path segment, so "a/b c" becomes a%2Fb%20c and its slash cannot split
  // the path; the calls given a whole path send it as it stands. set_design_stock writes both name
  // and patch in each row, with null for the one not given, which keeps "" and {} distinct from
  // absent.
  const Sent sent[] = {
      {[](const Client& c) { (void)new_design(c); }, "POST /designs HTTP/1.1", "{}"},
      {[](const Client& c) { (void)get_design(c, "a/b c"); }, "GET /designs/a%2Fb%20c HTTP/1.1", std::nullopt},
      {[](const Client& c) { (void)get_design_at(c, "/designs/current"); }, "GET /designs/current HTTP/1.1",
       std::nullopt},
      {[](const Client& c) { (void)load_design(c, R"(C:\jobs\"tray".kolvo)"); }, "POST /designs/load HTTP/1.1",
       R"({"design_path":"C:\\jobs\\\"tray\".kolvo"})"},
      {[](const Client& c) { (void)save_design(c, "d1", "/jobs/tray.kolvo"); }, "POST /designs/d1/save HTTP/1.1",
       R"({"design_path":"/jobs/tray.kolvo"})"},
      {[](const Client& c) { (void)close_design(c, "d/1"); }, "DELETE /designs/d%2F1 HTTP/1.1", std::nullopt},
      {[](const Client& c) { (void)delete_for_design(c, "/designs/d1/kept-aside/2"); },
       "DELETE /designs/d1/kept-aside/2 HTTP/1.1", std::nullopt},
      {[](const Client& c) { (void)add_item(c, "d1", "tray"); }, "POST /designs/d1/items HTTP/1.1",
       R"({"product":"tray","quantity":1})"},
      {[](const Client& c) { (void)set_item_order(c, "d1", ItemId("i/1"), "7"); }, "PATCH /designs/d1/items/i%2F1 HTTP/1.1",
       R"({"order":"7"})"},
      {[](const Client& c) { (void)set_item_order(c, "d1", ItemId("1"), ""); }, "PATCH /designs/d1/items/1 HTTP/1.1",
       R"({"order":""})"},
      {[](const Client& c) { (void)send_for_design(c, "POST", "/designs/d1/items/1/move", json{{"index", 0}}); },
       "POST /designs/d1/items/1/move HTTP/1.1", R"({"index":0})"},
      {[&](const Client& c) { (void)patch_item(c, "d1", ItemId("1"), quantity_only); }, "PATCH /designs/d1/items/1 HTTP/1.1",
       R"({"quantity":3})"},
      {[&](const Client& c) { (void)patch_item(c, "d1", ItemId("1"), params_first); }, "PATCH /designs/d1/items/1 HTTP/1.1",
       R"({"params":{"W":100,"D":2.5},"quantity":2})"},
      {[&](const Client& c) { (void)patch_item(c, "d1", ItemId("1"), no_decals); }, "PATCH /designs/d1/items/1 HTTP/1.1",
       R"({"decals":[]})"},
      {[](const Client& c) { (void)patch_item(c, "d1", ItemId("1"), ItemChange{}); }, "PATCH /designs/d1/items/1 HTTP/1.1",
       "{}"},
      {[&](const Client& c) { (void)patch_item(c, "d1", ItemId("1"), zero); }, "PATCH /designs/d1/items/1 HTTP/1.1",
       R"({"quantity":0})"},
      {[&](const Client& c) { (void)set_stock(c, "d1", kerf); }, "PATCH /designs/d1/stock HTTP/1.1",
       R"({"patch":{"KERF":0.2,"MATERIAL":null}})"},
      {[](const Client& c) { (void)set_design_stock(c, "d1", StockId("stock/1"), "Oak \"A\"", std::nullopt); },
       "PATCH /designs/d1/stocks/stock%2F1 HTTP/1.1", R"({"name":"Oak \"A\"","patch":null})"},
      {[](const Client& c) { (void)set_design_stock(c, "d1", StockId("stock-2"), std::nullopt, json{{"T", 6}}); },
       "PATCH /designs/d1/stocks/stock-2 HTTP/1.1", R"({"name":null,"patch":{"T":6}})"},
      {[](const Client& c) { (void)set_design_stock(c, "d1", StockId("stock-2"), "", json::object()); },
       "PATCH /designs/d1/stocks/stock-2 HTTP/1.1", R"({"name":"","patch":{}})"},
  };
  for (const Sent& s : sent) {
    SCOPED_TRACE(s.line);
    // Bound to a stock: none of these calls adds the query.
    for (const std::optional<std::string_view> stock : {std::optional<std::string_view>(), std::optional<std::string_view>("stock-2")}) {
      // A new peer for each pass keeps its request list down to this one call, so at(0) below
      // cannot pick up bytes of an earlier row.
      ScriptedPeer peer({{http_answer(200, "application/json", "{}")}});
      // The first pass binds no stock and the second binds "stock-2", with the same expected line
      // for both. A stock query leaking into one of these paths would fail the second pass.
      s.call(Client::create(peer.url()).for_stock(api_model::optional_id<StockId>(stock)));
      // Exactly one request: a second one would mean the call does more than its row says, and
      // with none the at(0) below would be out of range.
      ASSERT_EQ(peer.requests().size(), 1u);
      const std::string raw = peer.requests().at(0);
      EXPECT_EQ(request_line(raw), s.line);
      EXPECT_EQ(request_header(raw, "Accept"), "application/json");
      // A row without a body expects the header to be missing, not empty. The explicit optional is
      // needed because a string literal and nullopt have no common type for the conditional.
      EXPECT_EQ(request_header(raw, "Content-Type"), s.body ? std::optional<std::string>("application/json") : std::nullopt);
      EXPECT_EQ(request_body(raw), s.body.value_or(""));
    }
  }
}

// Two answers are scripted for three requests: the read takes the text that is no JSON document,
// the save takes the plain text, and the close relies on the peer still answering with a 2xx. The
// second half then uses the same peer to show that nothing more arrives.
TEST(DesignCallBytes, AnswersThatAreNoDesignAndBodiesThatCannotBeWritten) {
  ScriptedPeer peer({{http_answer(200, "application/json", "[] x")}, {http_answer(200, "text/plain", "saved, thanks")}});
  const Client client = Client::create(peer.url());
  const auto read = get_design(client, "d 1");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, "transport");
  // The HTTP answer was a 200, but the error's status is 0: a body that cannot be decoded counts
  // as a transport failure, and the 200 appears just in the message.
  EXPECT_EQ(read.error().status, 0);
  // The message names the path as it was sent, so "d 1" shows as d%201. The decoder's own reason
  // after the colon is left open.
  EXPECT_TRUE(read.error().message.starts_with("answer to /designs/d%201 (HTTP 200) not decoded: "))
      << read.error().message;
  // Save and close take any 2xx, whatever its body.
  EXPECT_TRUE(save_design(client, "d1", "/x.kolvo"));
  EXPECT_TRUE(close_design(client, "d1"));

  // Counted before the two calls that cannot be encoded, so that the comparison at the end covers
  // both of them.
  const std::size_t sent = peer.requests().size();
  // The byte 0xFF occurs nowhere in valid UTF-8, so this path cannot be written as JSON text. The
  // call has to hand that back as an error value, not as an exception.
  const auto load = load_design(client, "/jobs/\xFF.kolvo");
  ASSERT_FALSE(load);
  EXPECT_EQ(load.error().code, "transport");
  EXPECT_TRUE(load.error().message.starts_with("request body not encoded: ")) << load.error().message;
  // The same rule for a stock's name, which goes through another body encoder than the path above.
  const auto renamed = set_design_stock(client, "d1", StockId("stock-1"), std::string("\xFF"), std::nullopt);
  ASSERT_FALSE(renamed);
  EXPECT_TRUE(renamed.error().message.starts_with("request body not encoded: ")) << renamed.error().message;
  EXPECT_EQ(peer.requests().size(), sent);  // nothing was sent
}

// The patch is the difference between two whole settings, base and an edited copy. The base is
// moved off the defaults first, so that clearing the machine or going back to "auto" is a real
// change.
TEST(CamSettingsPatch, SendsOnlyWhatChanged) {
  api_model::CamSettings base = api_model::default_cam_settings();
  // Tabs start switched on with size 3, so the first case alters the size alone. Its patch must
  // then be {"tabs":{"size":5}}, without repeating the switch: the difference is taken inside tabs
  // too.
  base.tabs = {true, 3.0};
  base.machine = "shop-router";
  base.entry_mode = "ramp";
  struct Case {
    const char* what;
    std::function<void(api_model::CamSettings&)> edit;
    const char* patch;
  };
  // Null in a patch takes a member back to its unset state. That is what clearing the machine
  // sends, and also what choosing "auto" sends: the expected patch is {"entry_mode":null}, not the
  // word "auto".
  const Case cases[] = {
      {"tabs 3 to 5", [](api_model::CamSettings& c) { c.tabs.size = 5; }, R"({"tabs":{"size":5}})"},
      {"machine cleared", [](api_model::CamSettings& c) { c.machine.reset(); }, R"({"machine":null})"},
      {"ramp to auto", [](api_model::CamSettings& c) { c.entry_mode = "auto"; }, R"({"entry_mode":null})"},
      {"nothing", [](api_model::CamSettings&) {}, "{}"},
      {"material set", [](api_model::CamSettings& c) { c.material = "Oak"; }, R"({"material":"Oak"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Edited on a fresh copy, so one case's change cannot show up in the next case's patch.
    api_model::CamSettings after = base;
    c.edit(after);
    const auto patch = cam_settings_patch(base, after);
    ASSERT_TRUE(patch) << patch.error().message;
    // Compared as JSON values, where 5 and 5.0 are equal, so the spelling of a number is not
    // pinned here.
    EXPECT_EQ(*patch, json::parse(c.patch));
    // The same bytes on the wire, to the design's CAM path without a query.
    ScriptedPeer peer({{http_answer(200, "application/json", "{}")}});
    // The "nothing" case goes through here as well: an empty patch is still sent, as "{}", and its
    // answer is still decoded. The assertion stops the test before at(0) if the call failed.
    ASSERT_TRUE(edit_cam_settings(Client::create(peer.url()).for_stock(StockId("stock-2")), "d/1", base, after));
    const std::string raw = peer.requests().at(0);
    EXPECT_EQ(request_line(raw), "PATCH /designs/d%2F1/cam HTTP/1.1");
    EXPECT_EQ(json::parse(request_body(raw)), json::parse(c.patch));
  }
}

// The design as the typed call answered it equals the one curl reads, field
// for field.
void expect_same_design(const DesignView& view, const json& seen) {
  // A fatal assertion leaves this helper but not the test that called it, and it needs a function
  // returning void. Callers that go on to use the design therefore check HasFailure() themselves.
  ASSERT_TRUE(seen.is_object()) << seen.dump();
  EXPECT_EQ(view.id, seen["id"]);
  EXPECT_EQ(view.revision, seen["revision"]);
  EXPECT_EQ(view.saved, seen["saved"]);
  // A missing "file" and a null one both mean that the design has no file. contains() has to come
  // first, because operator[] on a const object must not be asked for a key that is not there.
  EXPECT_EQ(view.file.has_value(), seen.contains("file") && !seen["file"].is_null());
  if (view.file) {
    EXPECT_EQ(*view.file, seen["file"]);
  }
  EXPECT_EQ(view.stock, seen["stock"]);
  // Equal sizes are a precondition of the loop, which indexes both lists with the same i.
  ASSERT_EQ(view.stocks.size(), seen["stocks"].size());
  for (std::size_t i = 0; i < view.stocks.size(); ++i) {
    const json& stock = seen["stocks"][i];
    EXPECT_EQ(view.stocks[i].id.text(), stock["id"]);
    EXPECT_EQ(view.stocks[i].name, stock["name"]);
    // The server may leave out a name that was not given; the typed view then holds an empty
    // string, so the default here is "" as well. The item's order below follows the same rule.
    EXPECT_EQ(view.stocks[i].given_name, stock.value("given_name", ""));
    EXPECT_EQ(view.stocks[i].params, stock["params"]);
  }
  ASSERT_EQ(view.items.size(), seen["items"].size());
  for (std::size_t i = 0; i < view.items.size(); ++i) {
    const DesignItemView& item = view.items[i];
    const json& seen_item = seen["items"][i];
    EXPECT_EQ(item.id.text(), seen_item["id"]);
    EXPECT_EQ(item.product, seen_item["product"]);
    EXPECT_EQ(item.quantity, seen_item["quantity"]);
    EXPECT_EQ(item.enabled, seen_item["enabled"]);
    EXPECT_EQ(item.order, seen_item.value("order", ""));
    EXPECT_EQ(item.params, seen_item["params"]);
    // A missing stock, a null stock and an empty one all count as "". Null has to be tested first:
    // value() with a text default would throw on a member that is there but null.
    EXPECT_EQ(item.stock.text(), seen_item.value("stock", json("")).is_null() ? "" : seen_item.value("stock", ""));
    // Decals are compared by their number alone, as kept_aside is below; the warnings are compared
    // text by text.
    EXPECT_EQ(item.decals.size(), seen_item.value("decals", json::array()).size());
    EXPECT_EQ(json(item.warnings), seen_item.value("warnings", json::array()));
  }
  ASSERT_EQ(view.kept_aside.size(), seen.value("kept_aside", json::array()).size());
  // The typed settings are encoded back into an object and compared whole, so a member that the
  // decoder lost or the encoder added shows up as a difference.
  const auto cam = cam_settings_object(view.cam);
  ASSERT_TRUE(cam) << cam.error().message;
  EXPECT_EQ(*cam, seen["cam"]);
}

// Fixture for the edit scripts on a real server. A commit is checked by expect_committed, which
// reads the design again with curl at once, before another edit can move it on.
class ServedDesign : public calls_testing::ServedCalls {
 protected:
  // The answer of a call that must succeed, checked against curl's GET of
  // the same design and against the revision expected.
  DesignView expect_committed(const ClientResult<DesignView>& answer, std::int32_t revision) {
    // This function returns a value, so it cannot use a fatal assertion. It records the failure
    // and returns an empty view; callers must check HasFailure() before they touch items.front()
    // or the like.
    if (!answer) {
      ADD_FAILURE() << answer.error().text();
      return DesignView{};
    }
    EXPECT_EQ(answer->revision, revision);
    expect_same_design(*answer, curl("GET", "/designs/" + encode_path_segment(answer->id)).value());
    return *answer;
  }
  std::string stock_path(const DesignView& design, std::string_view stock) const {
    return "/designs/" + encode_path_segment(design.id) + "/stocks/" + encode_path_segment(stock);
  }
};

// The steps build on one another: ids from earlier answers are used later, and ++revision in the
// argument expects one step per commit. From 0 at creation the count reaches 8 when the tray moves
// to the oak stock.
TEST_F(ServedDesign, AScriptOfEditsMatchesWhatCurlReads) {
  const DesignView created = expect_committed(new_design(client_), 0);
  ASSERT_FALSE(HasFailure());
  ASSERT_FALSE(created.id.empty());
  std::int32_t revision = created.revision;
  const std::string id = created.id;

  const DesignView added = expect_committed(add_item(client_, id, "tray"), ++revision);
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(added.items.size(), 1u);
  const DesignItemView tray = added.items.front();
  EXPECT_EQ(tray.product, "tray");
  EXPECT_EQ(tray.quantity, 1);

  ItemChange bigger;
  // Params and quantity travel in one patch and make one commit, so the revision rises by one, not
  // by two.
  bigger.params = json{{"SIZE", "custom"}, {"W", 180}};
  bigger.quantity = 2;
  const DesignView patched = expect_committed(patch_item(client_, id, tray.id, bigger), ++revision);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(patched.items.front().params["W"], 180);
  EXPECT_EQ(patched.items.front().quantity, 2);

  const DesignView ordered = expect_committed(set_item_order(client_, id, tray.id, "12"), ++revision);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(ordered.items.front().order, "12");

  const DesignView kerfed = expect_committed(set_stock(client_, id, json{{"KERF", 0.25}}), ++revision);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(kerfed.stock["KERF"], 0.25);

  const DesignView with_oak = expect_committed(
      send_for_design(client_, "POST", "/designs/" + id + "/stocks", json{{"name", "Oak"}, {"params", {{"T", 9}}}}),
      ++revision);
  ASSERT_FALSE(HasFailure());
  // A new design already has one stock, so the added one is the second, at index 1.
  ASSERT_EQ(with_oak.stocks.size(), 2u);
  const std::string oak = with_oak.stocks[1].id.text();
  EXPECT_EQ(with_oak.stocks[1].given_name, "Oak");

  // A rename alone: the patch goes out as null and the T of 9 must stay. The next call does the
  // reverse, changing T and leaving the name.
  const DesignView renamed = expect_committed(set_design_stock(client_, id, StockId(oak), "Red oak", std::nullopt), ++revision);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(renamed.stocks[1].given_name, "Red oak");
  EXPECT_EQ(renamed.stocks[1].params["T"], 9);
  const DesignView thicker =
      expect_committed(set_design_stock(client_, id, StockId(oak), std::nullopt, json{{"T", 12}}), ++revision);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(thicker.stocks[1].given_name, "Red oak");
  EXPECT_EQ(thicker.stocks[1].params["T"], 12);

  // A client bound to the new stock: the design calls answer alike, and the
  // stock-scoped paths name it.
  const Client on_oak = client_.for_stock(StockId(" " + oak + "\t"));
  // The id was bound with a space before it and a tab after it, yet the query must carry the bare
  // id.
  EXPECT_EQ(stock_scoped_path(on_oak, id, "/sizing"), "/designs/" + id + "/sizing?stock=" + oak);
  const DesignView moved = expect_committed(
      send_for_design(on_oak, "PATCH", item_path(id, tray.id, ""), json{{"stock", oak}}), ++revision);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(moved.items.front().stock, StockId(oak));
  // The tray now lies on this stock, so deleting it is refused with 400. The same delete succeeds
  // at the end of the test, once the item is gone.
  const auto in_use = delete_for_design(on_oak, stock_path(moved, oak));
  ASSERT_FALSE(in_use);
  EXPECT_EQ(in_use.error().status, 400);
  expect_same_refusal(in_use.error(), curl("DELETE", stock_path(moved, oak)));

  const auto by_id = get_design(on_oak, id);
  ASSERT_TRUE(by_id);
  // Equal to the view from before the refused delete, so the refusal changed nothing, and the
  // client's bound stock does not alter the answer.
  EXPECT_EQ(*by_id, moved);

  // Saved under a name with a backslash and a double quote, which reach the
  // file system as they are; the file is a sound SQLite database.
  const std::string file = folder_.path() + "/tray \\ \"one\".kolvo";
  const auto saved = save_design(client_, id, file);
  ASSERT_TRUE(saved) << saved.error().text();
  // Opened with mode=ro, so the check can neither change the file nor create it if the save wrote
  // nothing.
  const server::testing::CommandRun check =
      test_support::run_program({"/usr/bin/sqlite3", "file:" + file + "?mode=ro", "PRAGMA integrity_check;"});
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output, "ok\n");
  // Save hands back no design, so the saved flag and the file name have to be read with another
  // call.
  const auto after_save = get_design(client_, id);
  ASSERT_TRUE(after_save);
  EXPECT_TRUE(after_save->saved);
  EXPECT_EQ(after_save->file, file);

  // Closed before the load, so that what comes back can have come from the file alone and not from
  // a design still open under the old id.
  ASSERT_TRUE(close_design(client_, id));
  const auto gone = get_design(client_, id);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().status, 404);
  expect_same_refusal(gone.error(), curl("GET", "/designs/" + id));

  const auto loaded = load_design(client_, file);
  ASSERT_TRUE(loaded) << loaded.error().text();
  expect_same_design(*loaded, curl("GET", "/designs/current").value());
  // Loading gives the design a new id; the old one stays a 404. The later calls must therefore use
  // reopened_id.
  EXPECT_NE(loaded->id, id);
  EXPECT_TRUE(loaded->saved);
  EXPECT_EQ(loaded->file, file);
  // Compared with moved, the last commit before the save. The revision is left out of it, and the
  // count below starts again from what the load answered.
  EXPECT_EQ(loaded->stock, moved.stock);
  EXPECT_EQ(loaded->stocks, moved.stocks);
  EXPECT_EQ(loaded->cam, moved.cam);
  ASSERT_EQ(loaded->items.size(), 1u);
  const DesignItemView& reopened = loaded->items.front();
  EXPECT_EQ(reopened.product, "tray");
  EXPECT_EQ(reopened.params, moved.items.front().params);
  EXPECT_EQ(reopened.quantity, 2);
  EXPECT_EQ(reopened.order, "12");
  EXPECT_EQ(reopened.stock, StockId(oak));

  const auto current = get_design_at(client_, "/designs/current");
  ASSERT_TRUE(current) << current.error().text();
  EXPECT_EQ(*current, *loaded);

  const std::string reopened_id = loaded->id;
  revision = loaded->revision;
  // The item goes first because a stock in use cannot be deleted. Both deletes are commits, so the
  // design is no longer marked as saved afterwards.
  const DesignView emptied =
      expect_committed(delete_for_design(client_, item_path(reopened_id, reopened.id, "")), ++revision);
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(emptied.items.empty());
  const DesignView one_stock = expect_committed(delete_for_design(client_, stock_path(emptied, oak)), ++revision);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(one_stock.stocks.size(), 1u);
  EXPECT_FALSE(one_stock.saved);
}

// Each refused call is made a second time with curl, and the two refusals must agree. This works
// because a refusal changes nothing, so the server is in the same state for both; the last lines
// check that.
TEST_F(ServedDesign, RefusalsPassThroughAsCurlSeesThem) {
  const auto created = new_design(client_);
  ASSERT_TRUE(created) << created.error().text();
  const std::string id = created->id;

  const auto unknown = get_design(client_, "no such/design");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().status, 404);
  expect_same_refusal(unknown.error(), curl("GET", "/designs/no%20such%2Fdesign"));

  const auto added = add_item(client_, id, "tray");
  ASSERT_TRUE(added) << added.error().text();
  const ItemId item = added->items.front().id;
  ItemChange none;
  none.quantity = 0;
  const auto zero = patch_item(client_, id, item, none);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().status, 400);
  expect_same_refusal(zero.error(), curl("PATCH", item_path(id, item, ""), R"({"quantity":0})"));

  // No status is pinned here, just agreement with curl. The curl body spells out "quantity":1
  // because add_item sends it too.
  const auto no_product = add_item(client_, id, "no-such-product");
  ASSERT_FALSE(no_product);
  expect_same_refusal(no_product.error(), curl("POST", "/designs/" + id + "/items",
                                               R"({"product":"no-such-product","quantity":1})"));

  // An array where the server wants an object: patch_for_design sends the value as it is and
  // leaves the judgement to the server.
  const auto bad_cam = patch_for_design(client_, "/designs/" + id + "/cam", json::array());
  ASSERT_FALSE(bad_cam);
  EXPECT_EQ(bad_cam.error().status, 400);
  expect_same_refusal(bad_cam.error(), curl("PATCH", "/designs/" + id + "/cam", "[]"));

  const std::string missing_file = folder_.path() + "/no such.kolvo";
  const auto missing = load_design(client_, missing_file);
  ASSERT_FALSE(missing);
  expect_same_refusal(missing.error(), curl("POST", "/designs/load", json{{"design_path", missing_file}}.dump()));
  const auto unsaved = save_design(client_, id, folder_.path() + "/no such folder/x.kolvo");
  ASSERT_FALSE(unsaved);
  expect_same_refusal(unsaved.error(), curl("POST", "/designs/" + id + "/save",
                                            json{{"design_path", folder_.path() + "/no such folder/x.kolvo"}}.dump()));

  // Every refusal left the design as it was.
  const auto after = get_design(client_, id);
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, *added);
}

// Both clients start from the same copy of the settings, and the second edits after the first has
// committed. Its edit must not bring back the old tabs.
TEST_F(ServedDesign, TwoClientsEditDifferentCamMembersAndBothSurvive) {
  const auto created = new_design(client_);
  ASSERT_TRUE(created) << created.error().text();
  const std::string id = created->id;
  const Client first = client_;
  const Client second = client_.for_stock(StockId("stock-1"));
  const auto start = get_design(first, id);
  ASSERT_TRUE(start);

  api_model::CamSettings tabbed = start->cam;
  tabbed.tabs = {true, 5.0};
  const auto after_tabs = edit_cam_settings(first, id, start->cam, tabbed);
  ASSERT_TRUE(after_tabs) << after_tabs.error().text();

  api_model::CamSettings on_machine = start->cam;  // the second client's older copy
  on_machine.machine = "shop-router";
  // The base is the outdated copy, so the patch is {"machine":"shop-router"} and says nothing of
  // the tabs. Sending the whole settings would have undone the first client's edit.
  const auto after_machine = edit_cam_settings(second, id, start->cam, on_machine);
  ASSERT_TRUE(after_machine) << after_machine.error().text();
  EXPECT_EQ(after_machine->cam.tabs, (api_model::CamTabs{true, 5.0}));
  EXPECT_EQ(after_machine->cam.machine, "shop-router");
  expect_same_design(*after_machine, curl("GET", "/designs/" + id).value());

  api_model::CamSettings cleared = after_machine->cam;
  cleared.machine.reset();
  // Leaving the machine out would mean "unchanged", so clearing it has to be an explicit null.
  // Afterwards the server drops the member altogether, as the curl read below shows.
  EXPECT_EQ(*cam_settings_patch(after_machine->cam, cleared), json::parse(R"({"machine":null})"));
  const auto after_clear = edit_cam_settings(first, id, after_machine->cam, cleared);
  ASSERT_TRUE(after_clear) << after_clear.error().text();
  EXPECT_FALSE(after_clear->cam.machine.has_value());
  EXPECT_FALSE(curl("GET", "/designs/" + id).value()["cam"].contains("machine"));
  EXPECT_EQ(after_clear->cam.tabs, (api_model::CamTabs{true, 5.0}));

  // Nothing changed: {} still answers the design.
  const auto unchanged = edit_cam_settings(first, id, cleared, cleared);
  ASSERT_TRUE(unchanged) << unchanged.error().text();
  EXPECT_EQ(unchanged->cam, cleared);
}

TEST_F(ServedDesign, ClonesOfOneClientAnswerFromManyThreads) {
  const auto created = new_design(client_);
  ASSERT_TRUE(created) << created.error().text();
  constexpr int kThreads = 8;
  constexpr int kCalls = 50;
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The clone is made on the main thread, and each thread owns its copy; odd threads get one
    // bound to a stock. The design and the counter are captured by reference, which holds because
    // the threads are joined before either goes out of scope.
    threads.emplace_back([&, t, clone = (t % 2 == 0 ? client_ : client_.for_stock(StockId("stock-1")))] {
      for (int i = 0; i < kCalls; ++i) {
        const auto read = get_design(clone, created->id);
        // A failed read or a wrong id is just not counted, so the threads make no assertions of
        // their own. The total must come to 8 * 50 = 400.
        if (read && read->id == created->id) answered.fetch_add(1);
      }
    });
  }
  // Joined before the counter is read, so the total is final; a thread destroyed while still
  // joinable would end the program.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(answered.load(), kThreads * kCalls);
}

}  // namespace calls_design_test
}  // namespace kolvo::client
