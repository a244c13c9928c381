// The design's advisory warnings: the board and decal checks on a hand-made
// nested job, and the whole list over HTTP on the real server parts for a
// design carrying repairs, a kept warning, a disabled and an unbuildable
// item, veneer scoring without a veneer tool and two stocks.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "design/catalog_shelves.h"
#include "document/settings/board_mark.h"
#include "geometry/polygon.h"
#include "job/nest_job.h"
#include "product/tests/stub_product.h"
#include "server/designs/design_routes.h"
#include "server/designs/edits/design_warnings.h"
#include "server/designs/frame/frame.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/renders/warnings.h"
#include "server/designs/sessions/sessions.h"
#include "server/designs/stocks/design_stocks.h"
#include "server/tests/route_doubles.h"
#include "server/tests/route_fixture.h"
#include "server/tests/test_server.h"

namespace kolvo::api_model {
void PrintTo(const CamWarning& warning, std::ostream* out) {
  *out << "{" << warning.code << ", \"" << warning.message << "\", " << warning.pack.value_or("null") << "}\n";
}
}  // namespace kolvo::api_model

namespace kolvo::server {
namespace warnings_test {

using api_model::CamWarning;
using geometry::EdgeArc;
using geometry::Polygon;
using json = nlohmann::ordered_json;
using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;

// Plates of 60 x 40 that build and nest; `warning` is what the product warns of.
class PlateProduct final : public testing::PlainProduct {
 public:
  explicit PlateProduct(std::vector<std::string> warnings = {})
      : PlainProduct("plate-box"), warnings_(std::move(warnings)) {}
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings&) const override {
    std::vector<part::CutListEntry> parts;
    parts.push_back({part::PartGeometry("top", Polygon::rect(0, 0, 60, 40).value(), 5), 1});
    return parts;
  }
  Result<std::vector<std::string>> warnings(const product::Settings&) const override { return warnings_; }

 private:
  std::vector<std::string> warnings_;
};

document::BoardMark pin_mark(double x, double y, std::string id) {
  geometry::Path path;
  path.vertices = {{x - 3, y}, {x + 3, y}};
  path.arcs = {EdgeArc::arc({x, y}, false)};
  return document::BoardMark::create(std::move(path), 1, id, "pin", "pin");
}

document::Decal decal_on(std::string part, std::string kind, std::string payload, double x, double y, double w,
                       double h, std::int32_t turns = 0) {
  return document::Decal::create(part, kind, payload, x, y, w, h, turns, "");
}

// Two 600 x 400 boards, the first with pin holes at 100 and 500, the second
// with none; a part "top" of item 0 with two slugs, a window and a hole that
// a decal only touches; the same part of item 2.
struct CheckFixture {
  std::shared_ptr<job::JobNest> job = std::make_shared<job::JobNest>();
  std::vector<design::JobItem> items;
  std::vector<std::string> ids = {"item-a", "item-b", "item-c"};

  CheckFixture() {
    job->sheet.width = 600;
    job->sheet.length = 400;
    job->boards.resize(2);
    job->board_marks = {{pin_mark(100, 20, "pin-1"), pin_mark(500, 20, "pin-2")}, {}};
    auto part = std::make_shared<part::PartGeometry>("top", Polygon::rect(0, 0, 200, 100).value(), 5);
    for (double x : {10.0, 30.0, 50.0, 60.0}) part->holes.push_back(Polygon::rect(x, 10, 10, 10).value());
    part->windows.push_back(Polygon::rect(50, 10, 10, 10).value());
    // A later copy without holes: only the first copy is looked at.
    auto plain = std::make_shared<part::PartGeometry>("top", Polygon::rect(0, 0, 200, 100).value(), 5);
    job->parts = {{"", "0/top#1", part, nullptr}, {"", "0/top#2", plain, nullptr},
                  {"", "2/top#1", part, nullptr}};
    const auto product = std::make_shared<PlateProduct>();
    for (int k = 0; k < 3; ++k) {
      design::JobItem item;
      item.product = product;
      items.push_back(std::move(item));
    }
    items[0].decals = {
        decal_on("top", "text", "  hi\nthere  ", 35, 15, 50, 10),               // two slugs and the window
        decal_on("top", "text", std::string(41, 'x'), 55, 15, 4, 4),            // the window only
        decal_on("top", "qr", "   ", 15, 15, 10, 10),                           // one slug, blank payload
        decal_on("top", "text", std::string(40, 'y'), 65, 25, 10, 10),          // touches the last hole's top edge
        decal_on("top", "text", "turned", 15, 40, 4, 50, 1),                    // turned clear of every hole
        decal_on("side", "text", "no such part", 15, 15, 10, 10)};
    items[1].enabled = false;
    items[1].decals = {decal_on("top", "text", "skipped", 15, 15, 10, 10)};
    items[2].decals = {decal_on("top", "text", "third", 15, 15, 10, 10)};
  }

