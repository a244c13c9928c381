// Order and stock edits against real servers: the whole route table moves a
// fixed-placed order's items into a new order and keeps a design stock in
// the library; a scripted peer records the bytes each edit sends and
// refuses what the test asks it to.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/calls_design.h"
#include "service/deferred_join.h"
#include "tests/support/temp_folder.h"
#include "ui/app/design_answer.h"
#include "ui/app/design_gate.h"
#include "ui/app/edits/order_edits.h"
#include "ui/app/edits/stock_edits.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/scripted_peer.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace order_stock_edits_test {

using namespace std::chrono_literals;
using test_server::ScriptedPeer;

std::vector<std::string> errors(const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  for (const std::string& line : lines)
    if (line.starts_with("Error")) found.push_back(line);
  return found;
}

client::OrderPlacing fixed_300_by_200() { return client::OrderPlacing{"fixed", 300.0, 200.0}; }

// On the whole route table: three trays in order "A" placed fixed at
// 300 x 200, one in order "B", and a second stock "Second".
struct Orders {
  test_server::Served served;
  test_support::TempFolder folder;
  client::DesignView design;
  std::vector<std::string> items;

  Orders() {
    if (!served.server) return;
    const client::Client c = served.client();
    const std::string id = test_server::new_design_id(c);
    EXPECT_TRUE(c.request("POST", "/designs/" + client::encode_path_segment(id) + "/stocks", R"({"name":"Second"})"));
    for (int i = 0; i < 4; ++i) {
      client::ClientResult<client::DesignView> added = client::add_item(c, id, "tray");
      EXPECT_TRUE(added) << added.error().text();
      if (!added) return;
      items.push_back(added->items.back().id.text());
    }
    for (std::size_t i = 0; i < items.size(); ++i)
      EXPECT_TRUE(client::set_item_order(c, id, client::ItemId(items[i]), i < 3 ? "A" : "B"));
    client::ClientResult<client::DesignView> placed = send_order_placing(c, id, items[0], fixed_300_by_200());
    EXPECT_TRUE(placed) << placed.error().text();
    if (placed) design = *placed;
  }
};

using testing::model_showing;
using testing::writes_settled;

TEST(OrderRename, MovesEveryItemAndCarriesThePlacingToANewOrder) {
  Orders s;
  ASSERT_FALSE(s.design.id.empty());
  for (const client::DesignItemView& item : s.design.items)
    if (item.order == "A") {
      EXPECT_EQ(item.placing, fixed_300_by_200()) << "the server spreads the placing";
    }
  {
    auto t = model_showing(s.served.client(), s.folder.path(), s.design);
    ASSERT_TRUE(rename_order(*t->model->editor, "A", "Crates 7"));
    ASSERT_TRUE(t->ui.run_until([&] { return writes_settled(*t); }));
    EXPECT_EQ(errors(t->status.lines()), std::vector<std::string>{});
    ASSERT_FALSE(t->port->applied().empty());
    const client::DesignView moved = t->port->applied().back();
    ASSERT_EQ(moved.items.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(moved.items[i].order, "Crates 7");
      EXPECT_EQ(moved.items[i].placing, fixed_300_by_200());
    }
    EXPECT_EQ(moved.items[3].order, "B");
    t.reset();
  }
  service::join_deferred_threads();
}

// The real design of `Orders` served by a scripted peer, in a model.
struct PeerScene {
  Orders orders;
  std::unique_ptr<ScriptedPeer> peer;
  std::unique_ptr<testing::TestModel> t;
  std::string design_path;

  PeerScene() {
    if (orders.design.id.empty()) return;
    client::ClientResult<std::string> body =
        orders.served.client().get_text("/designs/" + client::encode_path_segment(orders.design.id));
    EXPECT_TRUE(body);
    if (!body) return;
    peer = std::make_unique<ScriptedPeer>(*body);
    t = model_showing(client::Client::create(peer->server->url("/")), orders.folder.path(), orders.design);
    design_path = "/designs/" + client::encode_path_segment(orders.design.id);
  }
  ~PeerScene() {
    t.reset();
    service::join_deferred_threads();
  }
  EditorState& editor() { return *t->model->editor; }
  std::string item_path(std::size_t i) const { return design_path + "/items/" + client::encode_path_segment(orders.items[i]); }
};

