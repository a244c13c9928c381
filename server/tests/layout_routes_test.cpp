// The layout routes over HTTP on the real server parts: the layout view of a
// stock checked against the layout check itself, the switch between automatic
// and hand packing with its revisions and design-updated events, and placing
// pieces by hand, each pose stored as sent and judged in the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "geometry/polygon.h"
#include "job/layout_check.h"
#include "product/tests/stub_product.h"
#include "server/designs/design_routes.h"
#include "server/designs/frame/frame.h"
#include "server/designs/layout_view.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/sessions/sessions.h"
#include "server/router/router.h"
#include "server/tests/route_doubles.h"
#include "server/tests/route_fixture.h"
#include "server/tests/test_server.h"
#include "tests/support/scoped_override.h"

namespace kolvo::server {
namespace layout_routes_test {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using test_support::ScopedOverride;
using geometry::Polygon;
using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;

class CountingEvents final : public DesignEvents {
 public:
  void design_updated(std::string_view, std::int32_t revision, api_model::SheetSummary) override {
    std::lock_guard lock(mutex);
    revisions.push_back(revision);
  }
  void design_progress(std::string_view, std::string_view, std::size_t, std::size_t) override {}
  void design_closed(std::string_view) override {}
  void current_design_changed(const std::optional<std::string>&) override {}
  std::mutex mutex;
  std::vector<std::int32_t> revisions;  // of every design-updated, in order
};

// Plates of the given sizes, `copies` of each.
class PlateProduct final : public testing::PlainProduct {
 public:
  PlateProduct(std::vector<std::pair<double, double>> sizes, std::uint32_t copies)
      : PlainProduct("plates"), sizes_(std::move(sizes)), copies_(copies) {}
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings&) const override {
    std::vector<part::CutListEntry> parts;
    for (std::size_t i = 0; i < sizes_.size(); ++i)
      parts.push_back({part::PartGeometry("p" + std::to_string(i),
                                             Polygon::rect(0, 0, sizes_[i].first, sizes_[i].second).value(), 5),
                       copies_});
    return parts;
  }

 private:
  std::vector<std::pair<double, double>> sizes_;
  std::uint32_t copies_;
};

class LayoutRoutes : public testing::RouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts());
    const AppState state = parts_->app_state();
    RouteTable table = core_design_routes(state);
    table.merge(layout_routes(state));
    ASSERT_NO_FATAL_FAILURE(serve(std::move(table), 6));
    open_design();
  }

  // A 400 x 300 design of three items: two of plates, one of a strip.
  void open_design() {
    DesignRegistry& registry = *parts_->registry;
    Result<std::shared_ptr<DesignSession>, ApiError> fresh = open_design_session(registry, {});
    ASSERT_TRUE(fresh);
    DesignState state;
    {
      std::lock_guard lock((*fresh)->mutex);
      state.stocks = (*fresh)->state.stocks;
      state.cam = (*fresh)->state.cam;
    }
    shut_down_design(**fresh);
    state.stocks.default_params.insert_or_assign("SHEET_W", 400.0);
    state.stocks.default_params.insert_or_assign("SHEET_L", 300.0);
    session_ = std::make_shared<DesignSession>("design-l", events_, registry.readers(), registry.nest_threads(),
                                               document::ParamSet{}, std::move(state));
    replace_current_design(registry, session_);
    DesignEdit edit;
    edit.task = "setItems";
    edit.apply = [](DesignState& design) -> EditResult<> {
      const std::vector<std::pair<std::string, std::vector<std::pair<double, double>>>> items = {
          {"item-a", {{60, 40}, {30, 30}}}, {"item-b", {{50, 20}}}, {"item-c", {{120, 25}}}};
      for (const auto& [id, sizes] : items) {
        StoredItem item;
        item.id = id;
        item.body.product = std::make_shared<PlateProduct>(sizes, 2);
        design.items.push_back(std::move(item));
      }
      return {};
    };
    Result<void, ApiError> done = apply_design_edit(session_, edit);
    ASSERT_TRUE(done) << done.error().message;
  }

  HttpAnswer call(const std::string& method, const std::string& path, std::optional<std::string> body = {}) {
    Result<HttpAnswer> answer = http_call(HttpCall{.method = method,
                                                   .url = server_->url("/designs/design-l" + path),
                                                   .headers = {"Content-Type: application/json"},
                                                   .body = std::move(body)});
    EXPECT_TRUE(answer) << (answer ? "" : answer.error().message);
    return answer ? std::move(*answer) : HttpAnswer{};
  }
  json view(const HttpAnswer& answer) {
    EXPECT_EQ(answer.status, 200) << answer.body;
    return json::parse(answer.body, nullptr, false);
  }
  json set_mode(const std::string& mode) { return view(call("POST", "/layout/mode", json{{"mode", mode}}.dump())); }
  HttpAnswer place(const json& body) { return call("POST", "/layout/place", body.dump()); }
  std::uint32_t revision() {
    std::lock_guard lock(session_->mutex);
    return session_->state.revision;
  }
  std::vector<document::PiecePose> stored() {
    std::lock_guard lock(session_->mutex);
    return session_->state.manual_layout.value_or(std::vector<document::PiecePose>{});
  }
  // Waits, bounded, for a design-updated of that revision.
  bool announced(std::uint32_t revision) {
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard lock(events_->mutex);
        if (std::find(events_->revisions.begin(), events_->revisions.end(), revision) != events_->revisions.end())
          return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  std::int32_t last_announced() {
    std::lock_guard lock(events_->mutex);
    return events_->revisions.empty() ? -1 : events_->revisions.back();
  }

  std::shared_ptr<CountingEvents> events_ = std::make_shared<CountingEvents>();
};

