// The decal routes on the whole route table as `kolvo --server` serves it,
// through libcurl: ids chosen and drawn, repeats refused, concurrent adds;
// the body judged before the design; merge patches field by field with what
// the API does not carry kept; removal keeping order and ids; and failures
// (a missing part, a failing rebuild) that leave the design as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "geometry/polygon.h"
#include "product/tests/stub_product.h"
#include "server/designs/edits/item_admission.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/router/router.h"
#include "server/tests/route_fixture.h"
#include "server/tests/test_server.h"

namespace kolvo::server {
namespace decal_routes_test {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;
using testing::expect_error;

// A panel cut as a "front" and a "back".
class PanelProduct final : public product::test::StubProduct {
 public:
  // The first argument is the product's name, which the refusals below repeat: "which a panel with
  // these parameters doesn't have".
  PanelProduct() : StubProduct("panel", {"misc", "Misc", std::nullopt, false}) {}
  // Whatever the settings, the list has two pieces, one "front" and one "back", both 100 by 50.
  // These names are what a decal's `part` has to match, so a decal for 'front' is taken and one
  // for 'lid' is refused.
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings& s) const override {
    const double t = s.number("T", 5.0);
    std::vector<part::CutListEntry> parts;
    parts.push_back({part::PartGeometry("front", geometry::Polygon::rect(0, 0, 100, 50).value(), t), 1});
    parts.push_back({part::PartGeometry("back", geometry::Polygon::rect(0, 0, 100, 50).value(), t), 1});
    return parts;
  }
  // Both lists are the same, so a part found in one is found in the other.
  Result<std::vector<part::CutListEntry>> cut_pieces(const product::Settings& s) const override {
    return cut_pieces_with_tab_marks(s);
  }
  Result<std::vector<product::ReadoutRow>> readouts(const product::Settings&) const override {
    return std::vector<product::ReadoutRow>{};
  }
  Result<std::vector<std::string>> warnings(const product::Settings&) const override {
    return std::vector<std::string>{};
  }
  // Neither the readouts, the warnings nor this check refuses any settings, so what the panel
  // contributes to the 'lid' refusals is only its list of pieces.
  Status check(const product::Settings&) const override { return ok(); }
};

// Checks the form only: lower-case hex, a third group starting with 4 and a fourth starting with
// 8, 9, a or b. regex_match takes the whole string, so an id with anything before or after it
// fails. That ids differ from one another is checked separately, through a set.
bool is_fresh_v4(const std::string& id) {
  static const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  return std::regex_match(id, form);
}

// The members the document's decal schema lists, as a refusal names them.
const std::string kDecalFields =
    "id, part, kind, payload, x, y, width, height, quarter_turns, block, font, placement, placement_margin, anchor, "
    "offset_x, offset_y, qr_level, qr_encoding, face, fill_finish and payload_path";

// Members without the braces around them and without an id, so that a test can append its own. x
// and y are left out, and 'front' is a piece the panel has.
const std::string kDecal = R"("part":"front","kind":"rect","payload":"","width":10,"height":5,"block":"logo")";

// Works on a served design holding two panels, so a test can show that one item's decals and ids
// don't touch the other's. Requests go through the routes, while session_ reaches the same design
// in memory for what the API can't set or show.
class DecalRoutes : public testing::RouteFixture {
 protected:
  void SetUp() override {
    // A fatal failure inside a helper returns only from that helper; this macro makes SetUp stop
    // as well, before a later step uses what was not set up.
    ASSERT_NO_FATAL_FAILURE(build_parts());
    ASSERT_NO_FATAL_FAILURE(serve());
    ASSERT_NO_FATAL_FAILURE(create_design());
    // The panels are handed over as objects, directly to the session and not through a route. The
    // answer is the new item's id, kept because the URLs need it.
    for (int i = 0; i < 2; ++i) {
      design::JobItem item;
      item.product = std::make_shared<PanelProduct>();
      EditResult<std::string> added = add_item_and_rebuild(session_, std::move(item));
      ASSERT_TRUE(added) << added.error().text();
      items_.push_back(*added);
    }
  }

