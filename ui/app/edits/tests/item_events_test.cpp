// The item, order and outline controls' operations against a peer that
// answers every request with one real design (made on the whole route
// table) and records the bytes and the arrival of each: a quantity burst is
// one PATCH after the pause, lists read as the selected item's own field
// says, a preset wins over an older pending edit, the item card's buttons
// and lists send their one member, two quick role choices both reach the
// server, and the order card renames, ungroups and places.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/calls_catalog.h"
#include "client/calls_design.h"
#include "service/deferred_join.h"
#include "service/router/router.h"
#include "service/scheduler.h"
#include "tests/support/captured_log.h"
#include "tests/support/temp_folder.h"
#include "ui/app/design_answer.h"
#include "ui/app/design_gate.h"
#include "ui/app/edits/catalog_load.h"
#include "ui/app/edits/item_events.h"
#include "ui/app/edits/order_edits.h"
#include "ui/app/edits/outline_model.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace item_events_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::ordered_json;

struct Seen {
  std::string method, path, body;
  Clock::time_point at;
};

// Answers every request with the design's body ("[]" for the placements)
// and records each one but the reads.
struct RecordingPeer {
  struct Shared {
    std::mutex lock;
    std::vector<Seen> writes;
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  std::unique_ptr<server::testing::TestServer> server;

  explicit RecordingPeer(std::string design_body) {
    service::Router router;
    router.fallback([shared = shared, body = std::move(design_body)](service::Request& r) {
      if (r.method != "GET") {
        std::lock_guard guard(shared->lock);
        shared->writes.push_back({r.method, r.path, r.body, Clock::now()});
      }
      if (r.path.ends_with("/placements")) return service::Response::with_body(200, "application/json", "[]");
      return service::Response::with_body(200, "application/json", body);
    });
    server = std::make_unique<server::testing::TestServer>(std::move(router));
  }
  std::vector<Seen> writes() const {
    std::lock_guard guard(shared->lock);
    return shared->writes;
  }
};

// The catalog as the whole route table serves it, loaded once.
const CatalogSnapshot& served_catalog(const client::Client& client) {
  static const CatalogSnapshot catalog = [&] {
    client::ClientResult<CatalogSnapshot> loaded = load_catalog(client);
    EXPECT_TRUE(loaded) << loaded.error().text();
    return loaded ? *loaded : CatalogSnapshot{};
  }();
  return catalog;
}

// Trays a and b in order "A", tray c in no order, a second stock "Second";
// served by a recording peer to a model holding the design and the catalog
// (the editor's edit timer running when `timer` is set).
struct Scene {
  test_server::Served served;
  test_support::TempFolder folder;
  std::shared_ptr<service::Scheduler> scheduler;
  std::unique_ptr<RecordingPeer> peer;
  std::unique_ptr<testing::TestModel> t;
  client::DesignView design;
  std::string a, b, c;

