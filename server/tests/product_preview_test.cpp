// The product preview and the fit count over HTTP on the real server parts
// with catalog products: the answers (the sheet checked by xmllint and
// rsvg-convert, the mesh against the solid model), the refusals, a preview
// while the design's own nest is held, and the design's close and the
// server's stop during a preview or a count. The board compaction and the
// mesh switch are driven directly with fixtures of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "assembly/solids/solid_model.h"
#include "base/cancellation.h"
#include "geometry/polygon.h"
#include "export/panel_svg/panel_svg.h"
#include "job/fit_count.h"
#include "mark_base/settings.h"
#include "product/tests/stub_product.h"
#include "server/designs/design_routes.h"
#include "server/designs/frame/frame.h"
#include "server/designs/lookups/lookups.h"
#include "server/designs/lookups/new_item.h"
#include "server/designs/previews/product_preview.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/sessions/sessions.h"
#include "server/designs/stocks/design_stocks.h"
#include "server/tests/route_doubles.h"
#include "server/tests/route_fixture.h"
#include "server/tests/route_test_support.h"
#include "server/tests/test_server.h"
#include "tests/support/temp_folder.h"

namespace kolvo::server {
namespace product_preview_test {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;
using testing::Gate;
using testing::CommandRun;
using testing::run_command;
using testing::LooseProduct;

std::string message_of(const HttpAnswer& answer) {
  const json body = json::parse(answer.body, nullptr, false);
  return body.is_object() && body.contains("message") ? body["message"].get<std::string>() : answer.body;
}
std::string code_of(const HttpAnswer& answer) {
  const json body = json::parse(answer.body, nullptr, false);
  return body.is_object() && body.contains("code") ? body["code"].get<std::string>() : answer.body;
}

// The number of an SVG root attribute given in millimetres ("123.5mm").
double svg_mm(const std::string& svg, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const std::size_t at = svg.find(key);
  if (at == std::string::npos) return -1;
  return std::stod(svg.substr(at + key.size()));
}

// The design's events, the first nest's first report held at the gate when
// one is set.
class HeldNestEvents final : public DesignEvents {
 public:
  void design_updated(std::string_view, std::int32_t, api_model::SheetSummary) override {}
  void design_progress(std::string_view, std::string_view stage, std::size_t, std::size_t) override {
    if (stage == "nest" && gate != nullptr && !held_.exchange(true)) gate->enter_and_wait();
  }
  void design_closed(std::string_view) override {}
  void current_design_changed(const std::optional<std::string>&) override {}
  std::shared_ptr<Gate> gate;