TEST(OrderRename, BodiesDependOnWhetherTheNewOrderExists) {
  PeerScene s;
  ASSERT_TRUE(s.t);
  // Into "B", which items carry already: the order alone.
  ASSERT_TRUE(rename_order(s.editor(), "A", "B"));
  ASSERT_TRUE(s.t->ui.run_until([&] { return writes_settled(*s.t); }));
  // Into a new order: the order and the old order's placing.
  ASSERT_TRUE(rename_order(s.editor(), "A", "New"));
  ASSERT_TRUE(s.t->ui.run_until([&] { return writes_settled(*s.t); }));
  EXPECT_EQ(errors(s.t->status.lines()), std::vector<std::string>{});
  const std::string placed = R"({"order":"New","placing":{"mode":"fixed","width":300.0,"length":200.0}})";
  const std::vector<ScriptedPeer::Seen> expected{
      {"PATCH", s.item_path(0), R"({"order":"B"})"}, {"PATCH", s.item_path(1), R"({"order":"B"})"},
      {"PATCH", s.item_path(2), R"({"order":"B"})"}, {"PATCH", s.item_path(0), placed},
      {"PATCH", s.item_path(1), placed},             {"PATCH", s.item_path(2), placed},
  };
  EXPECT_EQ(s.peer->writes(), expected);
  // Each rename read the design first.
  EXPECT_GE(s.peer->count("GET", s.design_path), 2u);
}

TEST(OrderRename, ARefusalStopsTheMovesAndIsShown) {
  PeerScene s;
  ASSERT_TRUE(s.t);
  s.peer->shared->refuse_item_patch = 2;
  ASSERT_TRUE(rename_order(s.editor(), "A", "B"));
  ASSERT_TRUE(s.t->ui.run_until([&] { return writes_settled(*s.t); }));
  const std::vector<ScriptedPeer::Seen> expected{{"PATCH", s.item_path(0), R"({"order":"B"})"},
                                                 {"PATCH", s.item_path(1), R"({"order":"B"})"}};
  s.t->ui.run_for(100ms);
  EXPECT_EQ(s.peer->writes(), expected);
  EXPECT_EQ(errors(s.t->status.lines()), std::vector<std::string>{"Error: item is locked"});
}

TEST(OrderRename, EmptyOrdersChangeInTheEditorAlone) {
  PeerScene s;
  ASSERT_TRUE(s.t);
  EditorState& editor = s.editor();
  add_order(editor, "  Shelf 9\t");
  add_order(editor, "A");  // carried by items: not an empty order
  add_order(editor, " ");
  {
    std::lock_guard guard(editor.lock);
    EXPECT_EQ(editor.empty_orders, std::vector<std::string>{"Shelf 9"});
    EXPECT_EQ(editor.selection_key.order, std::optional<std::string>("A"));
  }
  add_order(editor, "Shelf 10");
  const std::size_t outlines = s.t->window->outlines.size();
  // Renaming an order no item carries, with nothing in flight: no request,
  // the new name last, the outline shown again.
  EXPECT_FALSE(rename_order(editor, "Shelf 9", "Shelf 11"));
  EXPECT_FALSE(rename_order(editor, "Shelf 10", "Shelf 11"));
  EXPECT_FALSE(rename_order(editor, "Shelf 11", ""));
  {
    std::lock_guard guard(editor.lock);
    EXPECT_EQ(editor.empty_orders, std::vector<std::string>{});
  }
  EXPECT_EQ(s.t->window->outlines.size(), outlines + 3);
  s.t->ui.run_for(100ms);
  EXPECT_EQ(s.peer->writes(), std::vector<ScriptedPeer::Seen>{});
  EXPECT_EQ(s.t->model->gate->write_generation(), 0u);

  // With a write still in flight the held design may not show the items it
  // moves into an empty order yet: the rename is sent all the same.
  add_order(editor, "Late");
  ASSERT_TRUE(stock_action_write(editor, "stock-1", 0, "default", ""));
  EXPECT_TRUE(rename_order(editor, "Late", "Later"));
  ASSERT_TRUE(s.t->ui.run_until([&] { return writes_settled(*s.t); }));
  EXPECT_EQ(s.peer->writes().size(), 1u) << "the old order has no items: only the read is sent";
  EXPECT_GE(s.peer->count("GET", s.design_path), 1u);
}