  explicit Scene(bool timer = false) {
    if (!served.server) return;
    const client::Client client = served.client();
    const std::string id = test_server::new_design_id(client);
    EXPECT_TRUE(client.request("POST", design_path(id) + "/stocks", R"({"name":"Second"})"));
    std::vector<std::string> items;
    for (int i = 0; i < 3; ++i) {
      client::ClientResult<client::DesignView> added = client::add_item(client, id, "tray");
      EXPECT_TRUE(added) << added.error().text();
      if (!added) return;
      items.push_back(added->items.back().id.text());
    }
    a = items[0], b = items[1], c = items[2];
    EXPECT_TRUE(client::set_item_order(client, id, client::ItemId(a), "A"));
    client::ClientResult<client::DesignView> ordered = client::set_item_order(client, id, client::ItemId(b), "A");
    EXPECT_TRUE(ordered) << ordered.error().text();
    client::ClientResult<std::string> body = client.get_text(design_path(id));
    EXPECT_TRUE(body);
    if (!ordered || !body) return;
    design = *ordered;
    peer = std::make_unique<RecordingPeer>(*body);
    if (timer) {
      Result<std::shared_ptr<service::Scheduler>> started = service::Scheduler::start();
      EXPECT_TRUE(started);
      if (started) scheduler = *started;
    }
    testing::TestModelOptions options;
    options.scheduler = scheduler;
    t = std::make_unique<testing::TestModel>(client::Client::create(peer->server->url("/")), folder.path(),
                                             std::move(options));
    {
      const CatalogSnapshot& catalog = served_catalog(client);
      std::lock_guard guard(editor().lock);
      editor().products = catalog.products;
      editor().categories = catalog.categories;
      editor().product_forms = catalog.product_forms;
      editor().size_presets = catalog.size_presets;
    }
    apply_design_answer(*t->model, design);
    t->ui.run_pending();
    t->stop_design_events(0ms);
    // The sheet's and the layout's first fetches, which the peer cannot
    // answer, have their say before the test looks at the status line.
    EXPECT_TRUE(t->ui.run_until([&] { return fetches_done(); }, 10s));
    t->ui.run_for(30ms);
  }
  bool fetches_done() {
    {
      std::lock_guard guard(t->model->sheet->lock);
      if (t->model->sheet->fetch_in_flight) return false;
    }
    std::lock_guard guard(t->model->layout->lock);
    return !t->model->layout->fetch_in_flight;
  }
  ~Scene() {
    t.reset();
    if (scheduler) scheduler->shutdown();
    service::join_deferred_threads();
  }
  static std::string design_path(const std::string& id) { return "/designs/" + client::encode_path_segment(id); }
  std::string item_path(const std::string& item) const {
    return design_path(design.id) + "/items/" + client::encode_path_segment(item);
  }
  EditorState& editor() { return *t->model->editor; }
  // Selects the outline row with this key (a test failure without one).
  void select(const OutlineKey& key) {
    std::optional<std::int32_t> row;
    {
      std::lock_guard guard(editor().lock);
      for (std::size_t i = 0; i < editor().rows.size(); ++i)
        if (outline_selection_key(editor().rows[i].selection) == key) row = static_cast<std::int32_t>(i);
    }
    ASSERT_TRUE(row) << "no outline row for the key";
    show_outline_row(editor(), *row);
  }
  void select_item(const std::string& id) { select(OutlineKey{std::nullopt, id, std::nullopt, std::nullopt}); }
  void select_order(const std::string& name) { select(OutlineKey{name, std::nullopt, std::nullopt, std::nullopt}); }
  bool settled() {
    std::lock_guard guard(editor().lock);
    return t->model->gate->pending_count() == 0 && !editor().item_edit_in_flight &&
           editor().pending_item_edits.empty();
  }
  // The writes after the quiet moment the model reaches.
  std::vector<Seen> writes_settled() {
    EXPECT_TRUE(t->ui.run_until([&] { return settled(); }, 10s));
    t->ui.run_for(30ms);
    return peer->writes();
  }
  std::size_t pending_edits() {
    std::lock_guard guard(editor().lock);
    return editor().pending_item_edits.size();
  }
};

ordered_json body_of(const Seen& seen) { return ordered_json::parse(seen.body); }

TEST(ItemEvents, AQuantityBurstIsOnePatchAfterThePause) {
  Scene s(true);
  ASSERT_TRUE(s.t && s.scheduler);
  s.select_item(s.a);
  // Typing 1, 2, 5 into the box: a change every 30 ms.
  Clock::time_point last;
  for (int quantity : {1, 12, 125}) {
    // Read before the edit: the pause is timed from inside the call.
    last = Clock::now();
    edit_selected_item_quantity(s.editor(), quantity);
    s.t->ui.run_for(30ms);
  }
  const std::vector<Seen> writes = s.writes_settled();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].method, "PATCH");
  EXPECT_EQ(writes[0].path, s.item_path(s.a));
  EXPECT_EQ(writes[0].body, R"({"quantity":125})");
  EXPECT_GE(writes[0].at - last, 120ms);
  EXPECT_LT(writes[0].at - last, 30s);
}