 private:
  std::atomic<bool> held_ = false;
};

constexpr const char* kBox = "project_box";

class ProductPreviews : public testing::RouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts());
    const AppState state = parts_->app_state();
    RouteTable table = core_design_routes(state);
    table.merge(previews_routes(state));
    ASSERT_NO_FATAL_FAILURE(serve(std::move(table)));
    open_design();
  }

  void TearDown() override {
    set_preview_work_hook({});
    if (events_->gate) events_->gate->release();
    RouteFixture::TearDown();
  }

  // A fresh open design with the held-nest events and its default stock at
  // the schema's defaults.
  void open_design() {
    DesignRegistry& registry = *parts_->registry;
    Result<std::shared_ptr<DesignSession>, ApiError> fresh = open_design_session(registry, {});
    ASSERT_TRUE(fresh) << fresh.error().message;
    DesignState state;
    {
      std::lock_guard lock((*fresh)->mutex);
      state.stocks = (*fresh)->state.stocks;
      state.cam = (*fresh)->state.cam;
    }
    shut_down_design(**fresh);
    session_ = std::make_shared<DesignSession>("design-p", events_, registry.readers(), registry.nest_threads(),
                                               document::ParamSet{}, std::move(state));
    replace_current_design(registry, session_);
    set_design({}, kBox, 0);  // the first rebuild: an empty job
  }

  std::shared_ptr<const product::Product> catalog_product(const std::string& id) {
    auto found = find_catalog_product(*parts_->app_state().catalog.catalog, id);
    EXPECT_TRUE(found) << found.error().message;
    return found ? *found : nullptr;
  }

  // Sets the default stock's values and the items (`copies` units of the
  // product at its defaults), and waits for the nest unless told not to.
  void set_design(const document::ParamSet& stock, const std::string& product, std::uint32_t copies,
                  bool wait = true) {
    std::vector<StoredItem> items;
    if (copies > 0) {
      document::ParamSet params;
      {
        std::lock_guard lock(session_->mutex);
        params = session_->state.stocks.default_params;
      }
      for (const auto& [key, value] : stock) params.insert_or_assign(key, value);
      EditResult<design::JobItem> unit = unit_item_at_defaults(session_->readers.maker, catalog_product(product), params);
      ASSERT_TRUE(unit) << unit.error().text();
      unit->quantity = copies;
      StoredItem item;
      item.id = "item-1";
      item.body = std::move(*unit);
      items.push_back(std::move(item));
    }
    DesignEdit edit;
    edit.task = "setDesign";
    edit.apply = [&](DesignState& design) -> EditResult<> {
      for (const auto& [key, value] : stock) design.stocks.default_params.insert_or_assign(key, value);
      design.items = items;
      return {};
    };
    Result<void, ApiError> done = apply_design_edit(session_, edit);
    ASSERT_TRUE(done) << done.error().message;
    if (wait) {
      ASSERT_TRUE(await_stock_job(*session_, std::nullopt));
    }
  }

  HttpAnswer get(const std::string& path) {
    Result<HttpAnswer> answer = http_call(HttpCall{.method = "GET", .url = server_->url(path)});
    EXPECT_TRUE(answer) << (answer ? "" : answer.error().message);
    return answer ? std::move(*answer) : HttpAnswer{};
  }
  std::string preview_path(const std::string& product, const std::string& query = "") {
    return "/designs/" + session_->id + "/products/" + product + "/preview" + query;
  }
  std::string fit_path(const std::string& product, const std::string& query = "") {
    return "/designs/" + session_->id + "/products/" + product + "/fit" + query;
  }
  json fit(const std::string& product, const std::string& query = "") {
    const HttpAnswer answer = get(fit_path(product, query));
    EXPECT_EQ(answer.status, 200) << answer.body;
    return json::parse(answer.body, nullptr, false);
  }
  std::uint32_t revision() {
    std::lock_guard lock(session_->mutex);
    return session_->state.revision;
  }
  // `stopped`: the server's stop ends the work (503 "the server is
  // stopping"), else the design's close (404 "the design closed").
  void expect_closed_by(const std::string& route, const std::function<void()>& end, bool stopped = false);

  std::shared_ptr<HeldNestEvents> events_ = std::make_shared<HeldNestEvents>();
};

// A catalog box previewed: the three members in order, a sheet that xmllint
// and rsvg-convert accept, drawn on one board shrunk round the unit, the
// mesh of the box's solid model, and the same answer twice with the design
// unchanged.
TEST_F(ProductPreviews, ACatalogBoxIsPreviewedOnACompactBoard) {
  const std::uint32_t before = revision();
  const HttpAnswer answer = get(preview_path(kBox));
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.header("Content-Type"), std::optional<std::string>("application/json"));
  const json body = json::parse(answer.body, nullptr, false);
  ASSERT_TRUE(body.is_object());
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"product", "svg", "triangles"}));
  EXPECT_EQ(body["product"], kBox);

  const std::string svg = body["svg"].get<std::string>();
  const test_support::TempFolder scratch;
  const std::string file = scratch.file("product_preview.svg");
  std::ofstream(file) << svg;
  const CommandRun lint = run_command("xmllint --noout " + testing::shell_quoted(file) + " 2>&1");
  EXPECT_EQ(lint.status, 0) << lint.output;
  const CommandRun drawn = run_command("rsvg-convert -w 800 -o " +
                                       testing::shell_quoted(scratch.file("product_preview.png")) + " " +
                                       testing::shell_quoted(file) + " 2>&1");
  EXPECT_EQ(drawn.status, 0) << drawn.output;
  // One board, smaller than the stock's 1200 x 600.
  const double width = svg_mm(svg, "width");
  const double height = svg_mm(svg, "height");
  EXPECT_GT(width, 0);
  EXPECT_LT(width, 1200);
  EXPECT_LE(height, 600);

  // The mesh is the detailed solid model of the box at its defaults.
  mark_base::Settings stock;
  {
    std::lock_guard lock(session_->mutex);
    stock = params_to_map(session_->state.stocks.default_params);
  }
  EditResult<design::JobItem> unit =
      unit_item_at_defaults(session_->readers.maker, catalog_product(kBox), session_->state.stocks.default_params);
  ASSERT_TRUE(unit);
  auto assembled = catalog_product(kBox)->assembly(mark_base::merge_settings(stock, unit->params));
  ASSERT_TRUE(assembled && assembled->has_value());
  std::vector<part::PlacedPart> parts;
  for (const auto& part : **assembled) parts.push_back(*part);
  auto model = assembly::build_solid_model(parts);
  ASSERT_TRUE(model);
  ASSERT_LE(model->size(), kDetailTriangleLimit);
  const std::vector<double> triangles = body["triangles"].get<std::vector<double>>();
  ASSERT_EQ(triangles.size(), model->size() * 9);
  for (std::size_t i = 0; i < model->size(); ++i) {
    const assembly::SolidTriangle& t = (*model)[i];
    ASSERT_EQ(triangles[i * 9 + 0], t.a.x) << i;
    ASSERT_EQ(triangles[i * 9 + 4], t.b.y) << i;
    ASSERT_EQ(triangles[i * 9 + 8], t.c.z) << i;
  }

  EXPECT_EQ(get(preview_path(kBox)).body, answer.body);
  EXPECT_EQ(revision(), before);
}

