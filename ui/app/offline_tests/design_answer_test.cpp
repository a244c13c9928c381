// A design answer reaching the window: the fixed order of its steps across
// views and pane hooks, what a same-id and another-id answer keep and drop,
// the kept-aside texts, the unsaved mark, the stocks pane's selection, the
// sheet and layout requests folding into one more fetch, the sheet's stock
// choice, the settling of design writes and the CAM tool check.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/deferred_join.h"
#include "tests/support/temp_folder.h"
#include "ui/app/app_model.h"
#include "ui/app/cam_tools.h"
#include "ui/app/design_answer.h"
#include "ui/app/pane_requests.h"
#include "ui/app/stocks_pane.h"
#include "ui/app/testing/test_model.h"

namespace kolvo::ui {
namespace design_answer_test {

using namespace std::chrono_literals;
using testing::CallLog;

// Refuses every connection at once: the subscription start fails fast.
const client::Client kNowhere = client::Client::create("http://127.0.0.1:9");

// Without a width the stock has no parameters of its own. With one, the length is twice the width:
// 300 gives a 300 by 600 board. The name "stock a" is what the recorded view lines show for id
// "a".
client::StockView stock(std::string id, double width = 0.0) {
  client::StockView s;
  s.id = client::StockId(id);
  s.name = "stock " + id;
  if (width > 0) s.params = {{"SHEET_W", width}, {"SHEET_L", width * 2}};
  return s;
}

// An empty `stock_id` puts the item on the default stock, which is the design's first one.
client::DesignItemView item(std::string id, std::string stock_id = "", bool enabled = true) {
  client::DesignItemView view;
  view.id = client::ItemId(std::move(id));
  view.product = "tray";
  view.quantity = 1;
  view.enabled = enabled;
  view.stock = client::StockId(std::move(stock_id));
  return view;
}

// The design's own 600 by 400 map differs from what `stock` gives, so a test can tell which of the
// two a size came from.
client::DesignView design(std::string id, std::vector<std::string> stock_ids = {"a"}, std::int32_t revision = 1) {
  client::DesignView d;
  d.id = std::move(id);
  d.revision = revision;
  d.stock = {{"SHEET_W", 600.0}, {"SHEET_L", 400.0}};
  for (const std::string& s : stock_ids) d.stocks.push_back(stock(s));
  return d;
}

// Counts the calls instead of only remembering one, so a test can tell a single stop from a
// repeated one. The counter is atomic because the stop comes from a lane's thread while the test
// reads it.
struct Counted final : EventSubscription {
  std::atomic<int> stops{0};
  void stop() override { ++stops; }
  bool is_stopped() const override { return stops > 0; }
};

// The folder is declared before the model and is therefore destroyed after it, so its path
// outlives everything that was given it.
struct Fixture {
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t;