TEST(ItemEvents, EditsOfABurstTravelTogetherFirstEditedItemFirst) {
  Scene s(true);
  ASSERT_TRUE(s.t && s.scheduler);
  s.select_item(s.b);
  edit_selected_item_param(s.editor(), "H", ordered_json(60.0));
  edit_selected_item_quantity(s.editor(), 4);
  s.select_item(s.a);
  edit_selected_item_param(s.editor(), "H", ordered_json(12.0));
  const std::vector<Seen> writes = s.writes_settled();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].path, s.item_path(s.b));
  // A tray's height is its size preset's: the edit takes the size to Custom.
  EXPECT_EQ(writes[0].body, R"({"params":{"H":60.0,"SIZE":"custom"},"quantity":4})");
  EXPECT_EQ(writes[1].path, s.item_path(s.a));
  EXPECT_EQ(writes[1].body, R"({"params":{"H":12.0,"SIZE":"custom"}})") << "a number goes out as a floating-point number";
}

TEST(ItemEvents, ListsReadAsTheSelectedItemsOwnFieldSays) {
  Scene s;
  ASSERT_TRUE(s.t);
  // Another product, first by key, has a field of the same key whose bounds
  // would refuse the tray's lists.
  {
    std::lock_guard guard(s.editor().lock);
    client::FormFieldSpec narrow{"LAYOUT", "Compartments", "Bays", "", std::nullopt,
                                 client::IntListKind{{1}, 1, 2}};
    s.editor().product_forms["aaa_first"] = {narrow};
  }
  s.select_item(s.a);
  struct Case {
    const char* text;
    const char* sent;  // none: refused
  };
  const Case cases[] = {{"3, 4,, 5 ", R"([3,4,5])"}, {"", "[]"},       {"+7", "[7]"},  {"3;4", nullptr},
                        {"-", nullptr},              {"1.5", nullptr}, {"12345678901234567890", nullptr},
                        {"0 5", nullptr}};
  const std::string message = "Compartments per bay: whole numbers from 1 to 20, apart by commas or spaces";
  std::size_t sent = 0;
  for (const Case& c : cases) {
    const std::size_t statuses = s.t->status.lines().size();
    edit_selected_item_list(s.editor(), "LAYOUT", c.text);
    const std::vector<Seen> writes = s.writes_settled();
    if (c.sent) {
      ASSERT_EQ(writes.size(), ++sent) << c.text;
      EXPECT_EQ(body_of(writes.back())["params"]["LAYOUT"].dump(), c.sent) << c.text;
    } else {
      EXPECT_EQ(writes.size(), sent) << c.text;
      const std::vector<std::string> lines = s.t->status.lines();
      EXPECT_NE(std::find(lines.begin() + static_cast<std::ptrdiff_t>(statuses), lines.end(), message), lines.end())
          << c.text;
    }
  }
  // A key the item's form does not have, or a field of another kind: nothing.
  edit_selected_item_list(s.editor(), "NO_SUCH_KEY", "3");
  edit_selected_item_list(s.editor(), "L", "3");
  EXPECT_EQ(s.writes_settled().size(), sent);
}

TEST(ItemEvents, APresetWinsOverAnOlderPendingEdit) {
  Scene s(true);
  ASSERT_TRUE(s.t && s.scheduler);
  s.select_item(s.a);
  std::optional<client::SizePresetView> small;
  {
    std::lock_guard guard(s.editor().lock);
    const auto& presets = s.editor().size_presets["tray"];
    ASSERT_FALSE(presets.empty());
    small = presets[0];
  }
  edit_selected_item_param(s.editor(), "L", ordered_json(400.0));
  edit_selected_item_quantity(s.editor(), 5);
  apply_selected_item_preset(s.editor(), 0);
  EXPECT_EQ(s.t->status.lines().back(), "Applying " + small->label + " \u2026");
  const std::vector<Seen> writes = s.writes_settled();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].body, ordered_json({{"params", small->params}}).dump()) << "only the preset's params";
  // The quantity typed before still goes; the length it replaced does not.
  const ordered_json later = body_of(writes[1]);
  EXPECT_EQ(later["quantity"], 5);
  EXPECT_FALSE(later.contains("params") && later["params"].contains("L")) << later.dump();

  // A preset past the list, or a negative one, does nothing.
  apply_selected_item_preset(s.editor(), 99);
  apply_selected_item_preset(s.editor(), -1);
  EXPECT_EQ(s.writes_settled().size(), 2u);
}