// The flat sheet carries no board furniture whatever the stock's marks and
// borders: the preview is the same as on a stock that has none, the mesh
// included.
TEST_F(ProductPreviews, TheSheetHasNoFurnitureWhateverTheBorders) {
  set_design({{"SHEET_FURNITURE", "no"}, {"CLAMP_BORDER", 0.0}, {"BORDER_LEFT", 0.0}, {"BORDER_RIGHT", 0.0},
              {"BORDER_TOP", 0.0}, {"BORDER_BOTTOM", 0.0}},
             kBox, 0);
  const HttpAnswer plain = get(preview_path(kBox));
  ASSERT_EQ(plain.status, 200) << plain.body;
  set_design({{"SHEET_FURNITURE", "yes"}, {"CLAMP_BORDER", 30.0}, {"BORDER_LEFT", 40.0}, {"BORDER_RIGHT", 10.0},
              {"BORDER_TOP", 25.0}, {"BORDER_BOTTOM", 5.0}},
             kBox, 0);
  const HttpAnswer marked = get(preview_path(kBox));
  ASSERT_EQ(marked.status, 200) << marked.body;
  EXPECT_EQ(marked.body, plain.body);
}

// A unit that needs two boards, or has a piece that fits on no board, is
// drawn exactly as the sheet writer draws its first layout.
TEST_F(ProductPreviews, UnitsOffOneBoardAreDrawnAsNested) {
  struct Case {
    std::string name;
    document::ParamSet stock;
    bool unplaced;
  };
  const std::vector<Case> cases = {{"two boards", {{"SHEET_W", 220.0}, {"SHEET_L", 220.0}}, false},
                                   {"a piece left over", {{"SHEET_W", 120.0}, {"SHEET_L", 120.0}}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_design(c.stock, kBox, 0);
    document::ParamSet params;
    {
      std::lock_guard lock(session_->mutex);
      params = session_->state.stocks.default_params;
    }
    EditResult<design::JobItem> unit = unit_item_at_defaults(session_->readers.maker, catalog_product(kBox), params);
    ASSERT_TRUE(unit) << unit.error().text();
    auto first = job::preview_nest(mark_base::merge_settings(params_to_map(params), preview_settings()), *unit);
    ASSERT_TRUE(first);
    if (c.unplaced) {
      EXPECT_FALSE(first->unplaced.empty());
    } else {
      EXPECT_EQ(first->boards.size(), 2u);
      EXPECT_TRUE(first->unplaced.empty());
    }
    auto drawn = exporting::write_panel_svg(*first, first->sheet.keep_stock, first->sheet.cut_width, nullptr);
    ASSERT_TRUE(drawn);
    const HttpAnswer answer = get(preview_path(kBox));
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(json::parse(answer.body)["svg"].get<std::string>(), *drawn);
  }
}

// The refusals, in the order the route checks: the design, the product
// (before the stock), the stock; a blank stock is the default one and a
// padded one is trimmed. The fit answers the same table.
TEST_F(ProductPreviews, RefusalsOfBothRoutes) {
  struct Case {
    std::string design, product, query;
    long status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no-such", kBox, "", 404, "unknown design: no-such"},
      {session_->id, "nope", "?stock=stock-9", 404, "unknown product: nope"},
      {session_->id, kBox, "?stock=stock-9", 404, "no stock stock-9"},
      {session_->id, kBox, "?stock=%20stock-9%20", 404, "no stock stock-9"},
  };
  for (const char* route : {"preview", "fit"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(route) + " " + c.product + c.query);
      const HttpAnswer answer = get("/designs/" + c.design + "/products/" + c.product + "/" + route + c.query);
      EXPECT_EQ(answer.status, c.status) << answer.body;
      EXPECT_EQ(code_of(answer), "not_found");
      EXPECT_EQ(message_of(answer), c.message);
    }
    const std::string base = "/designs/" + session_->id + "/products/" + kBox + "/" + route;
    const HttpAnswer twice = get(base + "?stock=stock-1&stock=stock-1");
    EXPECT_EQ(twice.status, 400);
    expect_error_start(twice, 400, "invalid_request", "Failed to deserialize query string");
    const HttpAnswer plain = get(base);
    ASSERT_EQ(plain.status, 200) << plain.body;
    for (const char* query : {"?stock=", "?stock=%20%20", "?stock=%20stock-1%20"}) {
      SCOPED_TRACE(query);
      EXPECT_EQ(get(base + query).body, plain.body);
    }
  }
}