  Fixture() {
    // One log for views and hooks, so the order across both shows.
    t = std::make_unique<testing::TestModel>(kNowhere, folder.path());
    // Recording hooks replace the real ones: a hook leaves a line in the log, and the tests settle
    // the fetches by hand where it matters.
    t->model->hooks = testing::recording_pane_hooks(t->log);
  }
  ~Fixture() {
    // The model goes first, and then the threads parked for a deferred join are waited for, so
    // none runs on into the next test.
    t.reset();
    service::join_deferred_threads();
  }
  AppModel& model() { return *t->model; }
  void apply(client::DesignView d) {
    // Clearing first means that `lines` afterwards holds what this one answer caused and nothing
    // from the setup or an earlier answer.
    t->log->clear();
    apply_design_answer(model(), std::move(d));
  }
  std::vector<std::string> lines() const { return t->log->lines(); }
};

TEST(ApplyDesignAnswer, ANewDesignRefreshesEveryViewInTheFixedOrder) {
  Fixture f;
  client::DesignView d = design("d1", {"a", "b"});
  d.items = {item("i1"), item("i2", "b")};
  d.items[0].warnings = {"too wide"};
  d.kept_aside = {{0, "tray", 2, "no such product; the item is kept aside"}};
  f.apply(d);
  // The whole list is compared, so a missing, extra or swapped step fails. The number after "@" is
  // the index of the selected stock, 0 here for "stock a". The title is taken from the window
  // itself because only its place in the order is checked.
  EXPECT_EQ(f.lines(), (std::vector<std::string>{
                           "set_kept_aside 1 item kept aside tray \u00d72: no such product; the item is kept aside",
                           "set_warnings 1",
                           "set_stock_list stock a (default)|stock b @0 library ",
                           "hook sync_selection",
                           "hook request_part_placements",
                           "hook fetch_layout",
                           "hook pick_default_material",
                           "hook build_export_pane",
                           "hook fetch_cam_library",
                           "hook check_cam_readiness",
                           "set_sheet_stocks stock a|stock b @0",
                           "hook fetch_sheet d1 (default)",
                           "set_sheet_summary Nesting parts\u2026",
                           "set_title " + f.t->window->titles.back(),
                       }));
  EXPECT_EQ(f.t->context->current_design_id(), "d1");
  std::lock_guard guard(f.model().state_lock);
  ASSERT_TRUE(f.model().state.design);
  EXPECT_EQ(f.model().state.design->id, "d1");
  // The helper's default revision is 1, and the state records it as the one applied.
  EXPECT_EQ(f.model().state.applied_revision, 1);
}

// The CAM application's library is asked for with the first design only:
// every later answer, of this design or another, goes on without it (the
// poll and a reload refresh it), while the readiness is asked for each time.
TEST(ApplyDesignAnswer, OnlyTheFirstDesignAsksForTheCamLibrary) {
  Fixture f;
  const auto asked = [&](const std::string& line) {
    const std::vector<std::string> lines = f.lines();
    // Asked means exactly one matching line. As `apply` clears the log, each check speaks of the
    // latest answer alone.
    return std::count(lines.begin(), lines.end(), line) == 1;
  };
  client::DesignView d = design("d1", {"a"});
  d.items = {item("i1")};
  f.apply(d);
  EXPECT_TRUE(asked("hook fetch_cam_library"));
  EXPECT_TRUE(asked("hook check_cam_readiness"));
  d.revision = 2;
  f.apply(d);
  EXPECT_FALSE(asked("hook fetch_cam_library")) << "a later answer of the same design";
  EXPECT_TRUE(asked("hook check_cam_readiness"));
  f.apply(design("d2", {"a"}));
  EXPECT_FALSE(asked("hook fetch_cam_library")) << "another design";
  EXPECT_TRUE(asked("hook check_cam_readiness"));
}

TEST(ApplyDesignAnswer, TheSameDesignKeepsWhatAnotherDesignDrops) {
  Fixture f;
  client::DesignView d = design("d1", {"a", "b"});
  d.items = {item("i1"), item("i2", "b")};
  f.apply(d);
  auto old_stream = std::make_shared<Counted>();
  // Stored after the first answer, so the next two have a subscription to keep or to give up. The
  // selections below are seeded at this point for the same reason.
  store_design_subscription(f.model(), old_stream);
  f.t->context->set_selected_stock_id("b");
  {
    std::lock_guard guard(f.model().editor->lock);
    f.model().editor->selection_key.item = "i2";
    // "i2" is in the design and "i9" is not, so the next answer must take just "i2" off the list.
    f.model().editor->awaited_item_ids = {"i9", "i2"};
    f.model().editor->placed_parts["i2"] = {{"side", 100, 50}};
  }
  {
    std::lock_guard guard(f.model().export_pane->lock);
    f.model().export_pane->entry_id = 7;
  }
  // The first sheet fetch has ended.
  EXPECT_FALSE(settle_sheet_fetch(*f.model().sheet));

  d.revision = 2;
  f.apply(d);
  EXPECT_EQ(old_stream->stops, 0) << "the same design keeps its subscription";
  EXPECT_EQ(f.t->context->selected_stock_id(), "b");
  {
    std::lock_guard guard(f.model().editor->lock);
    EXPECT_EQ(f.model().editor->selection_key.item, "i2");
    // An awaited item leaves the list once an answer holds it.
    EXPECT_EQ(f.model().editor->awaited_item_ids, std::vector<std::string>{"i9"});
    EXPECT_EQ(f.model().editor->placed_parts.size(), 1u);
    EXPECT_TRUE(f.model().editor->design_replaced);
  }
  {
    std::lock_guard guard(f.model().export_pane->lock);
    EXPECT_EQ(f.model().export_pane->entry_id, 7u);
  }
  // The default material is picked for a new design only; a second answer of the same one must not
  // override a choice made since.
  EXPECT_TRUE(f.t->log->starting_with("hook pick_default_material").empty());
  EXPECT_EQ(f.t->log->starting_with("hook sync_selection").size(), 1u);
  // The selected stock b is second of the two in use, hence "@1", where the first answer gave
  // "@0".
  EXPECT_EQ(f.t->log->starting_with("set_sheet_stocks"), std::vector<std::string>{"set_sheet_stocks stock a|stock b @1"});
  // This fetch starts at once only because the first one was settled above. Had it still been
  // running, the request would have been folded into it and no line logged.
  EXPECT_EQ(f.t->log->starting_with("hook fetch_sheet"), std::vector<std::string>{"hook fetch_sheet d1 b"});

  // The new design reuses the ids "i2" and "b" on purpose. The old selections would still match
  // something in it, so their loss can come only from the change of design id.
  client::DesignView other = design("d2", {"a", "b"});
  other.items = {item("i2", "b")};
  f.apply(other);
  EXPECT_EQ(f.t->context->selected_stock_id(), std::nullopt);
  {
    std::lock_guard guard(f.model().editor->lock);
    EXPECT_EQ(f.model().editor->selection_key, OutlineKey{});
    EXPECT_TRUE(f.model().editor->awaited_item_ids.empty());
    EXPECT_TRUE(f.model().editor->placed_parts.empty());
  }
  {
    std::lock_guard guard(f.model().export_pane->lock);
    EXPECT_EQ(f.model().export_pane->entry_id, std::nullopt);
    EXPECT_EQ(f.model().export_pane->design_id, "d2");
  }
  {
    std::lock_guard guard(f.model().state_lock);
    EXPECT_EQ(f.model().state.design_events, nullptr) << "taken out for the new design's start";
  }
  // The start on the quick lane stops the old stream before it connects,
  // then reports that nowhere answers. The first design's start, answered
  // on the same lane before it, failed too, but for a design the window has
  // left: that answer says nothing.
  EXPECT_TRUE(f.t->ui.run_until([&] { return f.t->status.lines().size() == 1; }, 20s));
  // Exactly one stop: none came from the same-design answer, and the new design's start made the
  // one.
  EXPECT_EQ(old_stream->stops, 1);
  for (const std::string& line : f.t->status.lines())
    EXPECT_TRUE(line.starts_with("Update stream unavailable: ")) << line;
}

TEST(ApplyDesignAnswer, KeptAsideBannerAndLines) {
  const client::KeptAsideItem tray{0, "tray", 2, "no such product; the item is kept aside"};
  const client::KeptAsideItem box{1, "box", 1, "r"};
  struct Case {
    std::vector<client::KeptAsideItem> items;
    std::optional<std::string> banner;
  };
  // None gives no banner, one gives the singular and three the plural. The tray appears twice in
  // the last case, so entries are counted one by one and equal ones are not merged.
  for (const Case& c : {Case{{}, std::nullopt}, Case{{tray}, "1 item kept aside"},
                        Case{{tray, box, tray}, "3 items kept aside"}}) {
    EXPECT_EQ(kept_aside_banner(c.items), c.banner);
    EXPECT_EQ(kept_aside_lines(c.items).size(), c.items.size());
  }
  EXPECT_EQ(kept_aside_lines({tray}), std::vector<std::string>{"tray \u00d72: no such product; the item is kept aside"});
}

TEST(ApplyDesignAnswer, OnlyAnAnswerNamingAFileSetsTheUnsavedMark) {
  Fixture f;
  {
    std::lock_guard guard(f.model().state_lock);
    // Seeded before any answer. The first design names no file, so both values must come through
    // it untouched, though its own `saved` says nothing about them.
    f.model().state.dirty = true;
    f.model().state.file = "/tmp/kept.kolvo";
  }
  f.apply(design("d1"));
  {
    std::lock_guard guard(f.model().state_lock);
    EXPECT_TRUE(f.model().state.dirty);
    EXPECT_EQ(f.model().state.file, std::filesystem::path("/tmp/kept.kolvo"));
  }
  client::DesignView filed = design("d1", {"a"}, 2);
  filed.file = "/tmp/other.kolvo";
  filed.saved = true;
  f.apply(filed);
  {
    std::lock_guard guard(f.model().state_lock);
    EXPECT_FALSE(f.model().state.dirty);
    EXPECT_EQ(f.model().state.file, std::filesystem::path("/tmp/other.kolvo"));
  }
  // The same file and revision again with only `saved` turned off, so the mark follows that field
  // once a file is named.
  filed.saved = false;
  f.apply(filed);
  {
    std::lock_guard guard(f.model().state_lock);
    EXPECT_TRUE(f.model().state.dirty);
  }
  // An opened design ends clean whatever it says, and the title shows it.
  apply_opened_design(f.model(), filed);
  {
    std::lock_guard guard(f.model().state_lock);
    EXPECT_FALSE(f.model().state.dirty);
  }
  EXPECT_EQ(f.t->window->titles.back().find('*'), std::string::npos) << f.t->window->titles.back();
  EXPECT_NE(f.t->window->titles.back().find("other.kolvo"), std::string::npos) << f.t->window->titles.back();
}

TEST(StocksPane, TheSelectionFollowsAddedAndRemovedStocks) {
  Fixture f;
  // Every call works on the ids and the selection the one before left in the state, so the order
  // of the expectations below matters.
  const auto shown = [&](std::vector<std::string> ids, std::string id = "d1") {
    f.t->log->clear();
    refresh_stocks_pane(f.model(), design(id, std::move(ids)));
    std::lock_guard guard(f.model().state_lock);
    return f.model().state.stock_view.selected;
  };
  // On the first showing all three stocks are new, yet the first is selected and not the last: a
  // first list does not count as stocks being added.
  EXPECT_EQ(shown({"A", "B", "C"}), "A");
  {
    std::lock_guard guard(f.model().state_lock);
    f.model().state.stock_view.selected = "B";
  }
  EXPECT_EQ(shown({"A", "B", "C"}), "B");
  EXPECT_EQ(shown({"A", "B", "C", "D"}), "D") << "a stock just added is selected";
  // D is the fourth stock, so its index is 3.
  EXPECT_EQ(f.t->log->lines(), std::vector<std::string>{
                                   "set_stock_list stock A (default)|stock B|stock C|stock D @3 library "});
  // D was selected and has left together with B, so the selection falls back to the first stock
  // that remains.
  EXPECT_EQ(shown({"A", "C"}), "A") << "the selected stock went";
  EXPECT_EQ(shown({"A", "C"}), "A");
  {
    std::lock_guard guard(f.model().state_lock);
    // C exists in the second design as well. That A is selected there shows that the change of
    // design resets the choice even when the old id would still fit.
    f.model().state.stock_view.selected = "C";
  }
  EXPECT_EQ(shown({"A", "C"}, "d2"), "A") << "another design starts at its first stock";
}

TEST(StocksPane, TheFormShowsOnceItsFieldsAreKnownAndNoStocksUseTheDesignMap) {
  Fixture f;
  refresh_stocks_pane(f.model(), design("d1", {}));
  // With no fields known there is nothing to build a form from, so only the list is sent, and it
  // is empty: no names stand before "@0" and none after "library".
  EXPECT_TRUE(f.t->log->starting_with("set_stock_form").empty());
  EXPECT_EQ(f.t->log->starting_with("set_stock_list"), std::vector<std::string>{"set_stock_list  @0 library "});
  {
    std::lock_guard guard(f.model().state_lock);
    client::FormFieldSpec field;
    field.key = "SHEET_W";
    f.model().state.stock_fields = {field};
    f.model().state.stock_library = {"Birch 4", "MDF 6"};
  }
  f.t->log->clear();
  refresh_stocks_pane(f.model(), design("d1", {}));
  // One field is known, hence the 1, but the values are the design's whole map, including SHEET_L,
  // for which no field was given.
  EXPECT_EQ(f.t->log->lines(), (std::vector<std::string>{"set_stock_list  @0 library Birch 4|MDF 6",
                                                         R"(set_stock_form 1 {"SHEET_W":600.0,"SHEET_L":400.0})"}));
  {
    std::lock_guard guard(f.model().state_lock);
    // With no stocks the selection is an empty id; none is made up for the design's map.
    EXPECT_EQ(f.model().state.stock_view.selected, "");
  }
}

TEST(StocksPane, CatalogAnswersFillTheStateAndRefreshWithTheCurrentDesign) {
  Fixture f;
  // Library names before any design are kept for the next refresh.
  apply_stock_library(f.t->model, std::vector<client::LibraryStock>{{"Birch 4", {}}, {"MDF 6", {}}});
  // There is no design to draw yet, so the names are stored and no view is touched.
  EXPECT_TRUE(f.t->log->lines().empty());
  f.apply(design("d1", {"a"}));
  EXPECT_EQ(f.t->log->starting_with("set_stock_list"), std::vector<std::string>{"set_stock_list stock a (default) @0 library Birch 4|MDF 6"});

  f.t->log->clear();
  apply_stock_schema(f.t->model, std::string(R"({"properties":{"SHEET_W":{"type":"number","title":"Width"}}})"));
  // The form's values are empty here because stock a exists and has no parameters. The design's
  // 600 by 400 map fills the form only when the design has no stocks.
  EXPECT_EQ(f.t->log->lines(), (std::vector<std::string>{"hook refresh_selected_card",
                                                         "set_stock_list stock a (default) @0 library Birch 4|MDF 6",
                                                         "set_stock_form 1 {}"}));
  {
    std::lock_guard guard(f.model().editor->lock);
    ASSERT_EQ(f.model().editor->stock_form.size(), 1u);
    EXPECT_EQ(f.model().editor->stock_form[0].key, "SHEET_W");
  }

  // Failures: the library's and the schema's are shown, the fonts' not; what
  // was loaded stays.
  apply_engraving_fonts(f.t->model, std::vector<std::string>{"Sans", "Stencil"});
  apply_engraving_fonts(f.t->model, client::client_failure(client::ClientError::transport("refused")));
  apply_stock_library(f.t->model, client::client_failure(client::ClientError::transport("refused")));
  // The fetch itself succeeded, but "{" is cut short, so this failure comes from parsing and not
  // from the transport.
  apply_stock_schema(f.t->model, std::string("{"));
  const std::vector<std::string> lines = f.t->status.lines();
  // Three of the four calls above fail and two are reported; the failed font fetch leaves no line.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Error: refused");
  EXPECT_TRUE(lines[1].starts_with("Error: invalid JSON Schema: ")) << lines[1];
  std::lock_guard guard(f.model().editor->lock);
  EXPECT_EQ(f.model().editor->engraving_fonts, (std::vector<std::string>{"Sans", "Stencil"}));
  EXPECT_EQ(f.model().editor->stock_form.size(), 1u);
}

TEST(SheetRequests, StocksInUse) {
  client::DesignView d = design("d", {"a", "b", "c", "r"});
  struct Case {
    const char* what;
    std::vector<client::DesignItemView> items;
    std::vector<std::string> used;
  };
  // The item's own stock is c, and its roles name r and then a. The expected list is a, c, r, so
  // the result follows the design's order and not the order in which the item names them.
  client::DesignItemView roles = item("i3", "c");
  roles.stock_roles = {{"lid", client::StockId("r")}, {"base", client::StockId("a")}};
  const std::vector<Case> cases = {
      {"no items: the default", {}, {"a"}},
      {"items on the default", {item("i1"), item("i2", "a")}, {"a"}},
      {"all disabled: the default alone", {item("i1", "b", false), item("i2", "c", false)}, {"a"}},
      {"design order, each once", {item("i1", "c"), item("i2", "b"), item("i3", "c")}, {"b", "c"}},
      {"stock roles count", {roles}, {"a", "c", "r"}},
      {"an unknown stock is skipped", {item("i1", "zz")}, {"a"}},
  };
  for (const Case& c : cases) {
    d.items = c.items;
    std::vector<std::string> ids;
    for (const UsedStock& u : stocks_in_use(d)) ids.push_back(u.id);
    EXPECT_EQ(ids, c.used) << c.what;
  }
  EXPECT_TRUE(stocks_in_use(design("d", {})).empty());

  // Stocks a and b are now in use, while c is in the design without an item on it. A choice is
  // kept only if it is in use and is not the default, which is stored as no choice.
  d.items = {item("i1"), item("i2", "b")};
  EXPECT_EQ(sheet_stock_after_answer(d, "b"), "b");
  EXPECT_EQ(sheet_stock_after_answer(d, "a"), std::nullopt) << "the default is none";
  EXPECT_EQ(sheet_stock_after_answer(d, "c"), std::nullopt) << "no enabled item uses it";
  EXPECT_EQ(sheet_stock_after_answer(d, std::nullopt), std::nullopt);
  EXPECT_EQ(sheet_stock_after_answer(design("d", {}), "b"), std::nullopt);
}

TEST(SheetRequests, AnswersDuringAFetchFoldIntoOneMoreFetch) {
  Fixture f;
  f.t->context->replace_current_design_id("d1");
  int started = 0;
  // Counts the request itself and returns a task that does nothing, so no fetch ever ends on its
  // own and the test decides when one settles.
  f.model().hooks.fetch_sheet = [&](SheetFetchRequest) -> service::Task {
    ++started;
    return [] {};
  };
  SheetPane& sheet = *f.model().sheet;
  const client::DesignView d = design("d1");
  refresh_sheet_for_design(sheet, *f.t->window, f.model().hooks, d);
  EXPECT_EQ(started, 1);
  // Three more requests set one mark between them, so a burst of answers costs one further fetch
  // and not three.
  for (int i = 0; i < 3; ++i) refresh_sheet_for_design(sheet, *f.t->window, f.model().hooks, d);
  EXPECT_EQ(started, 1);
  // The running fetch ends: one more, then none.
  ASSERT_TRUE(settle_sheet_fetch(sheet));
  // A true answer from settling hands the caller the duty to start the next fetch, which is done
  // here in place of the finished task.
  start_sheet_fetch(sheet, f.model().hooks);
  EXPECT_EQ(started, 2);
  EXPECT_FALSE(settle_sheet_fetch(sheet));
  {
    std::lock_guard guard(sheet.lock);
    EXPECT_FALSE(sheet.fetch_in_flight);
    EXPECT_EQ(sheet.fetched_design_id, "d1");
  }

  // With no design nothing is fetched and no mark stays set, so the next
  // request starts a fetch again.
  f.t->context->replace_current_design_id(std::nullopt);
  refresh_sheet_for_design(sheet, *f.t->window, f.model().hooks, d);
  // The second request is the telling one: had the first left its in-flight mark behind, this one
  // would set `fetch_again` and wait for a fetch that never ends.
  refresh_sheet_for_design(sheet, *f.t->window, f.model().hooks, d);
  EXPECT_EQ(started, 2);
  {
    std::lock_guard guard(sheet.lock);
    EXPECT_FALSE(sheet.fetch_in_flight);
    EXPECT_FALSE(sheet.fetch_again);
  }
  f.t->context->replace_current_design_id("d1");
  refresh_sheet_for_design(sheet, *f.t->window, f.model().hooks, d);
  EXPECT_EQ(started, 3);
}

TEST(SheetRequests, BoardSizeAndMachinesComeFromTheDesign) {
  Fixture f;
  f.t->context->replace_current_design_id("d1");
  SheetPane& sheet = *f.model().sheet;
  client::DesignView d = design("d1");
  // The default stock a would give 1000 by 2000, so the 600 by 400 expected below without a choice
  // can come only from the design's map.
  d.stocks = {stock("a", 1000), stock("b", 300)};
  d.items = {item("i1", "b")};
  // No cutting machine means no laser cut, while "laser" as the engraving machine means a laser
  // engraving; the two are decided separately.
  d.cam.cut_machine = std::nullopt;
  d.cam.engrave_machine = "laser";
  d.cam.tabs.enabled = true;
  const auto board = [&](std::optional<std::string> selected) {
    f.t->context->set_selected_stock_id(std::move(selected));
    refresh_sheet_for_design(sheet, *f.t->window, f.model().hooks, d);
    std::lock_guard guard(sheet.lock);
    return std::pair(sheet.sheet_w, sheet.sheet_l);
  };
  EXPECT_EQ(board("b"), std::pair(300.0, 600.0));
  EXPECT_EQ(board(std::nullopt), std::pair(600.0, 400.0)) << "no choice: the design's stock map";
  EXPECT_EQ(board("gone"), std::pair(600.0, 400.0)) << "a stock that left the design";
  // Only stock b has an item, and with a single stock in use the list goes out empty. Two stocks
  // in use are both listed, as in the tests above.
  EXPECT_EQ(f.t->log->starting_with("set_sheet_stocks").back(), "set_sheet_stocks  @0");
  std::lock_guard guard(sheet.lock);
  EXPECT_FALSE(sheet.cut_by_laser);
  EXPECT_TRUE(sheet.engrave_by_laser);
  EXPECT_TRUE(sheet.tabs_enabled);
}

TEST(LayoutRequests, ARequestDuringAFetchWantsOneMore) {
  Fixture f;
  int started = 0;
  f.model().hooks.fetch_layout = [&](LayoutPane&) { ++started; };
  LayoutPane& layout = *f.model().layout;
  request_layout_refresh(layout, f.model().hooks);
  request_layout_refresh(layout, f.model().hooks);
  request_layout_refresh(layout, f.model().hooks);
  EXPECT_EQ(started, 1);
  // The first request started the fetch and the other two left one stale mark, which the first
  // settling takes. The second settling therefore finds nothing more to do.
  EXPECT_TRUE(settle_layout_fetch(layout));
  EXPECT_FALSE(settle_layout_fetch(layout));
  // Without a fetch to run, nothing stays in flight.
  f.model().hooks.fetch_layout = nullptr;
  request_layout_refresh(layout, f.model().hooks);
  std::lock_guard guard(layout.lock);
  // The wish for a refresh is remembered, but the in-flight mark is not kept. If it were, later
  // requests would wait behind a fetch that never started.
  EXPECT_TRUE(layout.stale);
  EXPECT_FALSE(layout.fetch_in_flight);
}

// A gate whose port records what is applied.
struct GateFixture {
  // Declared first and so destroyed last, because the context is given this executor and the
  // status sink.
  testing::ManualUiExecutor ui;
  testing::StatusRecorder status;
  std::shared_ptr<ClientContext> context;
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  std::shared_ptr<testing::RecordingDesignPort> port = std::make_shared<testing::RecordingDesignPort>(log);
  std::shared_ptr<DesignGate> gate;
  std::vector<std::string> shown;
  int resyncs = 0;

