// The stock list's actions and the stock form's edits: a scripted peer
// records what each action sends for the list's current stock; the whole
// route table shows that a form edit lands on the stock that is current.
#include "ui/app/edits/stock_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/calls_design.h"
#include "service/deferred_join.h"
#include "tests/support/temp_folder.h"
#include "ui/app/design_answer.h"
#include "ui/app/design_gate.h"
#include "ui/app/edits/stock_edits.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/scripted_peer.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace stock_list_test {

using namespace std::chrono_literals;
using test_server::ScriptedPeer;

// A design of three stocks ("Second", "Third" after the default) and a tray.
struct Stocks {
  test_server::Served served;
  test_support::TempFolder folder;
  client::DesignView design;

  Stocks() {
    if (!served.server) return;
    const client::Client c = served.client();
    const std::string id = test_server::new_design_id(c);
    for (const char* name : {R"({"name":"Second"})", R"({"name":"Third"})"})
      EXPECT_TRUE(c.request("POST", "/designs/" + client::encode_path_segment(id) + "/stocks", name));
    client::ClientResult<client::DesignView> added = client::add_item(c, id, "tray");
    EXPECT_TRUE(added) << added.error().text();
    if (added) design = *added;
  }
};

using testing::model_showing;
using testing::writes_settled;

void make_current(testing::TestModel& t, std::string id) {
  std::lock_guard guard(t.model->state_lock);
  t.model->state.stock_view.selected = std::move(id);
}

struct PeerScene {
  Stocks stocks;
  std::unique_ptr<ScriptedPeer> peer;
  std::unique_ptr<testing::TestModel> t;
  std::string path;

  PeerScene() {
    if (stocks.design.id.empty()) return;
    client::ClientResult<std::string> body =
        stocks.served.client().get_text("/designs/" + client::encode_path_segment(stocks.design.id));
    EXPECT_TRUE(body);
    if (!body) return;
    peer = std::make_unique<ScriptedPeer>(*body);
    t = model_showing(client::Client::create(peer->server->url("/")), stocks.folder.path(), stocks.design);
    path = "/designs/" + client::encode_path_segment(stocks.design.id) + "/stocks";
  }
  ~PeerScene() {
    t.reset();
    service::join_deferred_threads();
  }
  AppModel& model() { return *t->model; }
  std::string stock(std::size_t i) const { return stocks.design.stocks.at(i).id.text(); }
  std::vector<ScriptedPeer::Seen> sent() {
    EXPECT_TRUE(t->ui.run_until([&] { return writes_settled(*t); }));
    t->ui.run_for(50ms);
    return peer->writes();
  }
};

TEST(StockListAction, WithoutACurrentStockNothingHappensSelectIncluded) {
  PeerScene s;
  ASSERT_TRUE(s.t);
  make_current(*s.t, "gone");
  const std::size_t lists = s.t->log->starting_with("set_stock_list").size();
  for (const char* key : {"select", "new", "copy", "library", "up", "down", "default", "remove", "rename", "keep"})
    stock_list_action(s.model(), key, 1, "Oak");
  EXPECT_EQ(s.sent(), std::vector<ScriptedPeer::Seen>{});
  EXPECT_EQ(s.t->log->starting_with("set_stock_list").size(), lists);
  EXPECT_EQ(selected_stock(s.model()), std::nullopt);
}