// A preview never waits for the design's nest and leaves it running: the
// nest, held at its first report, lands afterwards with the design's job.
TEST_F(ProductPreviews, APreviewDuringTheDesignsNestLeavesItAlone) {
  events_->gate = std::make_shared<Gate>();
  set_design({}, kBox, 2, false);
  ASSERT_TRUE(events_->gate->wait_entered());
  const std::uint32_t before = revision();
  const HttpAnswer answer = get(preview_path(kBox));
  EXPECT_EQ(answer.status, 200) << answer.body;
  {
    std::lock_guard lock(session_->mutex);
    const NestSlot* slot = session_->state.nest_slots.find("stock-1");
    ASSERT_NE(slot, nullptr);
    EXPECT_FALSE(slot->landed());
  }
  events_->gate->release();
  EditResult<NestedJob> job = await_stock_job(*session_, std::nullopt);
  ASSERT_TRUE(job) << job.error().text();
  EXPECT_FALSE((*job)->boards.empty());
  EXPECT_EQ(revision(), before);
}

// The fit: an empty design counts the unit itself on one board; a tiny
// product on a big board stops at 500 whether or not the design has boards;
// a unit too big for the board fits nowhere.
TEST_F(ProductPreviews, FitCountsOnEmptyAndUsedBoards) {
  const json empty = fit(kBox);
  EXPECT_EQ(empty["product"], kBox);
  EXPECT_EQ(empty["boards"], 1);
  EXPECT_GE(empty["fits"].get<int>(), 1);
  EXPECT_LE(empty["fits"].get<int>(), 500);

  set_design({{"SHEET_W", 3000.0}, {"SHEET_L", 3000.0}}, kBox, 0);
  EXPECT_EQ(fit("tag")["fits"], 500);
  set_design({{"SHEET_W", 3000.0}, {"SHEET_L", 3000.0}}, "tag", 1);
  const json used = fit("tag");
  EXPECT_EQ(used["boards"], 1);
  EXPECT_EQ(used["fits"], 500);

  set_design({{"SHEET_W", 40.0}, {"SHEET_L", 40.0}}, kBox, 0);
  const json none = fit(kBox);
  EXPECT_EQ(none["boards"], 1);
  EXPECT_EQ(none["fits"], 0);
}

// A hand layout with every piece in the palette lays out one empty board:
// measured like an empty design, against one board.
TEST_F(ProductPreviews, FitOfAHandLayoutWithEveryPieceInThePalette) {
  const json empty = fit(kBox);
  set_design({}, kBox, 2);
  DesignEdit edit;
  edit.task = "manual";
  edit.apply = [](DesignState& design) -> EditResult<> {
    design.manual_layout = std::vector<document::PiecePose>{};
    return {};
  };
  Result<void, ApiError> done = apply_design_edit(session_, edit);
  ASSERT_TRUE(done) << done.error().message;
  EditResult<NestedJob> job = await_stock_job(*session_, std::nullopt);
  ASSERT_TRUE(job) << job.error().text();
  for (const nest::NestBoard& board : (*job)->boards) EXPECT_TRUE(board.placements.empty());
  const json palette = fit(kBox);
  EXPECT_EQ(palette["boards"], 1);
  EXPECT_EQ(palette["fits"], empty["fits"]);
}