TEST(OrderPlacing, ReadsTheSheetFromTheDesignElseTheForm) {
  client::DesignView design;
  design.stock = nlohmann::ordered_json{{"SHEET_W", 1220}, {"SHEET_L", 2440.5}, {"MATERIAL", "birch"}};
  client::FormFieldSpec width;
  width.key = "SHEET_W";
  width.kind = client::NumberKind{.zero_text = std::nullopt, .default_value = 600.0};
  client::FormFieldSpec depth;
  depth.key = "DEPTH";
  depth.kind = client::NumberKind{.zero_text = std::nullopt, .default_value = 18.0};
  client::FormFieldSpec material;
  material.key = "MATERIAL";
  material.kind = client::TextKind{.default_value = "oak"};
  const std::vector<client::FormFieldSpec> form{width, depth, material};
  EXPECT_EQ(sheet_number_or_default(design, form, "SHEET_W"), 1220.0);
  EXPECT_EQ(sheet_number_or_default(design, form, "SHEET_L"), 2440.5);
  EXPECT_EQ(sheet_number_or_default(design, form, "DEPTH"), 18.0);
  EXPECT_EQ(sheet_number_or_default(design, form, "MATERIAL"), 0.0);
  EXPECT_EQ(sheet_number_or_default(std::nullopt, form, "SHEET_W"), 600.0);
  EXPECT_EQ(sheet_number_or_default(std::nullopt, {}, "SHEET_W"), 0.0);
}

// Remove clicked twice before the first answer: one removal goes out; the
// second would come after it on the writes lane and be refused as "no
// stock {id}". Once answered the stock's removal may be sent again.
TEST(StockEdits, ASecondRemoveOfTheSameStockWaitsForTheFirst) {
  PeerScene s;
  ASSERT_TRUE(s.t);
  EditorState& editor = s.editor();
  EXPECT_TRUE(stock_action_write(editor, "stock-2", 1, "remove", ""));
  EXPECT_FALSE(stock_action_write(editor, "stock-2", 1, "remove", ""));
  EXPECT_TRUE(stock_action_write(editor, "stock-3", 2, "remove", "")) << "another stock goes all the same";
  ASSERT_TRUE(s.t->ui.run_until([&] { return writes_settled(*s.t); }));
  const std::string stocks = s.design_path + "/stocks";
  const std::vector<ScriptedPeer::Seen> removed{{"DELETE", stocks + "/stock-2", ""},
                                                {"DELETE", stocks + "/stock-3", ""}};
  EXPECT_EQ(s.peer->writes(), removed);
  EXPECT_TRUE(stock_action_write(editor, "stock-2", 1, "remove", ""));
  ASSERT_TRUE(s.t->ui.run_until([&] { return writes_settled(*s.t); }));
  EXPECT_EQ(s.peer->writes().size(), 3u);
}

TEST(StockEdits, EachActionSendsItsRequest) {
  PeerScene s;
  ASSERT_TRUE(s.t);
  EditorState& editor = s.editor();
  EXPECT_FALSE(stock_action_write(editor, "stock-1", 0, "up", ""));
  EXPECT_FALSE(stock_action_write(editor, "stock-1", 0, "keep", "Oak"));
  EXPECT_FALSE(stock_action_write(editor, "stock-1", 0, "select", ""));
  const std::string odd = "a/b c";
  EXPECT_TRUE(stock_action_write(editor, odd, 1, "up", ""));
  EXPECT_TRUE(stock_action_write(editor, "stock-1", 0, "default", ""));
  // The last stock (the second of two) has no place after it.
  EXPECT_FALSE(stock_action_write(editor, "stock-2", 1, "down", ""));
  EXPECT_TRUE(stock_action_write(editor, "stock-1", 0, "down", ""));
  EXPECT_TRUE(stock_action_write(editor, "stock-1", 0, "new", ""));
  EXPECT_TRUE(stock_action_write(editor, "stock-2", 1, "copy", ""));
  EXPECT_TRUE(stock_action_write(editor, "stock-2", 1, "library", "Oak 18"));
  EXPECT_TRUE(stock_action_write(editor, "stock-2", 1, "rename", "Walls"));
  EXPECT_TRUE(stock_action_write(editor, "stock-2", 1, "remove", ""));
  ASSERT_TRUE(start_design_write(editor, [](const client::Client& c, const std::string& d) {
    return send_stock_patch(c, d, "stock-2", nlohmann::ordered_json{{"SHEET_W", 900}});
  }));
  ASSERT_TRUE(s.t->ui.run_until([&] { return writes_settled(*s.t); }));
  EXPECT_EQ(errors(s.t->status.lines()), std::vector<std::string>{});
  const std::string stocks = s.design_path + "/stocks";
  const std::vector<ScriptedPeer::Seen> expected{
      {"POST", stocks + "/a%2Fb%20c/move", R"({"to":0})"},
      {"POST", stocks + "/stock-1/move", R"({"to":0})"},
      {"POST", stocks + "/stock-1/move", R"({"to":1})"},
      {"POST", stocks, R"({"name":null,"params":null,"copy":null,"library":null})"},
      {"POST", stocks, R"({"name":null,"params":null,"copy":"stock-2","library":null})"},
      {"POST", stocks, R"({"name":null,"params":null,"copy":null,"library":"Oak 18"})"},
      {"PATCH", stocks + "/stock-2", R"({"name":"Walls","patch":null})"},
      {"DELETE", stocks + "/stock-2", ""},
      {"PATCH", stocks + "/stock-2", R"({"name":null,"patch":{"SHEET_W":900}})"},
  };
  EXPECT_EQ(s.peer->writes(), expected);
}