TEST(ItemEvents, WithoutADesignNothingIsSentMarkedOrShown) {
  Scene s;
  ASSERT_TRUE(s.t);
  s.select_item(s.a);
  s.t->context->replace_current_design_id(std::nullopt);
  {
    std::lock_guard guard(s.t->model->state_lock);
    s.t->model->state.dirty = false;
  }
  const std::size_t statuses = s.t->status.lines().size();
  const std::size_t errors_hidden = s.t->window->outline_errors.size();
  edit_selected_item_quantity(s.editor(), 3);
  edit_selected_item_param(s.editor(), "H", ordered_json(60.0));
  apply_selected_item_preset(s.editor(), 0);
  run_item_action(s.editor(), "duplicate");
  run_item_action(s.editor(), "remove");
  tick_outline_item(s.editor(), 1, false);
  choose_selected_item_stock(s.editor(), 1);
  s.t->ui.run_for(50ms);
  EXPECT_TRUE(s.peer->writes().empty());
  EXPECT_EQ(s.pending_edits(), 0u);
  EXPECT_EQ(s.t->status.lines().size(), statuses);
  EXPECT_EQ(s.t->window->outline_errors.size(), errors_hidden);
  std::lock_guard guard(s.t->model->state_lock);
  EXPECT_FALSE(s.t->model->state.dirty);
}

TEST(ItemEvents, TheItemCardsButtonsAndListsSendTheirOneMember) {
  Scene s;
  ASSERT_TRUE(s.t);
  test_support::CapturedLog log(log::LevelFilter::warn);
  // No item selected: nothing, not even the log of an unknown key.
  s.select_order("A");
  run_item_action(s.editor(), "Remove ");
  run_item_action(s.editor(), "remove");
  EXPECT_TRUE(s.writes_settled().empty());
  EXPECT_EQ(log.text().find("unknown action"), std::string::npos);

  s.select_item(s.a);
  for (const char* key : {"Remove ", "fill_finish", "REMOVE"}) run_item_action(s.editor(), key);
  const std::string logged = log.text();
  for (const char* key : {"Remove \n", "fill_finish\n", "REMOVE\n"})
    EXPECT_NE(logged.find(std::string("the item panel reported an unknown action: ") + key), std::string::npos)
        << logged;
  EXPECT_NE(logged.find("kolvo_qt::events::outline"), std::string::npos) << logged;
  EXPECT_TRUE(s.writes_settled().empty());

  run_item_action(s.editor(), "remove");
  run_item_action(s.editor(), "duplicate");
  EXPECT_EQ(s.t->status.lines().back(), "Duplicating item \u2026");
  run_item_action(s.editor(), "fill_finish:");
  run_item_action(s.editor(), "fill_finish:fill");
  run_item_action(s.editor(), "full_height");
  run_item_action(s.editor(), "stacked");
  fit_selected_item(s.editor(), 0);
  fit_selected_item(s.editor(), 7);
  const std::vector<Seen> writes = s.writes_settled();
  const std::string item = s.item_path(s.a);
  const std::vector<std::vector<std::string>> expected{
      {"DELETE", item, ""},
      {"POST", item + "/duplicate", "{}"},
      {"PATCH", item, R"({"fill_finish":""})"},
      {"PATCH", item, R"({"fill_finish":"fill"})"},
      {"PATCH", item, R"({"full_height":true})"},
      {"PATCH", item, R"({"full_height":false})"},
      {"PATCH", item, R"({"fits_in":""})"},
      {"PATCH", item, R"({"fits_in":""})"},
  };
  std::vector<std::vector<std::string>> seen;
  for (const Seen& w : writes) seen.push_back({w.method, w.path, w.body});
  EXPECT_EQ(seen, expected);
}