// A count asked while the stock's nest runs answers once it lands, against
// the boards that land.
TEST_F(ProductPreviews, AFitWaitsForTheRunningNest) {
  events_->gate = std::make_shared<Gate>();
  set_design({{"SHEET_W", 300.0}, {"SHEET_L", 300.0}}, kBox, 3, false);
  ASSERT_TRUE(events_->gate->wait_entered());
  auto waiting = std::async(std::launch::async, [this] { return get(fit_path(kBox)); });
  EXPECT_EQ(waiting.wait_for(300ms), std::future_status::timeout);
  events_->gate->release();
  const HttpAnswer answer = waiting.get();
  ASSERT_EQ(answer.status, 200) << answer.body;
  EditResult<NestedJob> job = await_stock_job(*session_, std::nullopt);
  ASSERT_TRUE(job);
  EXPECT_EQ(json::parse(answer.body)["boards"], (*job)->boards.size());
  EXPECT_GT((*job)->boards.size(), 1u);
}

// A design on three boards is measured against those three: the count is
// the job pipeline's count of the same unit on that job.
TEST_F(ProductPreviews, FitOnThreeBoards) {
  const document::ParamSet small = {{"SHEET_W", 300.0}, {"SHEET_L", 300.0}};
  std::uint32_t copies = 1;
  NestedJob job;
  for (; copies < 40; ++copies) {
    set_design(small, kBox, copies);
    EditResult<NestedJob> landed = await_stock_job(*session_, std::nullopt);
    ASSERT_TRUE(landed) << landed.error().text();
    job = *landed;
    if (job->boards.size() >= 3) break;
  }
  ASSERT_EQ(job->boards.size(), 3u) << "copies " << copies;
  const json three = fit(kBox);
  EXPECT_EQ(three["boards"], 3);
  document::ParamSet params;
  {
    std::lock_guard lock(session_->mutex);
    params = session_->state.stocks.default_params;
  }
  EditResult<design::JobItem> unit = unit_item_at_defaults(session_->readers.maker, catalog_product(kBox), params);
  ASSERT_TRUE(unit);
  Result<std::uint32_t, nest::NestError> counted = job::count_more_fits(*job, params_to_map(params), *unit);
  ASSERT_TRUE(counted);
  EXPECT_EQ(three["fits"], *counted);
}

// Holds the route's private work at its start until its token is
// cancelled, does `end` meanwhile, and checks that the route answers the
// closed design (or the stop) with the token cancelled and no token left
// registered.
void ProductPreviews::expect_closed_by(const std::string& route, const std::function<void()>& end, bool stopped) {
  auto gate = std::make_shared<Gate>();
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  set_preview_work_hook([gate, cancelled](const CancelToken& token) {
    {
      std::lock_guard lock(gate->mutex);
      gate->entered = true;
    }
    gate->changed.notify_all();
    for (int i = 0; i < 30000 && !token.is_cancelled(); ++i) std::this_thread::sleep_for(1ms);
    *cancelled = token.is_cancelled();
  });
  auto answer = std::async(std::launch::async, [this, route] {
    return get("/designs/" + session_->id + "/products/" + kBox + "/" + route);
  });
  ASSERT_TRUE(gate->wait_entered());
  end();
  const HttpAnswer got = answer.get();
  set_preview_work_hook({});
  EXPECT_TRUE(*cancelled);
  EXPECT_EQ(got.status, stopped ? 503 : 404) << got.body;
  EXPECT_EQ(message_of(got), stopped ? "the server is stopping" : "the design closed");
  std::lock_guard lock(session_->mutex);
  EXPECT_TRUE(session_->state.fill_tokens.empty());
}

// The design's close cancels a preview's and a count's private work.
TEST_F(ProductPreviews, TheDesignsCloseCancelsThePrivateWork) {
  for (const char* route : {"preview", "fit"}) {
    SCOPED_TRACE(route);
    open_design();
    expect_closed_by(route, [this] { shut_down_design(*session_); });
  }
}