// Makes `id` the stock list's current stock, as the list's "select" does.
void select_stock(testing::TestModel& t, std::string id) {
  std::lock_guard guard(t.model->state_lock);
  t.model->state.stock_view.selected = std::move(id);
}

TEST(KeepStock, SendsOneSegmentAndTheExactBodyThenReloads) {
  PeerScene s;
  ASSERT_TRUE(s.t);
  AppModel& model = *s.t->model;
  const std::string second = s.orders.design.stocks.at(1).id.text();
  select_stock(*s.t, "no such stock");
  EXPECT_EQ(selected_stock(model), std::nullopt);
  select_stock(*s.t, second);
  ASSERT_EQ(selected_stock(model), (std::pair<std::string, std::size_t>{second, 1}));
  const std::size_t reloads = s.peer->count("GET", "/stock-library");

  keep_stock_in_library(model, second, "Oak 18/2 mm");
  ASSERT_TRUE(s.t->ui.run_until([&] {
    const std::vector<std::string> lines = s.t->status.lines();
    return std::find(lines.begin(), lines.end(), "Kept Oak 18/2 in the stock library") != lines.end();
  }, 10s));
  const std::vector<ScriptedPeer::Seen> expected{
      {"PUT", "/stock-library/Oak%2018%2F2%20mm",
       R"({"design":")" + s.orders.design.id + R"(","stock":")" + second + R"(","params":null})"}};
  EXPECT_EQ(s.peer->writes(), expected);
  ASSERT_TRUE(s.t->ui.run_until([&] {
    std::lock_guard guard(model.state_lock);
    return model.state.stock_library == std::vector<std::string>{"Oak 18/2"};
  }, 10s));
  EXPECT_EQ(s.peer->count("GET", "/stock-library"), reloads + 1);

  // A refusal of the library is shown and nothing is reloaded.
  s.peer->shared->library_fails = true;
  keep_stock_in_library(model, second, "Pine");
  ASSERT_TRUE(s.t->ui.run_until([&] { return !errors(s.t->status.lines()).empty(); }, 10s));
  EXPECT_EQ(errors(s.t->status.lines()), std::vector<std::string>{"Error: library.toml is read-only"});
  s.t->ui.run_for(100ms);
  EXPECT_EQ(s.peer->count("GET", "/stock-library"), reloads + 1);
}

// Keep clicked on a stock whose Remove is still unanswered: nothing is
// sent (the removal would reach the server first), and the line says why.
TEST(KeepStock, AStockBeingRemovedIsNotKept) {
  PeerScene s;
  ASSERT_TRUE(s.t);
  AppModel& model = *s.t->model;
  const std::string second = s.orders.design.stocks.at(1).id.text();
  ASSERT_TRUE(stock_action_write(*model.editor, second, 1, "remove", ""));
  keep_stock_in_library(model, second, "Oak");
  const std::vector<std::string> lines = s.t->status.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), kKeepRemovedStock);
  ASSERT_TRUE(s.t->ui.run_until([&] { return writes_settled(*s.t); }));
  s.t->ui.run_for(100ms);
  ASSERT_EQ(s.peer->writes().size(), 1u);
  EXPECT_EQ(s.peer->writes()[0].method, "DELETE");
}