TEST(ItemEvents, StockChoicesAndTwoQuickRoleChoicesBothSurvive) {
  Scene s;
  ASSERT_TRUE(s.t);
  ASSERT_EQ(s.design.stocks.size(), 2u);
  const std::string second = s.design.stocks[1].id.text();
  {
    // The tray given two stock roles in the catalog, as a drawer's walls
    // and bottom are.
    std::lock_guard guard(s.editor().lock);
    for (client::ProductSummary& product : s.editor().products)
      if (product.id == "tray") product.stock_roles = {{"bottom", "Bottom"}, {"walls", "Walls"}};
  }
  s.select_item(s.a);
  choose_selected_item_stock(s.editor(), 0);
  choose_selected_item_stock(s.editor(), 1);
  choose_selected_item_stock(s.editor(), 2);
  choose_selected_item_stock(s.editor(), -1);
  // A role row past the product's roles sends nothing.
  choose_selected_item_stock_role(s.editor(), 2, 2);
  // Two choices before either is answered: the second builds on the first.
  choose_selected_item_stock_role(s.editor(), 0, 2);
  choose_selected_item_stock_role(s.editor(), 1, 2);
  // Then the walls back to "As the item", and a choice past the stocks
  // acting as it too.
  choose_selected_item_stock_role(s.editor(), 1, 0);
  choose_selected_item_stock_role(s.editor(), 0, 9);
  const std::vector<Seen> writes = s.writes_settled();
  std::vector<std::string> bodies;
  for (const Seen& w : writes) bodies.push_back(w.body);
  const std::vector<std::string> expected{
      R"({"stock":""})",
      R"({"stock":")" + second + R"("})",
      R"({"stock":""})",
      R"({"stock":""})",
      R"({"stock_roles":{"bottom":")" + second + R"("}})",
      R"({"stock_roles":{"bottom":")" + second + R"(","walls":")" + second + R"("}})",
      R"({"stock_roles":{"bottom":")" + second + R"("}})",
      R"({"stock_roles":{}})",
  };
  EXPECT_EQ(bodies, expected);
  std::lock_guard guard(s.editor().lock);
  EXPECT_TRUE(s.editor().pending_stock_roles.empty()) << "each answer lets its map go";
}

TEST(ItemEvents, TheOutlineSelectsTicksAndRemembersCollapsedRows) {
  Scene s;
  ASSERT_TRUE(s.t);
  s.select_item(s.a);
  show_outline_row(s.editor(), -1);
  {
    std::lock_guard guard(s.editor().lock);
    EXPECT_EQ(s.editor().selection_key, OutlineKey{});
  }
  ASSERT_FALSE(s.t->window->cards.empty());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(s.t->window->cards.back().card.card));

  // Row 1 is item a, enabled: a tick that agrees sends nothing, an untick
  // once; an order row's tick nothing.
  tick_outline_item(s.editor(), 1, true);
  tick_outline_item(s.editor(), 0, false);
  tick_outline_item(s.editor(), 99, false);
  tick_outline_item(s.editor(), 1, false);
  const std::vector<Seen> writes = s.writes_settled();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].path, s.item_path(s.a));
  EXPECT_EQ(writes[0].body, R"({"enabled":false})");

  std::set<OutlineKey> before;
  {
    std::lock_guard guard(s.editor().lock);
    before = s.editor().memo.collapsed;
  }
  expand_outline_row(s.editor(), 0, false);
  expand_outline_row(s.editor(), 0, false);
  {
    std::lock_guard guard(s.editor().lock);
    EXPECT_EQ(s.editor().memo.collapsed.size(), before.size() + 1);
  }
  expand_outline_row(s.editor(), 0, true);
  std::lock_guard guard(s.editor().lock);
  EXPECT_EQ(s.editor().memo.collapsed, before);
}