  WarningStock stock() const { return WarningStock{"stock-1", {}, std::nullopt, job}; }
};

mark_base::Settings settings_of(std::vector<std::pair<std::string, mark_base::SettingValue>> values) {
  mark_base::Settings settings;
  for (auto& [key, value] : values) settings.set(key, std::move(value));
  return settings;
}

TEST(BoardAndDecalWarnings, TheWholeListInOrder) {
  const CheckFixture f;
  const mark_base::Settings machine = settings_of({{"PIN_ALIGN", std::string("yes")}});
  const mark_base::Settings merged = settings_of({{"MACHINING", std::string("router")},
                                             {"SCORE_EDGES", std::string("front_back")},
                                             {"PIN_HOLES", mark_base::SettingValue::List{100.0, 500.0}},
                                             {"PIN_ROW_Y", 20.0},
                                             {"PIN_EDGE", 10.0},
                                             {"BED_X", 500.0},
                                             {"BED_Y", 0.0}});
  const auto found = board_and_decal_warnings(f.stock(), merged, machine, f.items, f.ids);
  ASSERT_TRUE(found) << found.error().text();
  const std::string item1 = "Item 1 (plate-box): the ";
  const std::string tail = " — the material under the artwork will be cut away.";
  const std::vector<CamWarning> expected = {
      {"board_not_pinned",
       "Board 2 is worked on both faces but is too short for any pair of the spoilboard's pins, so its back cannot be "
       "lined up; use longer boards, or turn alignment pins off.",
       std::nullopt},
      {"board_off_bed",
       "Board 1, seated on its alignment pins, reaches X 600.0 and Y 410.0 on the machine, past the bed (X 500.0, Y "
       "0.0).",
       std::nullopt},
      {"decal_overlaps_cutout",
       item1 + "text decal 'hi there' on part 'top' overlaps 2 interior cutouts and a window opening" + tail,
       std::nullopt},
      // A long text in a small box comes out under the height letters can be
      // cut at.
      {"text_too_small",
       item1 + "text decal '" + std::string(37, 'x') + "…' (41 characters) on part 'top' is engraved 0.12 mm tall "
               "to fit its 4.0 \u00d7 4.0 mm box, under the 1.2 mm its letters can be cut at \u2014 shorten it, or "
               "make the decal larger.",
       std::nullopt},
      {"decal_overlaps_cutout",
       item1 + "text decal '" + std::string(37, 'x') + "…' on part 'top' overlaps a window opening" + tail,
       std::nullopt},
      {"decal_overlaps_cutout", item1 + "qr decal on part 'top' overlaps an interior cutout" + tail, std::nullopt},
      {"text_too_small",
       item1 + "text decal '" + std::string(40, 'y') + "' on part 'top' is engraved 0.33 mm tall to fit its 10.0 "
               "\u00d7 10.0 mm box, under the 1.2 mm its letters can be cut at \u2014 shorten it, or make the decal "
               "larger.",
       std::nullopt},
      {"text_too_small",
       item1 + "text decal 'turned' on part 'top' is engraved 0.84 mm tall to fit its 4.0 \u00d7 50.0 mm box, "
               "under the 1.2 mm its letters can be cut at \u2014 shorten it, or make the decal larger.",
       std::nullopt},
      // Turned clear of every hole, but reaching past the part's left edge.
      {"decal_off_part",
       item1 + "text decal 'turned' on part 'top' reaches past the part's edge (its box x[-10.0, 40.0] y[38.0, "
               "42.0], the part x[0.0, 200.0] y[0.0, 100.0] mm) \u2014 what lies off the part is engraved on the "
               "waste; move the decal onto the part or make it smaller.",
       std::nullopt},
      {"decal_overlaps_cutout",
       "Item 3 (plate-box): the text decal 'third' on part 'top' overlaps an interior cutout" + tail,
       std::nullopt},
  };
  EXPECT_EQ(*found, expected);
}

TEST(BoardAndDecalWarnings, ChecksThatFindNothing) {
  const CheckFixture f;
  struct Case {
    const char* name;
    mark_base::Settings machine;
    mark_base::Settings merged;
  };
  const std::vector<Case> cases = {
      // "Yes" is not "yes"; no bed size; laser jobs are never scored.
      {"pins off, no bed", settings_of({{"PIN_ALIGN", std::string("Yes")}}),
       settings_of({{"MACHINING", std::string("router")}, {"SCORE_EDGES", std::string("front_back")}})},
      {"bed large enough", settings_of({}),
       settings_of({{"PIN_HOLES", mark_base::SettingValue::List{100.0, 500.0}},
                     {"PIN_ROW_Y", 20.0},
                     {"PIN_EDGE", 10.0},
                     {"BED_X", 600.0},
                     {"BED_Y", 410.0}})},
      {"no pair of pins seats it", settings_of({}),
       settings_of({{"PIN_HOLES", mark_base::SettingValue::List{100.0, 450.0}}, {"BED_X", 10.0}})},
      {"bed size a text", settings_of({}),
       settings_of({{"PIN_HOLES", mark_base::SettingValue::List{100.0, 500.0}}, {"BED_X", std::string("10")}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = board_and_decal_warnings(f.stock(), c.merged, c.machine, f.items, f.ids);
    ASSERT_TRUE(found);
    for (const CamWarning& warning : *found)
      EXPECT_TRUE(warning.code == "decal_overlaps_cutout" || warning.code == "decal_off_part" ||
                  warning.code == "text_too_small")
          << warning.message;
  }
}

// With no bed size set, a pin row that seats a board wholly beyond its own
// width or length from the machine's origin is named with the values that
// put it there; a row near the origin, the default row, or a bed that is set
// (its own check speaks) says nothing of it. The fixture's first board is
// 600 x 400 with its holes 200 mm either side of its middle.
TEST(BoardAndDecalWarnings, APinRowFarOffTheBoardWithNoBedIsNamed) {
  const CheckFixture f;
  using List = mark_base::SettingValue::List;
  const std::string lead = "Board 1, seated on its alignment pins, starts at ";
  const std::string tail =
      " from the machine's origin, and no bed size is set to check that the machine reaches it; check the pin row's "
      "settings, or set BED_X and BED_Y in the machine settings.";
  const std::string far_y = "Y 4980.0 (PIN_ROW_Y 5000 mm less PIN_EDGE 20 mm), past its own 400 mm length";
  const std::string far_x = "X 4900.0 (its pins at 5000 and 5400 mm of PIN_HOLES), past its own 600 mm width";
  struct Case {
    const char* name;
    mark_base::Settings merged;
    std::string warned;  // empty: no such warning
  };
  const std::vector<Case> cases = {
      {"row far along Y", settings_of({{"PIN_HOLES", List{100.0, 500.0}}, {"PIN_ROW_Y", 5000.0}}), lead + far_y + tail},
      {"holes far along X", settings_of({{"PIN_HOLES", List{5000.0, 5400.0}}}), lead + far_x + tail},
      {"both", settings_of({{"PIN_HOLES", List{5000.0, 5400.0}}, {"PIN_ROW_Y", 5000.0}}),
       lead + far_x + " and at " + far_y + tail},
      {"a board's length out, to the millimetre", settings_of({{"PIN_HOLES", List{100.0, 500.0}}, {"PIN_ROW_Y", 420.0}}),
       lead + "Y 400.0 (PIN_ROW_Y 420 mm less PIN_EDGE 20 mm), past its own 400 mm length" + tail},
      {"a millimetre nearer", settings_of({{"PIN_HOLES", List{100.0, 500.0}}, {"PIN_ROW_Y", 419.0}}), ""},
      {"row at the origin", settings_of({{"PIN_HOLES", List{100.0, 500.0}}, {"PIN_ROW_Y", 20.0}}), ""},
      {"the default row", settings_of({}), ""},
      {"a bed is set", settings_of({{"PIN_HOLES", List{100.0, 500.0}}, {"PIN_ROW_Y", 5000.0}, {"BED_Y", 9000.0}}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = board_and_decal_warnings(f.stock(), c.merged, settings_of({}), f.items, f.ids);
    ASSERT_TRUE(found) << found.error().text();
    std::vector<std::string> warned;
    for (const CamWarning& warning : *found)
      if (warning.code == "pin_row_off_board") warned.push_back(warning.message);
    EXPECT_EQ(warned, c.warned.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warned});
  }
}

constexpr const char* kScoring =
    "The board's edges are to be scored before the router cuts them, but no veneer tool is chosen to score them. "
    "Choose a laser tool for the veneer pass, or set Score edges with engraver to None.";

class DesignWarnings : public testing::RouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts());
    const AppState state = parts_->app_state();
    RouteTable table = core_design_routes(state);
    table.merge(renders_routes(state));
    ASSERT_NO_FATAL_FAILURE(serve(std::move(table)));
    ASSERT_NO_FATAL_FAILURE(open_session());
  }

  void edit(std::function<void(DesignState&)> change) {
    DesignEdit edit;
    edit.task = "testEdit";
    edit.apply = [change](DesignState& design) -> EditResult<> {
      change(design);
      return {};
    };
    Result<void, ApiError> done = apply_design_edit(session_, edit);
    ASSERT_TRUE(done) << done.error().message;
  }

  // The state changed and rebuilt as opening a file rebuilds it, with no
  // edit's checks.
  void open_as_loaded(const std::function<void(DesignState&)>& change) {
    std::lock_guard lock(session_->mutex);
    change(session_->state);
    ASSERT_TRUE(rebuild_and_start_nest(session_, session_->state));
    ASSERT_TRUE(commit_rebuild(*session_, session_->state));
  }

  HttpAnswer warnings() {
    Result<HttpAnswer> answer =
        http_call(HttpCall{.method = "GET", .url = server_->url("/designs/" + session_->id + "/warnings")});
    EXPECT_TRUE(answer) << (answer ? "" : answer.error().message);
    return answer ? std::move(*answer) : HttpAnswer{};
  }

};

TEST_F(DesignWarnings, AFreshDesignHasNone) {
  const HttpAnswer answer = warnings();
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("Content-Type"), std::optional<std::string>("application/json"));
  EXPECT_EQ(answer.body, "[]");
  Result<HttpAnswer> unknown = http_call(HttpCall{.method = "GET", .url = server_->url("/designs/nope/warnings")});
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
}

TEST_F(DesignWarnings, RepairsKeptWarningsUnbuildableItemsAndVeneerInOrder) {
  using design::store::IssueKind;
  using design::store::RepairIssue;
  const auto tray_pack = design::pack_of_product(*parts_->app_state().catalog.catalog, "tray");
  ASSERT_TRUE(tray_pack);
  edit([](DesignState& design) {
    design.notes = {
        RepairIssue{std::nullopt, 0, "tray", "its pack is not chosen; kept aside", IssueKind::LOCKED_PACK},
        RepairIssue{2, std::nullopt, "no-such-product", "no pack ships it; kept aside", IssueKind::MISSING_PACK},
        RepairIssue{std::nullopt, std::nullopt, "T", "was -3; set to 5", IssueKind::INVALID_VALUE},
    };
    design::KeptAsideItem tray;
    tray.product = "tray";
    tray.quantity = 2;
    design.file.kept_aside.push_back(std::move(tray));
    design.warnings.push_back(tab_size_raised_warning(2));
    const auto product = std::make_shared<PlateProduct>();
    for (const char* id : {"item-a", "item-b", "item-c"}) {
      StoredItem item;
      item.id = id;
      item.body.product = product;
      design.items.push_back(std::move(item));
    }
    design.items[0].body.enabled = false;
    design.unbuildable_items["item-b"] = "the lid is too thin";
    design.stocks.default_params.insert_or_assign("MACHINING", "router");
    design.stocks.default_params.insert_or_assign("SCORE_EDGES", "front_back");
    design.cam.veneer_tool = std::nullopt;
  });
  const HttpAnswer answer = warnings();
  ASSERT_EQ(answer.status, 200) << answer.body;
  const json expected = json::array({
      {{"code", "locked_pack"},
       {"message", "Kept aside, tray \u00d72: its pack is not chosen; kept aside"},
       {"pack", tray_pack->first}},
      {{"code", "missing_pack"},
       {"message", "Item 3: no-such-product: no pack ships it; kept aside"},
       {"pack", nullptr}},
      {{"code", "invalid_value"}, {"message", "Design: T: was -3; set to 5"}, {"pack", nullptr}},
      {{"code", "tab_size_raised"}, {"message", tab_size_raised_warning(2).message}, {"pack", nullptr}},
      // The job's own note on two-sided boards with no pin row.
      {{"code", "product_warning"},
       {"message",
        "two-sided job with no alignment pin row: each board is registered by its datum corner, so the back face's "
        "alignment is not guaranteed"},
       {"pack", nullptr}},
      {{"code", "unbuildable_item"},
       {"message", "Item 2 (plate-box) does not build and is left out of the cut until edited: the lid is too thin"},
       {"pack", nullptr}},
      {{"code", "veneer_unscored"}, {"message", kScoring}, {"pack", nullptr}},
  });
  EXPECT_EQ(answer.body, expected.dump());
  // Repeated on every request while the design stays open.
  EXPECT_EQ(warnings().body, answer.body);

  // Any veneer tool, even an empty text, counts as chosen.
  edit([](DesignState& design) { design.cam.veneer_tool = ""; });
  EXPECT_EQ(warnings().body.find("veneer_unscored"), std::string::npos);
}

// A stock past the pieces one nest takes (a design opened so: an edit that
// makes one is refused) hides no other finding: the list answers 200 with the
// design's findings (a journal left beside the file among them) and the
// nest's refusal as one of them.
TEST_F(DesignWarnings, ARefusedNestIsOneFindingAmongTheOthers) {
  using design::store::IssueKind;
  using design::store::RepairIssue;
  open_as_loaded([](DesignState& design) {
    design.notes = {RepairIssue{std::nullopt, std::nullopt, "design.kolvo-journal",
                                "a journal beside the file is not this file's", IssueKind::JOURNAL_SET_ASIDE}};
    StoredItem item;
    item.id = "item-a";
    item.body.product = std::make_shared<PlateProduct>();
    item.body.quantity = static_cast<std::uint32_t>(job::MAX_NEST_PIECES + 10);
    design.items.push_back(std::move(item));
  });
  // A stock that cannot nest already may be edited on (its quantity lowered
  // a step at a time): only an edit that makes a nestable stock unnestable
  // is refused.
  edit([](DesignState& design) {
    design.items.back().body.quantity = static_cast<std::uint32_t>(job::MAX_NEST_PIECES + 1);
  });
  const HttpAnswer answer = warnings();
  ASSERT_EQ(answer.status, 200) << answer.body.substr(0, 400);
  const json found = json::parse(answer.body);
  ASSERT_GE(found.size(), 2u) << answer.body.substr(0, 400);
  EXPECT_EQ(found[0]["code"], "journal_set_aside");
  EXPECT_EQ(found[0]["message"], "Design: design.kolvo-journal: a journal beside the file is not this file's");
  bool refused = false;
  for (const json& warning : found) {
    if (warning["code"] != "nest_refused") continue;
    refused = true;
    EXPECT_NE(warning["message"].get<std::string>().find(std::to_string(job::MAX_NEST_PIECES)), std::string::npos)
        << warning.dump();
  }
  EXPECT_TRUE(refused) << answer.body.substr(0, 400);
}

TEST_F(DesignWarnings, TwoStocksLabelTheirWarnings) {
  edit([](DesignState& design) {
    StoredItem item;
    item.id = "item-a";
    item.body.product = std::make_shared<PlateProduct>(std::vector<std::string>{"mind the hinge"});
    design.items.push_back(std::move(item));
    design.stocks.default_name = "Birch";
    document::Stock other;
    other.id = "stock-2";
    other.params = params_to_map(design.stocks.default_params);
    other.params.set("MACHINING", std::string("router"));
    other.params.set("SCORE_EDGES", std::string("front"));
    design.stocks.others.push_back(std::move(other));
  });
  const HttpAnswer answer = warnings();
  ASSERT_EQ(answer.status, 200) << answer.body;
  const json list = json::parse(answer.body, nullptr, false);
  ASSERT_TRUE(list.is_array()) << answer.body;
  bool product_warning = false;
  for (const json& warning : list) {
    EXPECT_TRUE(warning["pack"].is_null());
    // The second stock scores edges but has no boards: it is not examined.
    EXPECT_NE(warning["code"], "veneer_unscored") << answer.body;
    if (warning["code"] == "product_warning") {
      product_warning = true;
      EXPECT_EQ(warning["message"].get<std::string>().rfind("Birch: ", 0), 0u) << answer.body;
    }
  }
  EXPECT_TRUE(product_warning) << answer.body;
}

// A laser cannot clear a pocket to a depth: a laser-only stock whose board
// carries pockets (a coaster's rim) is warned of them, a stock with a router
// is not.
TEST_F(DesignWarnings, PocketsOnALaserOnlyStockAreWarned) {
  const auto coaster = parts_->catalog.catalog->find_product("coaster");
  ASSERT_NE(coaster, nullptr);
  for (const char* machining : {"laser", "router_laser"}) {
    edit([&](DesignState& design) {
      StoredItem item;
      item.id = "item-a";
      item.body.product = coaster;
      design.items = {std::move(item)};
      design.stocks.default_params.insert_or_assign("MACHINING", std::string(machining));
    });
    const HttpAnswer answer = warnings();
    ASSERT_EQ(answer.status, 200) << answer.body;
    const json list = json::parse(answer.body, nullptr, false);
    ASSERT_TRUE(list.is_array()) << answer.body;
    std::vector<std::string> pockets;
    for (const json& warning : list)
      if (warning["code"] == "pocket_on_laser") pockets.push_back(warning["message"]);
    if (std::string(machining) == "laser") {
      EXPECT_EQ(pockets, (std::vector<std::string>{
                             "Board 1 has pockets, which a laser cannot clear to a depth, and the stock is cut on a "
                             "laser only: clear them on a router before the cut, or leave them out."}))
          << answer.body;
    } else {
      EXPECT_TRUE(pockets.empty()) << answer.body;
    }
  }
}

}  // namespace warnings_test
}  // namespace kolvo::server