  GateFixture() {
    context = std::make_shared<ClientContext>(ClientLanes{}, ui.executor(), status.sink());
    gate = std::make_shared<DesignGate>(context, port);
  }
  DesignAnswerCapture capture(std::optional<std::string> id) {
    // The lambda holds a bare `this`, so a capture must not outlive the fixture. A resync is only
    // counted; nothing is fetched.
    return {std::move(id), gate, context, [this](DesignGate&) { ++resyncs; }};
  }
  void settle(client::ClientResult<client::DesignView> answer, std::optional<std::string> id) {
    // Runs to its end within the call, so a test can check the port, the shown texts and the
    // pending count right afterwards.
    settle_design_answer(
        std::move(answer), capture(std::move(id)),
        [](const client::ClientError& e) { return "Couldn't remove: " + e.message; },
        [this](const std::string& text) { shown.push_back(text); });
  }
};

TEST(SettleDesignAnswer, PendingWritesFailuresAndOtherDesigns) {
  GateFixture g;
  g.context->replace_current_design_id("d1");
  // Of two writes in flight only the second answer is applied.
  g.gate->begin_edit("d1");
  g.gate->begin_edit("d1");
  // Two edits are pending, so this answer brings the count to 1 and is held back, as a newer one
  // is still due. The next brings it to 0 and revision 3 is applied.
  g.settle(design("d1", {"a"}, 2), "d1");
  EXPECT_TRUE(g.port->applied().empty());
  g.settle(design("d1", {"a"}, 3), "d1");
  ASSERT_EQ(g.port->applied().size(), 1u);
  EXPECT_EQ(g.port->applied()[0].revision, 3);
  EXPECT_EQ(g.gate->pending_count(), 0u);

  // A refusal of the current design's write is worded, shown, resynced.
  g.gate->begin_edit("d1");
  g.settle(client::client_failure(client::ClientError{"not_found", "no kept-aside item 4", 404}), "d1");
  EXPECT_EQ(g.shown, std::vector<std::string>{"Couldn't remove: no kept-aside item 4"});
  EXPECT_EQ(g.resyncs, 1);
  EXPECT_EQ(g.gate->last_failed_design(), "d1");
  EXPECT_EQ(g.gate->pending_count(), 0u);

  // After a switch, the old design's answers go silently, entries with them.
  g.gate->begin_edit("d1");
  g.gate->begin_edit("d1");
  g.context->replace_current_design_id("d2");
  // One success and one failure arrive for the design that was left. Neither is applied, shown or
  // resynced, but each must still take its entry out, or the count would stay above 0.
  g.settle(design("d1", {"a"}, 4), "d1");
  g.settle(client::client_failure(client::ClientError{"error", "late", 500}), "d1");
  EXPECT_EQ(g.port->applied().size(), 1u);
  EXPECT_EQ(g.shown.size(), 1u);
  EXPECT_EQ(g.resyncs, 1);
  EXPECT_EQ(g.gate->pending_count(), 0u);

  // A write registered without a design matches the empty entry.
  g.context->replace_current_design_id(std::nullopt);
  g.gate->begin_edit("");
  // The missing id must pair with the entry made under "", which the pending count of 0 below
  // confirms. The last failed design then becomes none and no longer names d1.
  g.settle(client::client_failure(client::ClientError{"error", "refused", 400}), std::nullopt);
  EXPECT_EQ(g.shown.back(), "Couldn't remove: refused");
  EXPECT_EQ(g.gate->last_failed_design(), std::nullopt);
  EXPECT_EQ(g.gate->pending_count(), 0u);
}

// A refused write's sentence stands until the next write is answered, when
// the state it spoke of is gone; a newer line than it stays.
TEST(SettleDesignAnswer, ARefusalsStatusGoesWithTheNextAnsweredWrite) {
  GateFixture g;
  g.context->replace_current_design_id("d1");
  const auto settle = [&](client::ClientResult<client::DesignView> answer) {
    g.gate->begin_edit("d1");
    // No wording function is passed, so the failure gets the plain "Error: " prefix. Each call
    // registers its own edit first, so nothing else is pending and a design is applied at once.
    settle_design_answer(std::move(answer), g.capture("d1"), {},
                         [&](const std::string& text) { g.context->show_status(text); });
  };
  settle(client::client_failure(client::ClientError{"invalid_params", "the 6108 pieces are too many", 400}));
  EXPECT_EQ(g.status.lines().back(), "Error: the 6108 pieces are too many");
  settle(design("d1", {"a"}, 2));
  // Taking the sentence down shows as an empty status line.
  EXPECT_EQ(g.status.lines().back(), "") << "taken down";

  settle(client::client_failure(client::ClientError{"invalid_params", "refused again", 400}));
  // Replaces the refusal on the status line, so the next answer has to check that its own sentence
  // is still the one showing before clearing it.
  g.context->show_status("Saved plan.kolvo");
  settle(design("d1", {"a"}, 3));
  EXPECT_EQ(g.status.lines().back(), "Saved plan.kolvo") << "a newer line stays";
}

TEST(SettleDesignAnswer, KeptAsidePaths) {
  EXPECT_EQ(kept_aside_path("d1", 0), "/designs/d1/kept-aside/0");
  // The id is percent-encoded, so its slash becomes %2F and the id stays one segment of the path;
  // the space becomes %20.
  EXPECT_EQ(kept_aside_path("a/b c", 12), "/designs/a%2Fb%20c/kept-aside/12");
}

TEST(CamTools, KeepUsableTool) {
  const auto tool = [](std::string preset, std::string kind) {
    api_model::CamTool t;
    t.preset_id = std::move(preset);
    t.kind = std::move(kind);
    return t;
  };
  const auto machine = [](bool laser, bool spindle) {
    api_model::CamMachine m;
    m.laser = laser;
    m.spindle = spindle;
    return m;
  };
  // The kind "lasex" has the length of "laser" and shares its first four letters, so a comparison
  // by length or prefix would be caught.
  const std::vector<api_model::CamTool> tools = {tool("beam", "laser"), tool("bit6", "endmill"), tool("lasex", "lasex")};
  const api_model::CamMachine both = machine(true, true);
  const api_model::CamMachine laser_only = machine(true, false);
  struct Case {
    const char* what;
    std::optional<std::string> tool;
    bool laser_pass;
    std::optional<api_model::CamMachine> machine;
    std::optional<std::string> kept;
  };
  const std::vector<Case> cases = {
      {"no tool", std::nullopt, true, std::nullopt, std::nullopt},
      {"a laser for a laser pass", "beam", true, std::nullopt, "beam"},
      {"a router bit for a laser pass", "bit6", true, std::nullopt, std::nullopt},
      {"a laser for a router pass", "beam", false, std::nullopt, std::nullopt},
      {"a bit on a machine with a spindle", "bit6", false, both, "bit6"},
      {"a bit on a machine without a spindle", "bit6", false, laser_only, std::nullopt},
      {"a laser on a machine without a laser", "beam", true, machine(false, true), std::nullopt},
      {"five letters other than laser are no laser", "lasex", false, std::nullopt, "lasex"},
      {"...and no laser for a laser pass", "lasex", true, laser_only, std::nullopt},
      {"a tool the list does not know", "unlisted", true, laser_only, "unlisted"},
  };
  // A tool must fit both the pass and the machine. Without a machine only the pass counts, and a
  // tool missing from the list is kept because its kind cannot be judged.
  for (const Case& c : cases) EXPECT_EQ(keep_usable_tool(c.tool, tools, c.laser_pass, c.machine), c.kept) << c.what;
}

TEST(CamTools, ReloadLetsTheLibraryFetchRunAndRebuilds) {
  Fixture f;
  ExportPaneState& cam = *f.model().export_pane;
  {
    std::lock_guard guard(cam.lock);
    // Every mark that a reload has to clear is set first, so the two checks at the end cannot pass
    // on default values.
    cam.library_held_back = true;
    cam.material_known = true;
    cam.cam.material = std::nullopt;
  }
  f.t->log->clear();
  reload_export_pane(cam, f.model().hooks);
  // The library is asked for before the pane is rebuilt, and the held-back mark does not stop that
  // request.
  EXPECT_EQ(f.t->log->lines(), (std::vector<std::string>{"hook fetch_cam_library", "hook build_export_pane"}));
  std::lock_guard guard(cam.lock);
  EXPECT_FALSE(cam.library_held_back);
  EXPECT_FALSE(cam.material_known);
}

}  // namespace design_answer_test
}  // namespace kolvo::ui