TEST(ItemEvents, TheOrderCardRenamesUngroupsAndPlaces) {
  Scene s;
  ASSERT_TRUE(s.t);
  // The order with no number is never ungrouped.
  s.select_order("");
  run_order_action(s.editor(), "ungroup");
  // A name of spaces, or the order's own name, changes nothing.
  s.select_order("A");
  rename_selected_order(s.editor(), "   ");
  rename_selected_order(s.editor(), " A ");
  EXPECT_TRUE(s.writes_settled().empty());

  test_support::CapturedLog log(log::LevelFilter::warn);
  run_order_action(s.editor(), "Ungroup");
  EXPECT_NE(log.text().find("the order panel reported an unknown action: Ungroup"), std::string::npos);
  EXPECT_TRUE(s.writes_settled().empty());

  // A placing position past the list is ignored; a fixed size of no width
  // takes the sheet's size for both numbers; auto sends what the fields hold.
  set_selected_order_placing(s.editor(), 3, 10, 10);
  set_selected_order_placing(s.editor(), -1, 10, 10);
  set_selected_order_placing(s.editor(), 1, 0, 250);
  set_selected_order_placing(s.editor(), 0, 120, 80);
  double sheet_w = 0, sheet_l = 0;
  {
    std::lock_guard guard(s.editor().lock);
    sheet_w = sheet_number_or_default(s.editor().design, s.editor().stock_form, "SHEET_W");
    sheet_l = sheet_number_or_default(s.editor().design, s.editor().stock_form, "SHEET_L");
  }
  ASSERT_GT(sheet_w, 0.0);
  std::vector<Seen> writes = s.writes_settled();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].path, s.item_path(s.a));
  EXPECT_EQ(body_of(writes[0]), ordered_json::parse(R"({"placing":{"mode":"fixed","width":)" +
                                                    std::to_string(sheet_w) + R"(,"length":)" +
                                                    std::to_string(sheet_l) + "}}"));
  EXPECT_EQ(writes[1].body, R"({"placing":{"mode":"auto","width":120.0,"length":80.0}})");

  // A rename trims and selects the new order before the items move.
  rename_selected_order(s.editor(), "  7 ");
  {
    std::lock_guard guard(s.editor().lock);
    EXPECT_EQ(s.editor().selection_key, (OutlineKey{"7", std::nullopt, std::nullopt, std::nullopt}));
  }
  writes = s.writes_settled();
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(body_of(writes[2])["order"], "7");
  EXPECT_EQ(writes[3].path, s.item_path(s.b));

  // Ungroup: the selection is cleared, then every item of "A" (still "A" in
  // the peer's design) moves into the order with no number.
  s.select_order("A");
  run_order_action(s.editor(), "ungroup");
  {
    std::lock_guard guard(s.editor().lock);
    EXPECT_EQ(s.editor().selection_key, OutlineKey{});
  }
  writes = s.writes_settled();
  ASSERT_EQ(writes.size(), 6u);
  EXPECT_EQ(writes[4].body, R"({"order":""})");
  EXPECT_EQ(writes[5].path, s.item_path(s.b));
}

TEST(ItemEvents, UngroupNeedsTwoOrdersAndAddOrderTrims) {
  Scene s;
  ASSERT_TRUE(s.t);
  // Only order "A" in the outline: c joins it first.
  {
    std::lock_guard guard(s.editor().lock);
    std::erase_if(s.editor().rows, [](const OutlineRow& row) {
      const auto* order = std::get_if<OutlineSelection::Order>(&row.selection.row);
      return order && order->name.empty();
    });
  }
  s.select_order("A");
  run_order_action(s.editor(), "ungroup");
  EXPECT_TRUE(s.writes_settled().empty());

  // "Add order": cancelled and blank answers add nothing; " 7 " adds "7".
  s.t->dialogs->paths = {std::nullopt, std::string("   "), std::string(" 7 ")};
  ask_and_add_order(*s.t->model);
  ask_and_add_order(*s.t->model);
  {
    std::lock_guard guard(s.editor().lock);
    EXPECT_TRUE(s.editor().empty_orders.empty());
  }
  ask_and_add_order(*s.t->model);
  std::lock_guard guard(s.editor().lock);
  EXPECT_EQ(s.editor().empty_orders, std::vector<std::string>{"7"});
  EXPECT_EQ(s.editor().selection_key, (OutlineKey{"7", std::nullopt, std::nullopt, std::nullopt}));
}

}  // namespace item_events_test
}  // namespace kolvo::ui