// The view of an automatic layout: the nester's placements, each judged as
// the layout check judges it, the palette empty and the default gap.
TEST_F(LayoutRoutes, AutoViewMatchesTheLayoutCheck) {
  const json got = view(call("GET", "/layout"));
  ASSERT_TRUE(got.is_object());
  EXPECT_EQ(got["mode"], "auto");
  EXPECT_DOUBLE_EQ(got["gap"].get<double>(), 9.35);
  EXPECT_TRUE(got["unplaced"].empty());
  ASSERT_EQ(got["placements"].size(), 8u);
  ASSERT_EQ(got["boards"].size(), 1u);
  EXPECT_EQ(got["boards"][0], json::parse(R"({"index":0,"width":400.0,"length":300.0})"));

  EditResult<NestedJob> job = await_stock_job(*session_, std::nullopt, 30s);
  ASSERT_TRUE(job);
  EditResult<std::vector<job::ManualPlacement>> poses = auto_layout_placements(**job);
  ASSERT_TRUE(poses);
  Result<job::LayoutCheck, nest::NestError> check = job::check_layout((*job)->parts, *poses, 400, 300);
  ASSERT_TRUE(check);
  ASSERT_EQ(check->placements.size(), got["placements"].size());
  const std::vector<std::string> items = {"item-a", "item-b", "item-c"};
  for (std::size_t i = 0; i < check->placements.size(); ++i) {
    const job::PlacementCheck& want = check->placements[i];
    const json& p = got["placements"][i];
    SCOPED_TRACE(want.piece_id);
    EXPECT_EQ(p["piece_id"], want.piece_id);
    EXPECT_EQ(p["part"], want.part);
    EXPECT_EQ(p["item_id"], items.at(std::stoul(want.piece_id)));
    EXPECT_EQ(p["board"], want.board);
    EXPECT_EQ(p["x"], want.x);
    EXPECT_EQ(p["y"], want.y);
    EXPECT_EQ(p["rotation_deg"], want.rotation_deg);
    EXPECT_TRUE(p["valid"].get<bool>());
    EXPECT_EQ(p["invalid_reason"], "");
    EXPECT_EQ(p["scope"].get<std::string>().rfind("item-" + want.piece_id.substr(0, 1), 0), 0u) << p["scope"];
  }
  expect_error(call("GET", "/layout?stock=nope"), 404, "not_found", "no stock nope");
  EXPECT_EQ(view(call("GET", "/layout?stock=%20%20"))["placements"], got["placements"]);
  Result<HttpAnswer> unknown = http_call(HttpCall{.url = server_->url("/designs/nothing/layout")});
  ASSERT_TRUE(unknown);
  expect_error(*unknown, 404, "not_found", "unknown design: nothing");
}