// The server's stop closes the nest threads: the work's token is cancelled
// and its thread joined before the close returns.
TEST_F(ProductPreviews, TheServersStopCancelsAndJoinsThePreview) {
  const std::shared_ptr<NestThreads> threads = parts_->registry->nest_threads();
  expect_closed_by(
      "preview",
      [&] {
        threads->close();
        EXPECT_EQ(threads->count(), 0u);
      },
      true);
}

TEST_F(ProductPreviews, TheServersStopCancelsAndJoinsTheCount) {
  const std::shared_ptr<NestThreads> threads = parts_->registry->nest_threads();
  expect_closed_by(
      "fit",
      [&] {
        threads->close();
        EXPECT_EQ(threads->count(), 0u);
      },
      true);
}

// Board compaction, driven with a fixture layout and a recording re-nest.
job::JobNest layout(double w, double l, double gap, std::vector<std::pair<double, double>> pieces,
                    std::size_t boards = 1, bool unplaced = false) {
  job::JobNest nested;
  for (const auto& [pw, ph] : pieces) {
    part::JobPart part;
    if (pw > 0)
      part.geometry =
          std::make_shared<const part::PartGeometry>("p", geometry::Polygon::rect(0, 0, pw, ph).value(), 5);
    nested.parts.push_back(std::move(part));
  }
  nested.boards.resize(boards);
  if (unplaced) nested.unplaced.push_back(0);
  nested.sheet.width = w;
  nested.sheet.length = l;
  nested.sheet.keep_stock = gap;
  return nested;
}

struct Renests {
  std::vector<std::pair<double, double>> boards;  // SHEET_W, SHEET_L of each re-nest
  std::size_t fits_after = 0;                     // the re-nest that fits (1-based); 0: none
  PreviewNest nest() {
    return [this](const mark_base::Settings& settings) -> Result<job::JobNest, nest::NestError> {
      boards.push_back({settings.number("SHEET_W", -1), settings.number("SHEET_L", -1)});
      if (boards.size() == 2) return fail(nest::NestError::from_message("no room"));
      job::JobNest out = layout(boards.back().first, boards.back().second, 0, {});
      if (boards.size() != fits_after) out.boards.resize(2);
      return out;
    };
  }
};

TEST(PreviewCompaction, TheBoardShrinksRoundTheUnitAndGrowsUntilItFits) {
  // Two 100 x 50 pieces with a 5 mm gap: padded 105 x 55, area 11550, so the
  // side starts at 5 + sqrt(1.4 * 11550).
  const double side = 5 + std::sqrt(1.4 * 11550);
  Renests once;
  once.fits_after = 1;
  auto first = compact_preview_board(layout(1000, 800, 5, {{100, 50}, {100, 50}}), {}, once.nest());
  ASSERT_TRUE(first);
  ASSERT_EQ(once.boards.size(), 1u);
  EXPECT_DOUBLE_EQ(once.boards[0].first, side);
  EXPECT_DOUBLE_EQ(once.boards[0].second, side);
  EXPECT_EQ(first->sheet.width, side);

  // Two boards, then a failed nest, then a fit: the side grows by 1.2 each
  // time, and a short board keeps its own length.
  Renests third;
  third.fits_after = 3;
  auto grown = compact_preview_board(layout(1000, 150, 5, {{100, 50}, {100, 50}}), {}, third.nest());
  ASSERT_TRUE(grown);
  ASSERT_EQ(third.boards.size(), 3u);
  EXPECT_DOUBLE_EQ(third.boards[1].first, side * 1.2);
  EXPECT_DOUBLE_EQ(third.boards[2].first, side * 1.2 * 1.2);
  EXPECT_EQ(third.boards[2].second, 150);
  EXPECT_EQ(grown->sheet.width, third.boards[2].first);
}