  // `item` is a place in items_, 0 or 1, not an item id, and it isn't range-checked.
  std::string decals_path(std::size_t item = 0) { return "/designs/" + id_ + "/items/" + items_[item] + "/decals"; }
  // `members` is raw JSON that must be empty or start with a comma, since it follows the last
  // member of kDecal: `,"id":"a"` gives {"part":"front", ... ,"block":"logo","id":"a"}.
  HttpAnswer add(const std::string& members, std::size_t item = 0) {
    return call("POST", decals_path(item) + "?compact=true", "{" + kDecal + members + "}");
  }
  // Reaches only the first item's decals. The id goes into the URL as it is, so one with a space
  // would have to be percent-encoded by the caller.
  HttpAnswer patch(const std::string& decal, const std::string& body) {
    return call("PATCH", decals_path() + "/" + decal, body);
  }
  // With exceptions turned off, a body that isn't JSON gives a discarded value, not a throw.
  json design() { return json::parse(call("GET", "/designs/" + id_).body, nullptr, false); }
  // `design` is const, so reading it with [] inserts nothing: the answer passed in must already
  // hold the item.
  json decals(const json& design, std::size_t item = 0) { return design["items"][item]["decals"]; }
  std::vector<std::string> ids(const json& design, std::size_t item = 0) {
    std::vector<std::string> out;
    for (const json& decal : decals(design, item)) out.push_back(decal["id"]);
    return out;
  }

  // In the order added, so the index is also the item's place in the design's `items`.
  std::vector<std::string> items_;
};

TEST_F(DecalRoutes, AddingChoosesOrDrawsTheIdAndRefusesARepeat) {
  std::int64_t revision = design()["revision"];
  // Absent, null, empty and blank ids all count as no id given, and each add that succeeds raises
  // the revision by exactly one.
  for (const char* members : {"", R"(,"id":null)", R"(,"id":"")", R"(,"id":"   ")"}) {
    SCOPED_TRACE(members);
    const HttpAnswer added = add(members);
    ASSERT_EQ(added.status, 201) << added.body;
    const json answer = json::parse(added.body);
    EXPECT_EQ(answer["revision"], ++revision);
    // A new decal goes to the end of the list, so back() is the one just added.
    EXPECT_TRUE(is_fresh_v4(decals(answer).back()["id"])) << decals(answer).back()["id"];
  }
  // Ids are compared and kept character for character: the trailing space makes this a different
  // id from the next one. Only a wholly blank id is replaced by a drawn one.
  ASSERT_EQ(add(R"(,"id":"lid-logo ")").status, 201);
  ASSERT_EQ(add(R"(,"id":"lid-logo")").status, 201);
  revision += 2;
  expect_error(add(R"(,"id":"lid-logo ")"), 400, "invalid_request", "decal id already in use on the item: lid-logo ");
  const json after = design();
  EXPECT_EQ(after["revision"], revision);
  const std::vector<std::string> kept = ids(after);
  // Four drawn ids and then two chosen ones; the refused repeat added nothing, so the chosen ones
  // sit at places 4 and 5.
  ASSERT_EQ(kept.size(), 6u);
  EXPECT_EQ(kept[4], "lid-logo ");
  EXPECT_EQ(kept[5], "lid-logo");
  std::set<std::string> distinct(kept.begin(), kept.end());
  EXPECT_EQ(distinct.size(), 6u);
  // Another item's ids are its own.
  EXPECT_EQ(add(R"(,"id":"lid-logo")", 1).status, 201);
}

TEST_F(DecalRoutes, TheBodyIsJudgedBeforeTheDesignAndTheItemBuildLast) {
  // Neither the design nor the item exists, yet the answer is 400 and not 404, because the body is
  // judged first. Of the two unknown fields the sentence names the one that comes first in the
  // body.
  expect_error(call("POST", "/designs/nope/items/x/decals", "{" + kDecal + R"(,"color":1,"size":2})"), 400,
               "invalid_request", "unknown field `color`; the body takes only " + kDecalFields);
  expect_error(call("PATCH", "/designs/nope/items/x/decals/d", R"({"patch":{"x":12}})"), 400, "invalid_request",
               "unknown field `patch`; the body takes only " + kDecalFields);
  expect_error(call("POST", decals_path(), ""), 400, "invalid_request", "the request body is missing: the body must be a JSON object");
  expect_error(call("POST", "/designs/nope/items/x/decals", "{" + kDecal + "}"), 404, "not_found",
               "unknown design: nope");
  // "1" is looked up as an id and not as a place, so it isn't found. The answer still helps a
  // caller who mixed them up by giving the id at that place; places count from 0, hence items_[1].
  const HttpAnswer unknown_item = call("POST", "/designs/" + id_ + "/items/1/decals", "{" + kDecal + "}");
  EXPECT_EQ(unknown_item.status, 404);
  EXPECT_EQ(json::parse(unknown_item.body)["message"],
            "unknown item: 1. An item id is the `id` of an entry in getDesign's `items`; a layout piece's `item_id` "
            "names its item the same way, while the number that starts its `piece_id` is the item's place in the "
            "list; the item at place 1 is " + items_[1]);
  // Without a JSON media type the safety layer answers first.
  EXPECT_EQ(call("POST", decals_path(), "{" + kDecal + "}", {"Content-Type: text/plain"}).status, 415);
  // A font handed over as its data (a data URI) is too long a text: the
  // answer names the field, not a column of the body.
  expect_error(call("POST", decals_path(),
                    "{" + kDecal + R"(,"font":"data:font/ttf;base64,)" + std::string(5000, 'A') + "\"}"),
               400, "invalid_request", "font holds 5021 characters, more than the 4096 it may hold");