// Item c cut from a second, smaller stock: each stock's layout is reached by
// `?stock`, seeded, placed, emptied and filled on its own, and holds only its
// own job's pieces.
TEST_F(LayoutRoutes, EachStocksLayoutIsReachedByItsId) {
  DesignEdit edit;
  edit.task = "secondStock";
  edit.apply = [](DesignState& design) -> EditResult<> {
    mark_base::Settings::Map params;
    for (const auto& [key, value] : design.stocks.default_params) params.insert_or_assign(key, value);
    params.insert_or_assign("SHEET_W", mark_base::SettingValue(200.0));
    params.insert_or_assign("SHEET_L", mark_base::SettingValue(150.0));
    design.stocks.others.push_back(document::Stock{"stock-2", "Small", mark_base::Settings(std::move(params))});
    design.items[2].body.stock = "stock-2";
    return {};
  };
  Result<void, ApiError> added = apply_design_edit(session_, edit);
  ASSERT_TRUE(added) << added.error().message;

  const json first = view(call("GET", "/layout"));
  const json second = view(call("GET", "/layout?stock=stock-2"));
  ASSERT_EQ(first["placements"].size(), 6u);
  ASSERT_EQ(second["placements"].size(), 2u);
  for (const json& p : first["placements"]) EXPECT_NE(p["item_id"], "item-c") << p.dump();
  for (const json& p : second["placements"]) {
    EXPECT_EQ(p["item_id"], "item-c") << p.dump();
    EXPECT_TRUE(p["valid"].get<bool>()) << p.dump();
  }
  EXPECT_EQ(first["boards"][0], json::parse(R"({"index":0,"width":400.0,"length":300.0})"));
  EXPECT_EQ(second["boards"][0], json::parse(R"({"index":0,"width":200.0,"length":150.0})"));
  EXPECT_EQ(view(call("GET", "/layout?stock=stock-1"))["placements"], first["placements"]);
  EXPECT_EQ(view(call("GET", "/layout?stock=%20stock-2%20"))["placements"], second["placements"]);

  // Manual: both stocks seeded from their nests.
  EXPECT_EQ(set_mode("manual")["placements"], first["placements"]);
  EXPECT_EQ(stored().size(), 8u);
  const json seeded = view(call("GET", "/layout?stock=stock-2"));
  EXPECT_EQ(seeded["mode"], "manual");
  EXPECT_EQ(seeded["placements"], second["placements"]);

  // A pose on the second stock shows in its view only; a piece of the other
  // stock is not the second stock's.
  const std::string piece = second["placements"][0]["piece_id"];
  const json placed =
      view(call("POST", "/layout/place?stock=stock-2",
                json{{"piece_id", piece}, {"board", 0}, {"x", 150.0}, {"y", 100.0}, {"rotation_deg", 0}}.dump()));
  ASSERT_EQ(placed["placements"].size(), 2u);
  EXPECT_EQ(placed["placements"][1]["piece_id"], piece);
  EXPECT_EQ(placed["placements"][1]["x"], 150.0);
  EXPECT_EQ(view(call("GET", "/layout"))["placements"], first["placements"]);
  const std::string other = first["placements"][0]["piece_id"];
  expect_error(call("POST", "/layout/place?stock=stock-2",
                    json{{"piece_id", other}, {"board", 0}, {"x", 0.0}, {"y", 0.0}, {"rotation_deg", 0}}.dump()),
               422, "invalid_placement", "piece_id '" + other + "' names no piece cut from this stock: give the piece_id of one of getLayout's placements");

  // Taken out, the piece is in the second stock's palette alone; the fill
  // puts it back.
  const json unplaced = view(call("POST", "/layout/unplace?stock=stock-2", json{{"piece_id", piece}}.dump()));
  ASSERT_EQ(unplaced["unplaced"].size(), 1u);
  EXPECT_EQ(unplaced["unplaced"][0]["piece_id"], piece);
  EXPECT_TRUE(view(call("GET", "/layout"))["unplaced"].empty());
  const json filled = view(call("POST", "/layout/auto?stock=stock-2"));
  EXPECT_TRUE(filled["unplaced"].empty());
  EXPECT_EQ(filled["placements"].size(), 2u);
  EXPECT_EQ(stored().size(), 8u);
  EXPECT_EQ(view(call("GET", "/layout"))["placements"], first["placements"]);
}