TEST(StockListAction, SelectMovesAndTheListSendsForTheCurrentStock) {
  PeerScene s;
  ASSERT_TRUE(s.t);
  // The list's refresh made the default stock current.
  ASSERT_EQ(selected_stock(s.model()), (std::pair<std::string, std::size_t>{s.stock(0), 0}));
  stock_list_action(s.model(), "up", 0, "");
  stock_list_action(s.model(), "default", 0, "");
  stock_list_action(s.model(), "select", 2, "");
  EXPECT_EQ(selected_stock(s.model()), (std::pair<std::string, std::size_t>{s.stock(2), 2}));
  EXPECT_TRUE(s.t->log->starting_with("set_stock_list").back().ends_with("@2 library ")) <<
      s.t->log->starting_with("set_stock_list").back();
  // The last stock has no place after it: its Down sends nothing.
  stock_list_action(s.model(), "down", 0, "");
  stock_list_action(s.model(), "select", 7, "");
  EXPECT_EQ(selected_stock(s.model())->second, 2u) << "a row past the list changes nothing";
  stock_list_action(s.model(), "rename", 0, "  Walls ");
  stock_list_action(s.model(), "unknown", 0, "");
  stock_list_action(s.model(), "select", -1, "");
  EXPECT_EQ(selected_stock(s.model())->second, 0u) << "a negative row is the first";
  stock_list_action(s.model(), "keep", 0, "  Oak 18  ");
  stock_list_action(s.model(), "keep", 0, "   ");
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.peer->count("PUT", "/stock-library/Oak%2018") == 1; }, 10s));
  // The keep runs on another lane than the design writes: it may come first.
  std::vector<ScriptedPeer::Seen> sent = s.sent();
  ASSERT_EQ(sent.size(), 3u);
  std::stable_partition(sent.begin(), sent.end(), [](const ScriptedPeer::Seen& seen) { return seen.method != "PUT"; });
  const std::vector<ScriptedPeer::Seen> expected{
      {"POST", s.path + "/" + s.stock(0) + "/move", R"({"to":0})"},
      {"PATCH", s.path + "/" + s.stock(2), R"({"name":"  Walls ","patch":null})"},
      {"PUT", "/stock-library/Oak%2018",
       R"({"design":")" + s.stocks.design.id + R"(","stock":")" + s.stock(0) + R"(","params":null})"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(sent[i], expected[i]) << i << ": " << sent[i].method << " " << sent[i].path << " " << sent[i].body;
}

// Actions clicked while a removal is unanswered reach the server after it:
// the places count without the stock removed, and the stock removed is not
// moved, renamed, copied or edited. Each was refused as "no stock {id}" or
// "to = 2 is past the design's 2 stocks".
TEST(StockListAction, ActionsBehindAnUnansweredRemovalCountWithoutItsStock) {
  Stocks s;
  ASSERT_FALSE(s.design.id.empty());
  {
    auto t = model_showing(s.served.client(), s.folder.path(), s.design);
    const std::string first = s.design.stocks.at(0).id.text();
    const std::string second = s.design.stocks.at(1).id.text();
    const std::string third = s.design.stocks.at(2).id.text();
    // The removal goes out; its answer waits on the Qt thread, unhandled.
    make_current(*t, third);
    stock_list_action(*t->model, "remove", 0, "");
    ASSERT_TRUE(stock_being_removed(*t->model->editor, third));
    // The line a step added last, or nothing.
    const auto said_by = [&](const std::function<void()>& step) {
      const std::size_t from = t->status.lines().size();
      step();
      const std::vector<std::string> lines = t->status.lines();
      return lines.size() > from ? lines.back() : std::string();
    };
    for (const char* key : {"up", "down", "default", "copy", "rename", "remove"}) {
      const std::string said = said_by([&] { stock_list_action(*t->model, key, 0, "Walls"); });
      EXPECT_EQ(said, std::string_view(key) == "remove" ? "" : kStockBeingRemoved) << key;
    }
    EXPECT_EQ(said_by([&] { EXPECT_FALSE(send_stock_form_edit(*t->model, "SHEET_W", 555)); }), kStockBeingRemoved);

    // The second is last once the third is gone: Down has no place to go,
    // Up takes it to the front.
    make_current(*t, second);
    stock_list_action(*t->model, "down", 0, "");
    stock_list_action(*t->model, "up", 0, "");

    ASSERT_TRUE(t->ui.run_until([&] { return writes_settled(*t); }, 20s));
    t->ui.run_for(100ms);
    for (const std::string& line : t->status.lines()) EXPECT_FALSE(line.starts_with("Error")) << line;
    const client::ClientResult<client::DesignView> stored = client::get_design(s.served.client(), s.design.id);
    ASSERT_TRUE(stored) << stored.error().text();
    ASSERT_EQ(stored->stocks.size(), 2u);
    EXPECT_EQ(stored->stocks[0].id.text(), second);
    EXPECT_EQ(stored->stocks[1].id.text(), first);
    EXPECT_EQ(stored->revision, s.design.revision + 2) << "the removal and the move, nothing else";
    t.reset();
  }
  service::join_deferred_threads();
}

// The design's stock after a form edit, read back from the server.
TEST(StockFormEdit, TheDefaultStockTakesTheDesignsStockAnyOtherItsOwn) {
  Stocks s;
  ASSERT_FALSE(s.design.id.empty());
  {
    auto t = model_showing(s.served.client(), s.folder.path(), s.design);
    ASSERT_TRUE(send_stock_form_edit(*t->model, "SHEET_W", 777));
    ASSERT_TRUE(t->ui.run_until([&] { return writes_settled(*t); }, 10s));
    make_current(*t, s.design.stocks.at(2).id.text());
    ASSERT_TRUE(send_stock_form_edit(*t->model, "SHEET_W", 555));
    ASSERT_TRUE(t->ui.run_until([&] { return writes_settled(*t); }, 10s));
    const client::ClientResult<client::DesignView> stored = client::get_design(s.served.client(), s.design.id);
    ASSERT_TRUE(stored) << stored.error().text();
    EXPECT_EQ(stored->stock.value("SHEET_W", 0.0), 777.0);
    EXPECT_EQ(stored->stocks.at(0).params.value("SHEET_W", 0.0), 777.0);
    EXPECT_EQ(stored->stocks.at(2).params.value("SHEET_W", 0.0), 555.0);
    EXPECT_NE(stored->stocks.at(1).params.value("SHEET_W", 0.0), 555.0);
    for (const std::string& line : t->status.lines()) EXPECT_FALSE(line.starts_with("Error")) << line;
    {
      std::lock_guard guard(t->model->state_lock);
      EXPECT_TRUE(t->model->state.dirty);
    }
    // No design: nothing is sent.
    t->context->replace_current_design_id(std::nullopt);
    EXPECT_FALSE(send_stock_form_edit(*t->model, "SHEET_W", 1));
    t.reset();
  }
  service::join_deferred_threads();
}

}  // namespace stock_list_test
}  // namespace kolvo::ui
