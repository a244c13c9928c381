// The layout calls: the layout answer's decoder on answers our server never
// writes, the request bytes on a scripted peer, and on the real server a
// nested design switched to hand packing, a piece put off its board, taken
// back to the palette and filled in again, each answer equal to curl's GET of
// the layout; a client bound to a second stock reads that stock's boards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/calls_design.h"
#include "client/calls_layout.h"
#include "client/calls_stock.h"
#include "client/calls_tests/calls_test_support.h"
#include "client/calls_tests/decode_cases.h"
#include "client/testing/scripted_peer.h"
#include "server/designs/rebuild/rebuild.h"

namespace kolvo::client {
namespace calls_layout_test {

using calls_testing::DecodeCase;
using calls_testing::json;
using calls_testing::request_body;
using calls_testing::request_header;
using calls_testing::request_line;
using testing::http_answer;
using testing::ScriptedPeer;

// Flattens a decoded layout into plain nested arrays, so that one short string in a case table can
// spell the whole result. The order is mode, boards, placements, palette, gap. An answer of "{}"
// therefore dumps as ["",[],[],[],0]. A member added to a view stays untested by the tables until
// it is added here too.
json dump_layout(const LayoutView& view) {
  json boards = json::array();
  // The inner braces make an array because its elements are plain values. The JSON library builds
  // an object only from a list made up entirely of two-element arrays that start with a string.
  for (const LayoutBoard& b : view.boards) boards.push_back({b.index, b.width, b.length});
  json placed = json::array();
  for (const LayoutPlacement& p : view.placements)
    placed.push_back({p.piece_id.text(), p.item_id.text(), p.part, p.scope, p.board, p.x, p.y, p.rotation_deg, p.valid,
                      p.invalid_reason});
  json palette = json::array();
  for (const LayoutPiece& p : view.unplaced) palette.push_back({p.piece_id.text(), p.item_id.text(), p.part, p.scope});
  return json{view.mode, boards, placed, palette, view.gap};
}

TEST(LayoutDecoding, AnswersOurServerNeverWrites) {
  // Each row pairs an answer's text with its expected dump, or with "fail: " and the error's
  // wording. A null number reads as 0, a null flag as false and a null list as empty, but a null
  // string is refused. Unknown members are skipped and repeated ones refused. A struct may also
  // come as an array in member order: too few values leave the rest at their defaults, while an
  // eleventh value for a ten-member placement fails. 2147483648 is one past the largest 32-bit
  // integer.
  const DecodeCase cases[] = {
      {"{}", R"(["",[],[],[],0])"},
      {" [ ] ", R"(["",[],[],[],0])"},
      {R"({"gap":null,"mode":"manual"})", R"(["manual",[],[],[],0])"},
      {R"({"mode":null})", "fail: invalid type: null, expected a string"},
      {R"({"boards":null,"placements":null,"unplaced":null})", R"(["",[],[],[],0])"},
      {R"({"boards":[null]})", "fail: expected struct LayoutBoard"},
      {R"({"boards":[{"index":null,"width":null,"length":2440.5}],"gap":3})", R"(["",[[0,0,2440.5]],[],[],3])"},
      {R"({"boards":[[1,600,300]]})", R"(["",[[1,600,300]],[],[],0])"},
      {R"({"placements":[{"rotation_deg":90.5}]})", "fail: invalid type: floating point `90.5`"},
      {R"({"placements":[{"board":2147483648}]})", "fail: invalid value: integer `2147483648`"},
      {R"({"placements":[{"board":-1,"x":null,"y":-2.25}]})",
       R"(["",[],[["","","","",-1,0,-2.25,0,false,""]],[],0])"},
      {R"({"placements":[{"piece_id":"0/a#1","valid":null}]})",
       R"(["",[],[["0/a#1","","","",0,0,0,0,false,""]],[],0])"},
      {R"({"placements":[{"valid":false,"invalid_reason":"over the clamp"}]})",
       R"(["",[],[["","","","",0,0,0,0,false,"over the clamp"]],[],0])"},
      {R"({"placements":[{"invalid_reason":null}]})", "fail: invalid type: null"},
      {R"({"placements":[["0/a#0","i1","a","item-0 product-tray",1,12.5,0,90,true,""]]})",
       R"(["",[],[["0/a#0","i1","a","item-0 product-tray",1,12.5,0,90,true,""]],[],0])"},
      {R"({"placements":[["p","i","a","s",0,0,0,0,true,"",7]]})", "fail: invalid length 11"},
      {R"({"unplaced":[{"piece_id":"1/b#0","part":"b","board":4}]})", R"(["",[],[],[["1/b#0","","b",""]],0])"},
      {R"({"unplaced":[5]})", "fail: invalid type: integer `5`, expected struct LayoutPiece"},
      {R"({"placements":[null]})", "fail: expected struct LayoutPlacement"},
      {R"({"gap":1,"gap":2})", "fail: duplicate field `gap`"},
      {R"({"extra":{"deep":[null,{"x":1}]},"mode":"auto"})", R"(["auto",[],[],[],0])"},
      {"null", "fail: invalid type: null, expected struct LayoutView"},
      {"{} x", "fail: trailing characters"},
  };
  // Every case runs twice, once through a GET and once through the POST that sets the mode, so the
  // two ways of obtaining a layout can't drift apart in what they accept.
  for (const DecodeCase& c : cases) {
    // The layout read goes through decode_layout_view; a write answers the same.
    calls_testing::check_decoding(
        c, "/designs/d%201/layout",
        [](const Client& client) -> ClientResult<LayoutView> {
          // The space in the id "d 1" has to arrive as %20, which is why the expected path reads
          // /designs/d%201/layout.
          const std::string path = stock_scoped_path(client, "d 1", "/layout");
          ClientResult<Answer> answer = client.request("GET", path);
          // A failed request has no body to decode, so its error is handed on unchanged and the
          // decoder sees only successful answers.
          if (!answer) return client_failure(std::move(answer).error());
          return decode_layout_view(path, *answer);
        },
        dump_layout);
    calls_testing::check_decoding(
        c, "/designs/d1/layout/mode", [](const Client& client) { return set_layout_mode(client, "d1", "auto"); },
        dump_layout);
  }
}

// A layout read waits for the nest on the server, which gives up with its
// own sentence after kNestWaitLimit: the call must still be listening then,
// with room for the answer to be written and sent.
TEST(LayoutCallBytes, TheCallOutwaitsTheServersNestWait) {
  EXPECT_GE(kRequestTimeout, server::kNestWaitLimit + std::chrono::minutes(1));
  // A client created without further settings must really carry the constant. The check above
  // would prove nothing about calls if the client used some other timeout.
  EXPECT_EQ(Client::create("http://127.0.0.1:1").settings().request_timeout, kRequestTimeout);
}

TEST(LayoutCallBytes, PathsBodiesAndHeaders) {
  struct Sent {
    // Left empty, this gives a client bound to no stock, whose paths must then carry no stock
    // query at all.
    std::optional<std::string> stock;
    std::function<void(const Client&)> call;
    std::string line;
    std::string body;
  };
  // JSON has no spelling for NaN or infinity. The writer puts null in their place, as the row with
  // x and y both null shows.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Reserved characters in ids are escaped: "d/1" becomes d%2F1 and so stays one path segment, and
  // the stock "s 1" becomes s%201. The mode "sideways" goes out as given, since judging it is left
  // to the server. In the place body y is a double and prints as 0.0, while board and rotation_deg
  // are integers and print without a point.
  const Sent sent[] = {
      {"s 1", [](const Client& c) { (void)set_layout_mode(c, "d1", "manual"); },
       "POST /designs/d1/layout/mode?stock=s%201 HTTP/1.1", R"({"mode":"manual"})"},
      {std::nullopt, [](const Client& c) { (void)set_layout_mode(c, "d/1", "sideways"); },
       "POST /designs/d%2F1/layout/mode HTTP/1.1", R"({"mode":"sideways"})"},
      {std::nullopt,
       [](const Client& c) {
         (void)post_for_layout(c, stock_scoped_path(c, "d1", "/layout/place"),
                               layout_place_body(PieceKey("0/long_wall#1"), 1, 12.5, 0, 90));
       },
       "POST /designs/d1/layout/place HTTP/1.1", R"({"piece_id":"0/long_wall#1","board":1,"x":12.5,"y":0.0,"rotation_deg":90})"},
      {"stock-2",
       [nan](const Client& c) {
         (void)post_for_layout(c, stock_scoped_path(c, "d1", "/layout/place"), layout_place_body(PieceKey("p"), 0, nan, INFINITY, 0));
       },
       "POST /designs/d1/layout/place?stock=stock-2 HTTP/1.1", R"({"piece_id":"p","board":0,"x":null,"y":null,"rotation_deg":0})"},
      {"stock-2",
       [](const Client& c) {
         (void)post_for_layout(c, stock_scoped_path(c, "d1", "/layout/unplace"), json{{"piece_id", "0/a#0"}});
       },
       "POST /designs/d1/layout/unplace?stock=stock-2 HTTP/1.1", R"({"piece_id":"0/a#0"})"},
      {std::nullopt,
       [](const Client& c) { (void)post_for_layout(c, stock_scoped_path(c, "d1", "/layout/auto"), json::object()); },
       "POST /designs/d1/layout/auto HTTP/1.1", "{}"},
  };
  for (const Sent& s : sent) {
    SCOPED_TRACE(s.line);
    // Each row gets its own peer, so the count of one below proves that the call sent exactly one
    // request. The answer "{}" decodes to an empty layout.
    ScriptedPeer peer({{http_answer(200, "application/json", "{}")}});
    s.call(Client::create(peer.url()).for_stock(api_model::optional_id<StockId>(s.stock)));
    // This must stop the test when nothing arrived, because the next line takes the first request
    // out of the list.
    ASSERT_EQ(peer.requests().size(), 1u);
    const std::string raw = peer.requests().at(0);
    EXPECT_EQ(request_line(raw), s.line);
    EXPECT_EQ(request_header(raw, "Content-Type"), "application/json");
    EXPECT_EQ(request_body(raw), s.body);
  }
  // The place body's members keep their order whatever the values.
  const json body = layout_place_body(PieceKey("x"), -3, -0.5, 1e300, -90);
  // Only the keys are compared here. They are not in alphabetical order, so a JSON type that sorts
  // its members would put board first and fail.
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"piece_id", "board", "x", "y", "rotation_deg"}));

  // A body the writer refuses sends nothing.
  ScriptedPeer peer({{http_answer(200, "application/json", "{}")}});
  // The byte FF can't occur in UTF-8, so the JSON writer refuses the string. The call has to turn
  // that into an ordinary error with the code "transport", before anything goes to the peer.
  const auto refused = set_layout_mode(Client::create(peer.url()), "d1", "\xFF");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "transport");
  EXPECT_TRUE(refused.error().message.starts_with("request body not encoded: ")) << refused.error().message;
  EXPECT_TRUE(peer.requests().empty());
}

// Runs the layout calls against a real server. open_nested_design must come first in a test, since
// the helpers build their paths from the id_ it sets.
class ServedLayout : public calls_testing::ServedCalls {
 protected:
  // The layout as curl reads it equals the typed answer.
  void expect_as_curl_reads(const LayoutView& view, const Client& client) {
    // Pass the client that produced the view. The path takes its stock from that client, so
    // another one would fetch the boards of a different stock and the comparison would fail for
    // the wrong reason.
    const json seen = curl("GET", stock_scoped_path(client, id_, "/layout")).value();
    ASSERT_TRUE(seen.is_object()) << seen.dump();
    EXPECT_EQ(view.mode, seen["mode"]);
    EXPECT_EQ(view.gap, seen["gap"].get<double>());
    // The sizes are settled before the loop because indexing a constant JSON array past its end is
    // undefined. The same holds for the placements and the palette below. Rows are matched by
    // position, so their order counts as part of the answer.
    ASSERT_EQ(view.boards.size(), seen["boards"].size());
    for (std::size_t i = 0; i < view.boards.size(); ++i) {
      EXPECT_EQ(view.boards[i].index, seen["boards"][i]["index"]);
      EXPECT_EQ(view.boards[i].width, seen["boards"][i]["width"].get<double>());
      EXPECT_EQ(view.boards[i].length, seen["boards"][i]["length"].get<double>());
    }
    ASSERT_EQ(view.placements.size(), seen["placements"].size());
    for (std::size_t i = 0; i < view.placements.size(); ++i) {
      const LayoutPlacement& p = view.placements[i];
      const json& q = seen["placements"][i];
      EXPECT_EQ(p.piece_id.text(), q["piece_id"]);
      EXPECT_EQ(p.item_id.text(), q["item_id"]);
      EXPECT_EQ(p.part, q["part"]);
      EXPECT_EQ(p.scope, q["scope"]);
      EXPECT_EQ(p.board, q["board"]);
      // Coordinates are compared exactly, with no tolerance: both sides come from the same server,
      // and a double written in full reads back to the same value.
      EXPECT_EQ(p.x, q["x"].get<double>());
      EXPECT_EQ(p.y, q["y"].get<double>());
      EXPECT_EQ(p.rotation_deg, q["rotation_deg"]);
      EXPECT_EQ(p.valid, q["valid"]);
      EXPECT_EQ(p.invalid_reason, q["invalid_reason"]);
    }
    ASSERT_EQ(view.unplaced.size(), seen["unplaced"].size());
    for (std::size_t i = 0; i < view.unplaced.size(); ++i) {
      EXPECT_EQ(view.unplaced[i].piece_id.text(), seen["unplaced"][i]["piece_id"]);
      EXPECT_EQ(view.unplaced[i].item_id.text(), seen["unplaced"][i]["item_id"]);
    }
  }
  // Reads through whichever client is passed in, so a client bound to a stock gets that stock's
  // layout and an unbound one gets the default.
  ClientResult<LayoutView> read_layout(const Client& client) {
    const std::string path = stock_scoped_path(client, id_, "/layout");
    ClientResult<Answer> answer = client.request("GET", path);
    if (!answer) return client_failure(std::move(answer).error());
    return decode_layout_view(path, *answer);
  }
  // A design of a box, a tray and a sign on one stock.
  void open_nested_design() {
    // An ASSERT here returns from this helper only and the calling test would carry on, which is
    // why callers check HasFailure straight after.
    const auto created = new_design(client_);
    ASSERT_TRUE(created) << created.error().text();
    id_ = created->id;
    for (const char* product : {"stackable_bin", "tray", "desk_sign"}) {
      const auto added = add_item(client_, id_, product);
      ASSERT_TRUE(added) << product << ": " << added.error().text();
      design_ = *added;
    }
  }
  std::string id_;
  DesignView design_;
};

// The steps build on each other's state on the server: automatic, manual, a piece moved off, the
// piece taken back, the palette filled, then automatic and manual again. Moving a step changes
// what the later ones compare with.
TEST_F(ServedLayout, HandPackingPlacesUnplacesAndFills) {
  open_nested_design();
  ASSERT_FALSE(HasFailure());
  const auto automatic = read_layout(client_);
  ASSERT_TRUE(automatic) << automatic.error().text();
  EXPECT_EQ(automatic->mode, "auto");
  ASSERT_FALSE(automatic->placements.empty());
  // With nothing left over at the start, each piece of the design is on a board, and the counts
  // further down rest on that.
  EXPECT_TRUE(automatic->unplaced.empty());
  ASSERT_FALSE(automatic->boards.empty());
  expect_as_curl_reads(*automatic, client_);

  // Hand edits are refused while the nester packs.
  const std::string place_path = stock_scoped_path(client_, id_, "/layout/place");
  const LayoutPlacement first = automatic->placements.front();
  const json body = layout_place_body(first.piece_id, first.board, 10, 10, 0);
  const auto in_auto = post_for_layout(client_, place_path, body);
  ASSERT_FALSE(in_auto);
  EXPECT_EQ(in_auto.error().status, 422);
  EXPECT_EQ(in_auto.error().code, "invalid_placement");
  // The same body goes out a second time through curl. The first attempt was refused and the mode
  // is still automatic, so both meet the same state.
  expect_same_refusal(in_auto.error(), curl("POST", place_path, body.dump()));

  const auto bad_mode = set_layout_mode(client_, id_, "sideways");
  ASSERT_FALSE(bad_mode);
  // An unknown mode is a malformed request and gets 400, whereas a well-formed edit that can't be
  // carried out gets 422.
  EXPECT_EQ(bad_mode.error().status, 400);
  expect_same_refusal(bad_mode.error(), curl("POST", "/designs/" + id_ + "/layout/mode", R"({"mode":"sideways"})"));

  // This answer is the baseline for the rest of the test: later steps compare their counts with
  // it, and the last one compares the placements themselves.
  const auto manual = set_layout_mode(client_, id_, "manual");
  ASSERT_TRUE(manual) << manual.error().text();
  EXPECT_EQ(manual->mode, "manual");
  expect_as_curl_reads(*manual, client_);

  // Off its board: kept where it was put, judged invalid.
  const LayoutBoard& board = manual->boards.at(static_cast<std::size_t>(first.board));
  // On a board 600 wide this asks for x = 700. The call is expected to succeed, with the fault
  // reported on the placement rather than as a refusal.
  const auto off = post_for_layout(client_, place_path,
                                   layout_place_body(first.piece_id, first.board, board.width + 100, 0, 90));
  ASSERT_TRUE(off) << off.error().text();
  expect_as_curl_reads(*off, client_);
  // The piece is looked up by id because an edit may reorder the list.
  const auto moved = std::find_if(off->placements.begin(), off->placements.end(),
                                  [&](const LayoutPlacement& p) { return p.piece_id == first.piece_id; });
  ASSERT_NE(moved, off->placements.end());
  EXPECT_FALSE(moved->valid);
  EXPECT_EQ(moved->invalid_reason, "off_board");
  // The position comes back exactly as sent, neither clamped to the board nor snapped.
  EXPECT_EQ(moved->x, board.width + 100);
  EXPECT_EQ(moved->rotation_deg, 90);

  const std::string unplace_path = stock_scoped_path(client_, id_, "/layout/unplace");
  // The doubled braces make an object with one member; a single pair would make an array of two
  // strings.
  const auto back = post_for_layout(client_, unplace_path, json{{"piece_id", first.piece_id.text()}});
  ASSERT_TRUE(back) << back.error().text();
  expect_as_curl_reads(*back, client_);
  // One piece left the boards and went to the palette: with 12 placements before, 11 remain and
  // the palette holds 1.
  EXPECT_EQ(back->placements.size() + 1, manual->placements.size());
  ASSERT_EQ(back->unplaced.size(), 1u);
  EXPECT_EQ(back->unplaced.front().piece_id, first.piece_id);
  EXPECT_EQ(back->unplaced.front().part, first.part);

  // The mode is manual by now, so this refusal is owed to the unknown piece and not to the mode.
  const json unknown_body = layout_place_body(PieceKey("no such piece"), 0, 0, 0, 0);
  const auto unknown = post_for_layout(client_, place_path, unknown_body);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().status, 422);
  expect_same_refusal(unknown.error(), curl("POST", place_path, unknown_body.dump()));

  const auto filled = post_for_layout(client_, stock_scoped_path(client_, id_, "/layout/auto"), json::object());
  ASSERT_TRUE(filled) << filled.error().text();
  expect_as_curl_reads(*filled, client_);
  // Despite its path, the fill leaves the design in manual mode. It only empties the palette, and
  // the number of placements returns to the baseline.
  EXPECT_EQ(filled->mode, "manual");
  EXPECT_TRUE(filled->unplaced.empty());
  EXPECT_EQ(filled->placements.size(), manual->placements.size());

  // Re-seeded from a fresh automatic packing.
  const auto reseeded = set_layout_mode(client_, id_, "auto");
  ASSERT_TRUE(reseeded) << reseeded.error().text();
  EXPECT_EQ(reseeded->mode, "auto");
  const auto again = set_layout_mode(client_, id_, "manual");
  ASSERT_TRUE(again) << again.error().text();
  // Full equality with the first manual layout shows that the hand edits were dropped. It also
  // relies on the nester packing the same design the same way twice.
  EXPECT_EQ(again->placements, manual->placements);
}

TEST_F(ServedLayout, ABoundClientReachesItsStock) {
  open_nested_design();
  ASSERT_FALSE(HasFailure());
  const auto with_oak = send_for_design(client_, "POST", "/designs/" + id_ + "/stocks",
                                        json{{"name", "Oak"}, {"params", {{"T", 9}}}});
  ASSERT_TRUE(with_oak) << with_oak.error().text();
  ASSERT_EQ(with_oak->stocks.size(), 2u);
  const std::string oak = with_oak->stocks[1].id.text();
  // The sign was added last, so it is the last item of the view. A change to the order of products
  // in open_nested_design would pick another item here.
  const ItemId sign = with_oak->items.back().id;
  const auto moved = send_for_design(client_, "PATCH", item_path(id_, sign, ""), json{{"stock", oak}});
  ASSERT_TRUE(moved) << moved.error().text();

  // The binding belongs to the new client. client_ stays unbound and is used below to read the
  // default stock.
  const Client on_oak = client_.for_stock(StockId(oak));
  const auto oak_layout = set_layout_mode(on_oak, id_, "manual");
  ASSERT_TRUE(oak_layout) << oak_layout.error().text();
  expect_as_curl_reads(*oak_layout, on_oak);
  // Without this the loop would pass on an empty list and show nothing about which items lie on
  // the stock.
  ASSERT_FALSE(oak_layout->placements.empty());
  for (const LayoutPlacement& p : oak_layout->placements) EXPECT_EQ(p.item_id, sign) << p.piece_id;

  // The mode is the design's; the default stock's boards hold the rest.
  const auto default_layout = read_layout(client_);
  ASSERT_TRUE(default_layout) << default_layout.error().text();
  EXPECT_EQ(default_layout->mode, "manual");
  ASSERT_FALSE(default_layout->placements.empty());
  for (const LayoutPlacement& p : default_layout->placements) EXPECT_NE(p.item_id, sign) << p.piece_id;

  // Binding to a stock that doesn't exist succeeds locally; the 404 comes from the server once the
  // layout is read.
  const auto no_stock = read_layout(client_.for_stock(StockId("no-such-stock")));
  ASSERT_FALSE(no_stock);
  EXPECT_EQ(no_stock.error().status, 404);
  expect_same_refusal(no_stock.error(), curl("GET", "/designs/" + id_ + "/layout?stock=no-such-stock"));
}

}  // namespace calls_layout_test
}  // namespace kolvo::client