// To manual seeds the layout from the nest, one revision and one event per
// change; asking for the current mode changes nothing; to auto drops it.
TEST_F(LayoutRoutes, ModeSwitchSeedsAndDropsTheLayout) {
  const json autoview = view(call("GET", "/layout"));
  const std::uint32_t before = revision();

  // The mode is one of the document's two words, as written.
  expect_error(call("POST", "/layout/mode", R"({"mode":" MANUAL "})"), 400, "invalid_request",
               "mode = ' MANUAL ' is not one of [auto, manual]");
  const json manual = set_mode("manual");
  EXPECT_EQ(manual["mode"], "manual");
  EXPECT_EQ(manual["placements"], autoview["placements"]);
  EXPECT_TRUE(manual["unplaced"].empty());
  EXPECT_EQ(revision(), before + 1);
  EXPECT_TRUE(announced(before + 1));
  EXPECT_EQ(stored().size(), 8u);

  EXPECT_EQ(set_mode("manual")["placements"], manual["placements"]);
  EXPECT_EQ(revision(), before + 1);
  EXPECT_EQ(last_announced(), static_cast<std::int32_t>(before + 1));

  struct Refusal {
    std::string body;
    std::string message;  // empty: the reader's own sentence
  };
  const std::vector<Refusal> refusals = {
      {"", "the request body is missing: the body must be a JSON object"},
      {"   ", "the request body is missing: the body must be a JSON object"},
      {"{}", "mode is missing: the request body must give it"},
      {R"({"mode":null})", "mode is missing: the request body must give it"},
      {"[]", "the body must be an object, not a list"},
      {R"({"Mode":"auto"})", "unknown field `Mode`; the body takes only mode"},
      {R"({"mode":" Sideways "})", "mode = ' Sideways ' is not one of [auto, manual]"},
      {R"({"mode":""})", "mode = '' is not one of [auto, manual]"},
      {R"({"mode":"auto","mode":"auto"})", ""},
      {R"({"mode":3})", ""},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.body);
    const HttpAnswer answer = call("POST", "/layout/mode", r.body);
    EXPECT_EQ(answer.status, 400) << answer.body;
    const json body = json::parse(answer.body, nullptr, false);
    EXPECT_EQ(body["code"], "invalid_request");
    if (!r.message.empty()) {
      EXPECT_EQ(body["message"], r.message);
    }
  }
  EXPECT_EQ(revision(), before + 1);

  const json back = view(call("POST", "/layout/mode", R"({"mode":"auto"})"));
  EXPECT_EQ(back["mode"], "auto");
  EXPECT_EQ(revision(), before + 2);
  EXPECT_TRUE(announced(before + 2));
  {
    std::lock_guard lock(session_->mutex);
    EXPECT_FALSE(session_->state.manual_layout.has_value());
  }
  // An unknown stock is refused before the switch: the mode and the revision stay.
  expect_error(call("POST", "/layout/mode?stock=nope", R"({"mode":"manual"})"), 404, "not_found",
               "no stock nope");
  EXPECT_EQ(view(call("GET", "/layout"))["mode"], "auto");
  EXPECT_EQ(revision(), before + 2);
}