  const std::int64_t revision = design()["revision"];
  // The body is well formed and the item exists, so this refusal comes from the panel's pieces.
  // The unchanged revision and the empty list show that nothing of the refused decal stayed.
  expect_error(call("POST", decals_path(), R"({"part":"lid","kind":"rect","payload":"","block":"b","width":5,"height":5})"), 400,
               "invalid_request", "a decal targets part 'lid', which a panel with these parameters doesn't have");
  const json after = design();
  EXPECT_EQ(after["revision"], revision);
  EXPECT_TRUE(decals(after).empty());
}

TEST_F(DecalRoutes, APatchChangesOnlyItsFieldsAndKeepsWhatTheApiDoesNotCarry) {
  // Gives the fields reset further down values other than their defaults, so that each reset has
  // something to change.
  ASSERT_EQ(add(R"(,"id":"a","x":3,"y":4,"font":"Sans","placement":"top_left","anchor":"bottom_right",)"
                R"("placement_margin":2,"offset_x":1,"qr_level":"H","qr_encoding":"verbatim","face":"back",)"
                R"("fill_finish":"fill")")
                .status,
            201);
  ASSERT_EQ(add(R"(,"id":"b")").status, 201);
  {
    // The server's threads share this session, so its state is touched only under the mutex. The
    // block ends before the next request, so a handler that needs the same mutex isn't kept
    // waiting.
    std::lock_guard lock(session_->mutex);
    // kDecalFields lists none of the three fields set here, so they can only be set in memory. A
    // patch that built the decal anew from its API fields would lose them.
    document::Decal& stored = session_->state.items[0].body.decals[0];
    stored.line_spacing = 1.5;
    stored.pitch = 0.2;
    stored.text_align = document::TextAlign::Right;
  }
  // An `id` in a patch is accepted but has no effect; it is not an error.
  const HttpAnswer moved = patch("a", R"({"x":12,"id":"other"})");
  ASSERT_EQ(moved.status, 200) << moved.body;
  const json first = decals(json::parse(moved.body))[0];
  EXPECT_EQ(first["id"], "a");  // the id never changes
  EXPECT_EQ(first["x"], 12.0);
  EXPECT_EQ(first["y"], 4.0);
  EXPECT_EQ(first["font"], "Sans");
  // Placement and anchor come back in upper case though they were sent in lower case, while face
  // comes back as sent.
  EXPECT_EQ(first["placement"], "TOP_LEFT");
  EXPECT_EQ(first["anchor"], "BOTTOM_RIGHT");
  EXPECT_EQ(first["face"], "back");
  EXPECT_EQ(first["fill_finish"], "fill");
  EXPECT_EQ(ids(json::parse(moved.body)), (std::vector<std::string>{"a", "b"}));
  {
    // Looked up again, not kept from the block above, because the patch may have replaced the
    // decal that reference named.
    std::lock_guard lock(session_->mutex);
    const document::Decal& stored = session_->state.items[0].body.decals[0];
    EXPECT_EQ(stored.line_spacing, 1.5);
    EXPECT_EQ(stored.pitch, 0.2);
    EXPECT_EQ(stored.text_align, document::TextAlign::Right);
  }

  // Null gives each field the value an absent field takes.
  struct Reset {
    const char* patch;
    const char* member;
    json expected;  // null: the member is left out of the answer
  };
  // The rows run in order on the same decal, so their changes add up. The last four send the same
  // patch and look at different members: clearing placement alone also takes anchor from
  // BOTTOM_RIGHT to CENTER, the margin from 2 to 0 and offset_x from 1 to 0.
  const std::vector<Reset> resets = {
      {R"({"x":null})", "x", 0.0},
      {R"({"font":null})", "font", ""},
      {R"({"qr_level":null})", "qr_level", "L"},
      {R"({"qr_encoding":null})", "qr_encoding", "compact"},
      {R"({"face":null})", "face", nullptr},
      {R"({"fill_finish":null})", "fill_finish", nullptr},
      {R"({"placement":null})", "placement", ""},
      {R"({"placement":null})", "anchor", "CENTER"},
      {R"({"placement":null})", "placement_margin", 0.0},
      {R"({"placement":null})", "offset_x", 0.0},
  };
  for (const Reset& reset : resets) {
    SCOPED_TRACE(reset.patch);
    const HttpAnswer answer = patch("a", reset.patch);
    ASSERT_EQ(answer.status, 200) << answer.body;
    const json decal = decals(json::parse(answer.body))[0];
    // `decal` is const, so [] must not be used on a member that may be absent; contains asks
    // first.
    if (reset.expected.is_null()) {
      EXPECT_FALSE(decal.contains(reset.member)) << decal.dump();
    } else {
      EXPECT_EQ(decal[reset.member], reset.expected) << decal.dump();
    }
  }

  // Refusals leave the design as it was; an empty patch is a rebuild.
  const std::int64_t revision = design()["revision"];
  // These four have no value to fall back on, so null is refused where other fields would be
  // reset.
  for (const char* field : {"part", "kind", "payload", "block"})
    expect_error(patch("a", std::string(R"({")") + field + R"(":null})"), 400, "invalid_request",
                 std::string("a decal needs a ") + field);
  // Numbers are not read out of strings, and quarter turns must be whole.
  for (const char* wrong : {R"({"x":"12"})", R"({"quarter_turns":1.5})"}) {
    const HttpAnswer answer = patch("a", wrong);
    EXPECT_EQ(answer.status, 400);
    EXPECT_NE(json::parse(answer.body)["message"].get<std::string>().find(" is not a "), std::string::npos)
        << answer.body;
  }
  expect_error(patch("a", R"({"part":"lid"})"), 400, "invalid_request",
               "a decal targets part 'lid', which a panel with these parameters doesn't have");
  // Decal ids are case-sensitive: "A" doesn't find "a".
  expect_error(patch("A", "{}"), 404, "not_found", "unknown decal: A");
  expect_error(patch("a", R"({"payload":"x","payload_path":"/dev/null"})"), 400, "invalid_request",
               "give the artwork as payload or payload_path, not both");
  EXPECT_EQ(design()["revision"], revision);
  // A blank patch is no patch: refused, the revision as it was.
  expect_error(patch("a", " "), 400, "invalid_request", "the request body is missing: the body must be a JSON object");
  EXPECT_EQ(design()["revision"], revision);
  // An empty patch changes nothing, and keeps the revision.
  const HttpAnswer empty = patch("a", "{}");
  ASSERT_EQ(empty.status, 200) << empty.body;
  EXPECT_EQ(json::parse(empty.body)["revision"], revision);

  // A file named alone replaces the payload.
  const std::string art = folder_.path() + "/art.txt";
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the request has the server read it.
  std::ofstream(art) << "<svg/>";
  const HttpAnswer from_file = patch("b", R"({"payload_path":")" + art + R"("})");
  ASSERT_EQ(from_file.status, 200) << from_file.body;
  // Place 1 is decal "b"; its payload is now the file's text, not its path.
  EXPECT_EQ(decals(json::parse(from_file.body))[1]["payload"], "<svg/>");
}

TEST_F(DecalRoutes, RemovingKeepsTheOthersInOrderWithTheirIds) {
  for (const char* id : {"one", "two", "three"}) ASSERT_EQ(add(std::string(R"(,"id":")") + id + "\"").status, 201);
  ASSERT_EQ(add(R"(,"id":"four")", 1).status, 201);
  const std::int64_t revision = design()["revision"];
  const HttpAnswer removed = call("DELETE", decals_path() + "/two");
  ASSERT_EQ(removed.status, 200) << removed.body;
  EXPECT_EQ(ids(json::parse(removed.body)), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(json::parse(removed.body)["revision"], revision + 1);
  // Gone already, wrong case, a leading space once decoded, and an id that exists only on the
  // other item: none of them matches a decal of the first item.
  for (const char* unknown : {"two", "ONE", "%20one", "four"})
    expect_error(call("DELETE", decals_path() + "/" + unknown), 404, "not_found",
                 std::string("unknown decal: ") + (std::string(unknown) == "%20one" ? " one" : unknown));
  EXPECT_EQ(design()["revision"], revision + 1);
  ASSERT_EQ(call("DELETE", decals_path() + "/one").status, 200);
  // Removing the last decal is allowed and leaves an empty list.
  const HttpAnswer last = call("DELETE", decals_path() + "/three?compact=true");
  ASSERT_EQ(last.status, 200);
  EXPECT_TRUE(decals(json::parse(last.body)).empty());
}

TEST_F(DecalRoutes, ConcurrentAddsToOneItemBothLand) {
  // The names expected at the end, c0 to c5, are written out by hand, so they must change along
  // with this number.
  constexpr int kClients = 6;
  std::vector<std::future<long>> answers;
  for (int i = 0; i < kClients; ++i)
    answers.push_back(std::async(std::launch::async, [this, i] {
      return add(R"(,"id":"c)" + std::to_string(i) + "\"").status;
    }));
  // get() waits for each client, so the design is read only after all the adds have been answered.
  for (auto& answer : answers) EXPECT_EQ(answer.get(), 201);
  const json after = design();
  std::vector<std::string> landed = ids(after);
  // The adds may land in any order, so the ids are sorted before they are compared.
  std::sort(landed.begin(), landed.end());
  EXPECT_EQ(landed, (std::vector<std::string>{"c0", "c1", "c2", "c3", "c4", "c5"}));
}

TEST_F(DecalRoutes, AFailedRebuildLeavesDecalsIdsAndRevision) {
  ASSERT_EQ(add(R"(,"id":"kept")").status, 201);
  const json before = design();
  {
    // A manual layout that places one piece twice makes every rebuild fail.
    std::lock_guard lock(session_->mutex);
    // Set in memory, past the routes. The pose names a piece the design really has, the first
    // item's front, so what fails is the repetition.
    session_->state.manual_layout = std::vector<document::PiecePose>{{"0/front#0", 0, 0, 0, 0}, {"0/front#0", 0, 0, 0, 0}};
  }
  // The braced list makes all three requests, from left to right, before the loop checks the first
  // answer. The patch and the removal both need "kept" to be there still, so each failure must
  // have left it in place.
  for (const HttpAnswer& answer : {add(R"(,"id":"new")"), patch("kept", R"({"x":9})"),
                                   call("DELETE", decals_path() + "/kept")}) {
    EXPECT_EQ(answer.status, 400) << answer.body;
    EXPECT_NE(answer.body.find("more than once"), std::string::npos) << answer.body;
  }
  const json after = design();
  EXPECT_EQ(after["revision"], before["revision"]);
  // Compares whole decals, so a changed x on "kept" would show here as well as a lost or added
  // decal.
  EXPECT_EQ(decals(after), decals(before));
}

}  // namespace
}  // namespace kolvo::server