TEST(PreviewCompaction, LayoutsThatStandAsTheyAre) {
  struct Case {
    std::string name;
    job::JobNest first;
    std::size_t renests;
  };
  const std::vector<Case> cases = {
      // The padded piece needs the whole board already: no re-nest.
      {"fills the board", layout(300, 200, 5, {{300, 100}}), 0},
      {"two boards", layout(1000, 1000, 5, {{100, 50}}, 2), 0},
      {"a piece unplaced", layout(1000, 1000, 5, {{100, 50}}, 1, true), 0},
      // No gap and no extent: the side stays 0; the tries stop at 64.
      {"nothing to measure", layout(1000, 1000, 0, {{0, 0}}), kPreviewCompactionTries},
      // A side growing past the board before anything fits.
      {"never fits", layout(1000, 1000, 5, {{100, 50}}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renests never;
    auto drawn = compact_preview_board(c.first, {}, never.nest());
    ASSERT_TRUE(drawn);
    if (c.name == "never fits") {
      EXPECT_GT(never.boards.size(), 2u);
      EXPECT_LT(never.boards.back().first, 1000);
    } else {
      EXPECT_EQ(never.boards.size(), c.renests);
    }
    EXPECT_EQ(drawn->boards.size(), c.first.boards.size());
    EXPECT_EQ(drawn->sheet.width, c.first.sheet.width);
  }

  // A cancelled token ends the compaction with the cancelled failure.
  const CancelToken token;
  token.cancel();
  Renests cancelled;
  cancelled.fits_after = 1;
  auto stopped = run_with_token(&token, [&] {
    return compact_preview_board(layout(1000, 800, 5, {{100, 50}}), {}, cancelled.nest());
  });
  ASSERT_FALSE(stopped);
  EXPECT_TRUE(stopped.error().is_cancelled());
  EXPECT_TRUE(cancelled.boards.empty());
}

// The mesh: the detailed model up to the limit, the plain one past it, and
// an empty list for a product with no assembled view (its sheet still drawn).
TEST_F(ProductPreviews, TheMeshSwitchesToPlainPastTheLimit) {
  // Engraved, so its detailed mesh is not the plain one.
  const char* kEngraved = "ruler";
  mark_base::Settings stock;
  document::ParamSet params;
  {
    std::lock_guard lock(session_->mutex);
    params = session_->state.stocks.default_params;
  }
  stock = params_to_map(params);
  EditResult<design::JobItem> unit = unit_item_at_defaults(session_->readers.maker, catalog_product(kEngraved), params);
  ASSERT_TRUE(unit);
  auto assembled = catalog_product(kEngraved)->assembly(mark_base::merge_settings(stock, unit->params));
  ASSERT_TRUE(assembled && assembled->has_value());
  std::vector<part::PlacedPart> parts;
  for (const auto& part : **assembled) parts.push_back(*part);
  auto detailed = assembly::build_solid_model(parts);
  auto plain = assembly::build_plain_solid_model(parts);
  ASSERT_TRUE(detailed && plain);
  ASSERT_NE(detailed->size(), plain->size());
  const std::size_t limit = detailed->size();

  auto kept = preview_triangles(parts, limit);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), limit * 9);
  EXPECT_EQ((*kept)[9 * (limit - 1) + 8], detailed->back().c.z);
  auto switched = preview_triangles(parts, limit - 1);
  ASSERT_TRUE(switched);
  EXPECT_EQ(switched->size(), plain->size() * 9);
  EXPECT_EQ(switched->back(), plain->back().c.z);

  EditResult<ProductPreview> built = build_product_preview(*session_, catalog_product(kEngraved), std::nullopt, limit - 1);
  ASSERT_TRUE(built) << built.error().text();
  EXPECT_EQ(built->triangles, *switched);

  EditResult<ProductPreview> loose = build_product_preview(*session_, std::make_shared<LooseProduct>(), std::nullopt);
  ASSERT_TRUE(loose) << loose.error().text();
  EXPECT_EQ(loose->product, "loose");
  EXPECT_TRUE(loose->triangles.empty());
  EXPECT_NE(loose->svg.find("<svg"), std::string::npos);
  Result<std::string> text = product_preview_json(*loose);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\"triangles\":[]}"), std::string::npos);

  // The answer's numbers in their JSON form, the SVG's quotes escaped.
  Result<std::string> numbers = product_preview_json({"p", "<svg a=\"1\"/>", {12.0, 0.5, -0.0}});
  ASSERT_TRUE(numbers);
  EXPECT_EQ(*numbers, R"({"product":"p","svg":"<svg a=\"1\"/>","triangles":[12.0,0.5,-0.0]})");
}

}  // namespace product_preview_test
}  // namespace kolvo::server