TEST(KeepStock, KeepsTheStockOnTheRealServer) {
  Orders s;
  ASSERT_FALSE(s.design.id.empty());
  {
    auto t = model_showing(s.served.client(), s.folder.path(), s.design);
    const std::string second = s.design.stocks.at(1).id.text();
    keep_stock_in_library(*t->model, second, "Second kept");
    ASSERT_TRUE(t->ui.run_until([&] {
      std::lock_guard guard(t->model->state_lock);
      const std::vector<std::string>& names = t->model->state.stock_library;
      return std::find(names.begin(), names.end(), "Second kept") != names.end();
    }, 10s));
    const std::vector<std::string> lines = t->status.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Kept Second kept in the stock library"), lines.end());
    EXPECT_EQ(errors(lines), std::vector<std::string>{});
    // No design: nothing is sent and nothing shown.
    t->context->replace_current_design_id(std::nullopt);
    // The design's own news may still come meanwhile (its nest lands with
    // "Some pieces don't fit ..."); no line may be the keep's.
    const std::size_t shown = t->status.lines().size();
    keep_stock_in_library(*t->model, second, "Never");
    t->ui.run_for(200ms);
    const std::vector<std::string> after = t->status.lines();
    for (std::size_t i = shown; i < after.size(); ++i) {
      const std::string& line = after[i];
      const bool the_keeps = line.starts_with("Error") || line.find("Never") != std::string::npos ||
                             line.find("stock library") != std::string::npos || line == kKeepRemovedStock;
      EXPECT_FALSE(the_keeps) << "shown after a keep without a design: " << line;
    }
    t.reset();
  }
  service::join_deferred_threads();
}

// Keep, then Remove of the same stock: the keep reads the stock before the
// removal reaches the server, even while the quick lane is busy. The keep
// ran on that lane and was refused "unknown stock: {id}" once the removal
// had gone first.
TEST(KeepStock, AKeepClickedBeforeARemovalIsKept) {
  Orders s;
  ASSERT_FALSE(s.design.id.empty());
  {
    auto t = model_showing(s.served.client(), s.folder.path(), s.design);
    const std::string second = s.design.stocks.at(1).id.text();
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    t->context->lane(LaneKind::Quick)([held] { held.wait_for(30s); });
    keep_stock_in_library(*t->model, second, "Kept first");
    ASSERT_TRUE(stock_action_write(*t->model->editor, second, 1, "remove", ""));
    bool writes_done = false;
    t->context->lane(LaneKind::Writes)([&writes_done, ui = t->context->ui_executor()] {
      (*ui)([&writes_done] { writes_done = true; });
    });
    ASSERT_TRUE(t->ui.run_until([&] { return writes_done; }, 20s));
    release.set_value();
    ASSERT_TRUE(t->ui.run_until([&] {
      std::lock_guard guard(t->model->state_lock);
      const std::vector<std::string>& names = t->model->state.stock_library;
      return std::find(names.begin(), names.end(), "Kept first") != names.end();
    }, 20s)) << ::testing::PrintToString(t->status.lines());
    EXPECT_EQ(errors(t->status.lines()), std::vector<std::string>{});
    const client::ClientResult<client::DesignView> stored = client::get_design(s.served.client(), s.design.id);
    ASSERT_TRUE(stored) << stored.error().text();
    EXPECT_EQ(stored->stocks.size(), 1u) << "the removal went all the same";
    t.reset();
  }
  service::join_deferred_threads();
}

// A keep the server refuses: shown while its design is the one shown, said
// by no one once the window has moved to another design (whose stocks the
// refusal is not about).
TEST(KeepStock, ARefusalForADesignTheWindowLeftSaysNothing) {
  Orders s;
  ASSERT_FALSE(s.design.id.empty());
  {
    auto t = model_showing(s.served.client(), s.folder.path(), s.design);
    client::ClientResult<client::LibraryStock> refused =
        save_library_stock(s.served.client(), "Gone", s.design.id, "no-such-stock");
    ASSERT_FALSE(refused);
    finish_keep_stock(t->model, s.design.id, refused);
    ASSERT_EQ(errors(t->status.lines()).size(), 1u);
    EXPECT_EQ(errors(t->status.lines())[0], "Error: " + refused.error().message);
    t->context->replace_current_design_id("another-design");
    const std::size_t shown = t->status.lines().size();
    finish_keep_stock(t->model, s.design.id, refused);
    EXPECT_EQ(t->status.lines().size(), shown);
    t.reset();
  }
  service::join_deferred_threads();
}

}  // namespace order_stock_edits_test
}  // namespace kolvo::ui