TEST_F(LayoutRoutes, PlaceStoresEveryPoseAndTheViewJudgesIt) {
  const std::string piece = "2/p0#0";  // 120 x 25
  expect_error(place({{"piece_id", piece}, {"board", 0}, {"x", 0}, {"y", 0}}), 422, "invalid_placement",
               "the design is in auto mode; switch to manual layout first");
  set_mode("manual");
  const std::uint32_t before = revision();

  struct Refusal {
    std::string body;
    long status;
    std::string code;
    std::string message;  // empty: the reader's own sentence
  };
  const std::vector<Refusal> refusals = {
      {"", 400, "invalid_request", "the request body is missing: the body must be a JSON object"},
      {R"({"piece_id":"2/p0#0","board":0,"x":1})", 400, "invalid_request", "y is missing: the request body must give it"},
      {R"({"piece_id":"2/p0#0","board":null,"x":1,"y":1})", 400, "invalid_request",
       "board is missing: the request body must give it"},
      {R"({"piece_id":"2/p0#0","board":0,"x":1e400,"y":1})", 400, "invalid_request", ""},
      {R"({"piece_id":"2/p0#0","board":0.5,"x":1,"y":1})", 400, "invalid_request", ""},
      {R"({"piece_id":"2/p0#0","board":0,"x":1,"y":1,"rotation_deg":90.5})", 400, "invalid_request", ""},
      {R"({"piece_id":"2/p0#0","board":-1,"x":1,"y":1,"rotation_deg":45})", 400, "invalid_request",
       "board = -1 is outside [0, 2147483647]"},
      {R"({"piece_id":"2/p0#0","board":0,"x":1e308,"y":1})", 400, "invalid_request", "x = 1e308 is outside [-3000, 6000]"},
      {R"({"piece_id":"2/p0#0","board":0,"x":1,"y":-1e308})", 400, "invalid_request",
       "y = -1e308 is outside [-3000, 6000]"},
      {R"({"piece_id":"2/p0#0","board":10000,"x":1,"y":1})", 422, "invalid_placement",
       "no board 10000; a layout has at most 10000 boards"},
      {R"({"piece_id":"2/p0#0","board":1000000000,"x":1,"y":1})", 422, "invalid_placement",
       "no board 1000000000; a layout has at most 10000 boards"},
      {R"({"piece_id":"2/p0#0","board":0,"x":1,"y":1,"rotation_deg":45})", 422, "invalid_placement",
       "rotationDeg must be a multiple of 90, got 45"},
      {R"({"piece_id":"2/p0#0","board":0,"x":1,"y":1,"rotation_deg":-45})", 422, "invalid_placement",
       "rotationDeg must be a multiple of 90, got -45"},
      {R"({"piece_id":"9/p0#0","board":0,"x":1,"y":1})", 422, "invalid_placement",
       "piece_id '9/p0#0' names no piece cut from this stock: give the piece_id of one of getLayout's placements"},
      {R"(["2/p0#0",0,1])", 400, "invalid_request", "the body must be an object, not a list"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.body);
    const HttpAnswer answer = call("POST", "/layout/place", r.body);
    EXPECT_EQ(answer.status, r.status) << answer.body;
    const json body = json::parse(answer.body, nullptr, false);
    EXPECT_EQ(body["code"], r.code);
    if (!r.message.empty()) {
      EXPECT_EQ(body["message"], r.message);
    }
  }
  EXPECT_EQ(revision(), before);

  // Turns are brought into range; the placed piece's entry moves to the end.
  const std::vector<document::PiecePose> seeded = stored();
  json got = view(place({{"piece_id", piece}, {"board", 0}, {"x", 390.0}, {"y", 10.5}, {"rotation_deg", -90}}));
  EXPECT_EQ(revision(), before + 1);
  std::vector<document::PiecePose> now = stored();
  ASSERT_EQ(now.size(), seeded.size());
  EXPECT_EQ(now.back(), (document::PiecePose{piece, 0, 390.0, 10.5, 270}));
  const json& last = got["placements"].back();
  EXPECT_EQ(last["piece_id"], piece);
  EXPECT_EQ(last["rotation_deg"], 270);
  EXPECT_EQ(last["item_id"], "item-c");
  EXPECT_EQ(last["valid"], false);  // 390 + 25 runs past 400
  EXPECT_EQ(last["invalid_reason"], "off_board");

  // A second board: two boards listed for a piece on board 1; a colliding
  // pair both marked, the others untouched. The layout grows by one board at
  // a time: past the next board is refused.
  expect_error(place({{"piece_id", piece}, {"board", 2}, {"x", 0}, {"y", 0}}), 422, "invalid_placement",
               "no board 2; a piece goes on one of boards 0 to 1");
  expect_error(place({{"piece_id", piece}, {"board", 99}, {"x", 0}, {"y", 0}}), 422, "invalid_placement",
               "no board 99; a piece goes on one of boards 0 to 1");
  got = view(place({{"piece_id", piece}, {"board", 1}, {"x", 0}, {"y", 0}, {"rotation_deg", 450}}));
  EXPECT_EQ(stored().back(), (document::PiecePose{piece, 1, 0.0, 0.0, 90}));
  ASSERT_EQ(got["boards"].size(), 2u);
  EXPECT_EQ(got["boards"][1]["index"], 1);
  got = view(place({{"piece_id", "1/p0#0"}, {"board", 1}, {"x", 10}, {"y", 10}}));
  std::set<std::string> colliding;
  for (const json& p : got["placements"]) {
    if (p["invalid_reason"] == "collision") {
      colliding.insert(p["piece_id"]);
    } else {
      EXPECT_TRUE(p["valid"].get<bool>()) << p.dump();
    }
  }
  EXPECT_EQ(colliding, (std::set<std::string>{piece, "1/p0#0"}));
  EXPECT_EQ(revision(), before + 3);
}

// Unplacing returns the piece to the palette; the others keep their order
// and poses; a piece of the job that is not placed changes nothing (the
// revision stays), an id that names no piece is 404.
TEST_F(LayoutRoutes, UnplaceReturnsThePieceToThePalette) {
  expect_error(call("POST", "/layout/unplace", R"({"piece_id":"0/p0#0"})"), 422, "invalid_placement",
               "the design is in auto mode; switch to manual layout first");
  set_mode("manual");
  const std::vector<document::PiecePose> seeded = stored();
  ASSERT_GE(seeded.size(), 3u);
  const std::uint32_t before = revision();
  expect_error(call("POST", "/layout/unplace", ""), 400, "invalid_request", "the request body is missing: the body must be a JSON object");
  for (const std::string body : {"{}", R"({"piece_id":null})"})
    expect_error(call("POST", "/layout/unplace", body), 400, "invalid_request", "piece_id is missing: the request body must give it");
  expect_error(call("POST", "/layout/unplace", "[]"), 400, "invalid_request", "the body must be an object, not a list");
  EXPECT_EQ(call("POST", "/layout/unplace", R"({"piece_id":7})").status, 400);

  const std::string gone = seeded[1].piece;
  const json got = view(call("POST", "/layout/unplace", json{{"piece_id", gone}}.dump()));
  std::vector<document::PiecePose> want = seeded;
  want.erase(want.begin() + 1);
  EXPECT_EQ(stored(), want);
  ASSERT_EQ(got["unplaced"].size(), 1u);
  EXPECT_EQ(got["unplaced"][0]["piece_id"], gone);
  const std::vector<std::string> items = {"item-a", "item-b", "item-c"};
  EXPECT_EQ(got["unplaced"][0]["item_id"], items.at(std::stoul(gone)));
  ASSERT_EQ(got["placements"].size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got["placements"][i]["piece_id"], want[i].piece);
  EXPECT_EQ(revision(), before + 1);

  // Nothing to take out: the list and the revision stay; an unknown piece or
  // stock is refused and changes nothing.
  ASSERT_EQ(call("POST", "/layout/unplace", json{{"piece_id", gone}}.dump()).status, 200);
  EXPECT_EQ(stored(), want);
  EXPECT_EQ(revision(), before + 1);
  expect_error(call("POST", "/layout/unplace", R"({"piece_id":"no/such#0"})"), 404, "not_found",
               "piece_id 'no/such#0' names no piece cut from this stock: give the piece_id of one of getLayout's "
               "placements");
  expect_error(call("POST", "/layout/unplace?stock=nope", R"({"piece_id":"no/such#0"})"), 404, "not_found",
               "no stock nope");
  EXPECT_EQ(stored(), want);
  EXPECT_EQ(revision(), before + 1);

  // Placed again, the piece leaves the palette and its entry is the last.
  const json back = view(place({{"piece_id", gone}, {"board", 0}, {"x", seeded[1].x}, {"y", seeded[1].y},
                                {"rotation_deg", seeded[1].rotation}}));
  EXPECT_TRUE(back["unplaced"].empty());
  EXPECT_EQ(stored().back(), seeded[1]);
}

// The fill keeps every hand placement as it was, puts the palette on boards
// after them, and never places a piece twice.
TEST_F(LayoutRoutes, AutoFillKeepsHandPlacementsAndPlacesThePalette) {
  expect_error(call("POST", "/layout/auto"), 422, "invalid_placement",
               "the design is in auto mode; switch to manual layout first");
  set_mode("manual");
  const std::vector<document::PiecePose> seeded = stored();
  ASSERT_EQ(seeded.size(), 8u);
  view(call("POST", "/layout/unplace", json{{"piece_id", seeded[0].piece}}.dump()));
  view(call("POST", "/layout/unplace", json{{"piece_id", seeded[5].piece}}.dump()));
  // A hand pose off its board stays where it is.
  view(place({{"piece_id", seeded[2].piece}, {"board", 1}, {"x", -30.0}, {"y", 0.25}, {"rotation_deg", 180}}));
  const std::vector<document::PiecePose> hand = stored();
  ASSERT_EQ(hand.size(), 6u);
  const std::uint32_t before = revision();

  const json got = view(call("POST", "/layout/auto"));
  EXPECT_EQ(revision(), before + 1);
  const std::vector<document::PiecePose> now = stored();
  ASSERT_EQ(now.size(), 8u);
  EXPECT_TRUE(std::equal(hand.begin(), hand.end(), now.begin()));
  std::set<std::string> ids;
  for (const document::PiecePose& pose : now) EXPECT_TRUE(ids.insert(pose.piece).second) << pose.piece;
  for (std::size_t i = hand.size(); i < now.size(); ++i) {
    EXPECT_GE(now[i].board, 2u) << now[i].piece;
    EXPECT_TRUE(now[i].piece == seeded[0].piece || now[i].piece == seeded[5].piece) << now[i].piece;
  }
  EXPECT_TRUE(got["unplaced"].empty());
  EXPECT_EQ(got["placements"].size(), 8u);
  EXPECT_EQ(got["placements"][5]["invalid_reason"], "off_board");

  // Filled again, nothing moves, the revision neither; an unknown stock is
  // refused before the fill, and changes nothing.
  view(call("POST", "/layout/auto"));
  EXPECT_EQ(stored(), now);
  EXPECT_EQ(revision(), before + 1);
  expect_error(call("POST", "/layout/auto?stock=nope"), 404, "not_found", "no stock nope");
  EXPECT_EQ(stored(), now);
  EXPECT_EQ(revision(), before + 1);
}

// A placement committed while the fill's nest runs survives: the fill sees
// the new revision and starts again from the layout as it now is.
TEST_F(LayoutRoutes, AutoFillKeepsAPlacementMadeDuringItsNest) {
  set_mode("manual");
  const std::vector<document::PiecePose> seeded = stored();
  view(call("POST", "/layout/unplace", json{{"piece_id", seeded[0].piece}}.dump()));
  view(call("POST", "/layout/unplace", json{{"piece_id", seeded[1].piece}}.dump()));
  const document::PiecePose moved{seeded[0].piece, 1, 12.5, 20.0, 90};
  std::atomic<int> nests = 0;
  ScopedOverride fill_hook(set_fill_nest_hook, [&](const CancelToken&) {
    if (nests++ > 0) return;
    EXPECT_EQ(place({{"piece_id", moved.piece}, {"board", moved.board}, {"x", moved.x}, {"y", moved.y},
                     {"rotation_deg", moved.rotation}})
                  .status,
              200);
  });
  const std::uint32_t before = revision();
  view(call("POST", "/layout/auto"));
  fill_hook.change({});
  EXPECT_EQ(nests, 2);  // one stock, tried twice
  EXPECT_EQ(revision(), before + 2);
  const std::vector<document::PiecePose> now = stored();
  ASSERT_EQ(now.size(), 8u);
  EXPECT_NE(std::find(now.begin(), now.end(), moved), now.end());
  EXPECT_EQ(std::count_if(now.begin(), now.end(), [&](const auto& p) { return p.piece == moved.piece; }), 1);
  for (const document::PiecePose& pose : now) {
    if (pose.piece == seeded[1].piece) {
      EXPECT_GE(pose.board, 2u);
    }
  }
}

// A layout that changes under every try is refused after three; a close
// during the nest cancels the fill's token and answers the closed design.
TEST_F(LayoutRoutes, AutoFillGivesUpOnAChangingLayoutAndStopsAtClose) {
  set_mode("manual");
  const std::string piece = stored().front().piece;
  std::atomic<int> nests = 0;
  // Each nest moves the piece somewhere new: a place where it already lies
  // would change nothing.
  ScopedOverride fill_hook(set_fill_nest_hook, [&](const CancelToken&) {
    ++nests;
    place({{"piece_id", piece}, {"board", 0}, {"x", static_cast<double>(nests)}, {"y", 0.0}});
  });
  expect_error(call("POST", "/layout/auto"), 422, "invalid_placement",
               "the layout changed while the palette was being filled; fill it again");
  EXPECT_EQ(nests, 3);

  std::atomic<bool> cancelled = false;
  fill_hook.change([&](const CancelToken& token) {
    shut_down_design(*session_);
    cancelled = token.is_cancelled();
  });
  expect_error(call("POST", "/layout/auto"), 404, "not_found", "the design closed");
  fill_hook.change({});
  EXPECT_TRUE(cancelled);
  {
    std::lock_guard lock(session_->mutex);
    EXPECT_TRUE(session_->state.fill_tokens.empty());
  }
}

// The server's stop closes the nest threads: the fill's nest is cancelled
// and joined with them, and the route answers the stop (503: the design was
// not closed, the next server opens it again).
TEST_F(LayoutRoutes, AutoFillStopsWithTheServer) {
  set_mode("manual");
  const ScopedOverride fill_hook(set_fill_nest_hook,
                                 [&](const CancelToken&) { parts_->registry->nest_threads()->close(); });
  expect_error(call("POST", "/layout/auto"), 503, "server_stopping", "the server is stopping");
}

// Random scripts of place, unplace and fill: after each step every piece id
// is stored at most once and names a piece of the design's job, and the view
// shows each stored pose and lists every other piece in the palette.
TEST_F(LayoutRoutes, RandomScriptsKeepEveryPieceOnce) {
  set_mode("manual");
  std::vector<std::string> pieces;
  for (const document::PiecePose& pose : stored()) pieces.push_back(pose.piece);
  std::sort(pieces.begin(), pieces.end());
  std::mt19937 random(113);
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE(step);
    const std::string& piece = pieces[random() % pieces.size()];
    json got;
    switch (random() % 5) {
      case 0:
      case 1:
        got = view(place({{"piece_id", piece},
                          {"board", random() % 3},
                          {"x", static_cast<double>(random() % 400)},
                          {"y", static_cast<double>(random() % 300)},
                          {"rotation_deg", static_cast<int>(random() % 8) * 90 - 360}}));
        break;
      case 2:
      case 3: got = view(call("POST", "/layout/unplace", json{{"piece_id", piece}}.dump())); break;
      default: got = view(call("POST", "/layout/auto")); break;
    }
    const std::vector<document::PiecePose> now = stored();
    std::set<std::string> seen;
    for (const document::PiecePose& pose : now) {
      EXPECT_TRUE(seen.insert(pose.piece).second) << pose.piece;
      EXPECT_TRUE(std::binary_search(pieces.begin(), pieces.end(), pose.piece)) << pose.piece;
      EXPECT_EQ(pose.rotation % 90, 0);
      EXPECT_LT(pose.rotation, 360);
    }
    ASSERT_EQ(got["placements"].size(), now.size());
    for (std::size_t i = 0; i < now.size(); ++i) EXPECT_EQ(got["placements"][i]["piece_id"], now[i].piece);
    EXPECT_EQ(got["placements"].size() + got["unplaced"].size(), pieces.size());
  }
}

// A stored pose far past the board cap (as a file may hold one) neither makes
// the view list its boards nor passes as valid: it shows as off its board.
TEST_F(LayoutRoutes, AStoredPosePastTheBoardCapIsOffBoard) {
  set_mode("manual");
  const std::vector<document::PiecePose> seeded = stored();
  DesignEdit edit;
  edit.task = "farBoard";
  edit.apply = [&](DesignState& design) -> EditResult<> {
    design.manual_layout->back().board = 4294967295u;
    return {};
  };
  Result<void, ApiError> done = apply_design_edit(session_, edit);
  ASSERT_TRUE(done) << done.error().message;
  const json got = view(call("GET", "/layout"));
  std::uint32_t highest = 0;
  for (std::size_t i = 0; i + 1 < seeded.size(); ++i) highest = std::max(highest, seeded[i].board);
  EXPECT_EQ(got["boards"].size(), highest + 1);
  const json& far = got["placements"].back();
  EXPECT_EQ(far["piece_id"], seeded.back().piece);
  EXPECT_EQ(far["board"], 2147483647);
  EXPECT_EQ(far["valid"], false);
  EXPECT_EQ(far["invalid_reason"], "off_board");
}

}  // namespace layout_routes_test
}  // namespace kolvo::server
