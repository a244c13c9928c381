// Design writes against real servers: the whole route table for the write
// tracker's outcomes (the newest answer applied, a refusal worded and the
// design read again, a re-read overtaken by a write, another design shown,
// no design at all), and a scripted peer that records the bytes of every
// request the writes and the placements fetch send.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/calls_design.h"
#include "service/deferred_join.h"
#include "tests/support/temp_folder.h"
#include "ui/app/design_answer.h"
#include "ui/app/design_gate.h"
#include "ui/app/edits/design_writes.h"
#include "ui/app/edits/outline_refresh.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/scripted_peer.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace design_writes_test {

using namespace std::chrono_literals;
using test_server::ScriptedPeer;

std::vector<std::string> errors(const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  for (const std::string& line : lines)
    if (line.starts_with("Error")) found.push_back(line);
  return found;
}

std::string fill_finish_of(const client::DesignView& design) {
  return design.items.at(0).fill_finish.value_or("(unset)");
}

// A design with one tray on the whole route table, shown in a model.
struct Tracked {
  test_server::Served served;
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t;
  client::DesignView design;
  std::string item;

  Tracked() {
    if (!served.server) return;
    const client::Client client = served.client();
    const std::string id = test_server::new_design_id(client);
    client::ClientResult<client::DesignView> added = client::add_item(client, id, "tray");
    EXPECT_TRUE(added) << added.error().text();
    if (!added) return;
    design = *added;
    item = design.items.at(0).id.text();
    t = std::make_unique<testing::TestModel>(client, folder.path());
    apply_design_answer(*t->model, design);
    // The server's update events would fetch the design besides the writes;
    // the counts below are the writes' own.
    t->stop_design_events();
  }
  ~Tracked() {
    t.reset();
    service::join_deferred_threads();
  }
  EditorState& editor() { return *t->model->editor; }
  std::size_t applied() const { return t->port->applied().size(); }
  std::size_t rereads() const { return t->log->starting_with("fetch_design").size(); }
  bool settled() const { return t->model->gate->pending_count() == 0; }
};

TEST(DesignWriteTracker, TheNewestAnswerAppliesARefusalRereadsOnce) {
  Tracked s;
  ASSERT_TRUE(s.t);
  const std::size_t applied = s.applied();

  // Two writes in flight: both reach the server in order, only the second
  // answer is applied.
  ASSERT_TRUE(set_item_fill_finish(s.editor(), s.item, "fill"));
  ASSERT_TRUE(set_item_fill_finish(s.editor(), s.item, "outline"));
  EXPECT_EQ(s.t->model->gate->pending_count(), 2u);
  EXPECT_EQ(s.t->model->gate->write_generation(), 2u);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.settled(); }));
  ASSERT_EQ(s.applied(), applied + 1);
  EXPECT_EQ(fill_finish_of(s.t->port->applied().back()), "outline");
  EXPECT_EQ(errors(s.t->status.lines()), std::vector<std::string>{});
  {
    std::lock_guard guard(s.t->model->state_lock);
    EXPECT_TRUE(s.t->model->state.dirty);
  }

  // A refusal: the worded text, the bare message in the editor's line, one
  // re-read of the design, which is applied.
  ASSERT_TRUE(set_item_fill_finish(s.editor(), s.item, ""));
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.settled() && s.rereads() == 1 && s.applied() == applied + 2; }));
  const std::vector<std::string> shown = errors(s.t->status.lines());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].starts_with("Error: fill_finish")) << shown[0];
  ASSERT_FALSE(s.t->window->outline_errors.empty());
  EXPECT_EQ(s.t->window->outline_errors.back(), shown[0].substr(7));
  EXPECT_EQ(s.t->model->gate->last_failed_design(), s.design.id);
  EXPECT_EQ(fill_finish_of(s.t->port->applied().back()), "outline");

  // The next write hides the editor's message before it is sent and
  // forgets the failure.
  ASSERT_TRUE(set_item_fill_finish(s.editor(), s.item, "fill"));
  EXPECT_EQ(s.t->window->outline_errors.back(), std::nullopt);
  EXPECT_EQ(s.t->model->gate->last_failed_design(), std::nullopt);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.settled(); }));
  EXPECT_EQ(s.applied(), applied + 3);
}

TEST(DesignWriteTracker, AWriteDuringTheRereadDropsIt) {
  Tracked s;
  ASSERT_TRUE(s.t);
  const std::size_t applied = s.applied();
  // The quick lane is held, so the re-read runs only after the next write
  // has been answered and applied.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  s.t->context->lane(LaneKind::Quick)([released] { released.wait_for(20s); });
  ASSERT_TRUE(set_item_fill_finish(s.editor(), s.item, "bogus"));
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.settled(); }));
  ASSERT_TRUE(set_item_fill_finish(s.editor(), s.item, "fill"));
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.settled() && s.applied() == applied + 1; }));
  release.set_value();
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.rereads() == 1; }));
  s.t->ui.run_for(200ms);
  // The re-read began before the write and is older than its answer.
  EXPECT_EQ(s.applied(), applied + 1);
  EXPECT_EQ(fill_finish_of(s.t->port->applied().back()), "fill");
  EXPECT_EQ(errors(s.t->status.lines()).size(), 1u);
}

// An edit of an item that another request removed meanwhile is refused as
// an unknown item: the window says so in the user's words, never with the
// server's guidance to programs about getDesign's ids.
TEST(DesignWriteTracker, AnItemRemovedMeanwhileIsSaidInWords) {
  Tracked s;
  ASSERT_TRUE(s.t);
  client::ClientResult<client::DesignView> removed = client::delete_for_design(
      s.served.client(), "/designs/" + client::encode_path_segment(s.design.id) + "/items/" +
                             client::encode_path_segment(s.item));
  ASSERT_TRUE(removed) << removed.error().text();
  ASSERT_TRUE(set_item_fill_finish(s.editor(), s.item, "fill"));
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.settled() && s.rereads() == 1; }));
  const std::vector<std::string> shown = errors(s.t->status.lines());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Error: the item was removed meanwhile");
  ASSERT_FALSE(s.t->window->outline_errors.empty());
  EXPECT_EQ(s.t->window->outline_errors.back(), "the item was removed meanwhile");
}

TEST(DesignWriteTracker, AnotherDesignShownOrNoneDropsTheWriteSilently) {
  Tracked s;
  ASSERT_TRUE(s.t);
  const std::size_t applied = s.applied();
  ASSERT_TRUE(set_item_fill_finish(s.editor(), s.item, ""));
  s.t->context->replace_current_design_id("elsewhere");
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.settled(); }));
  s.t->ui.run_for(100ms);
  EXPECT_EQ(s.applied(), applied);
  EXPECT_EQ(s.rereads(), 0u);
  EXPECT_EQ(errors(s.t->status.lines()), std::vector<std::string>{});
  EXPECT_EQ(s.t->model->gate->last_failed_design(), std::nullopt);

  // No design at all: nothing is sent, marked or hidden.
  test_support::TempFolder folder;
  testing::TestModel empty(s.served.client(), folder.path());
  const std::vector<std::string> before = empty.log->lines();
  EXPECT_FALSE(set_item_full_height(*empty.model->editor, s.item, false));
  EXPECT_FALSE(set_item_fill_finish(*empty.model->editor, s.item, "fill"));
  EXPECT_EQ(empty.model->gate->pending_count(), 0u);
  EXPECT_EQ(empty.model->gate->write_generation(), 0u);
  empty.ui.run_for(100ms);
  EXPECT_EQ(empty.log->lines(), before);
  std::lock_guard guard(empty.model->state_lock);
  EXPECT_FALSE(empty.model->state.dirty);
}

// The real server's design, with a second stock and named as `id` says.
struct PeerScene {
  test_server::Served served;
  test_support::TempFolder folder;
  std::unique_ptr<ScriptedPeer> peer;
  std::unique_ptr<testing::TestModel> t;
  client::DesignView design;
  std::shared_ptr<testing::CallLog> hooks_log = std::make_shared<testing::CallLog>();

  explicit PeerScene(bool real_hooks) {
    if (!served.server) return;
    const client::Client client = served.client();
    const std::string id = test_server::new_design_id(client);
    EXPECT_TRUE(client.request("POST", "/designs/" + client::encode_path_segment(id) + "/stocks",
                               R"({"name":"Second"})"));
    client::ClientResult<client::DesignView> added = client::add_item(client, id, "tray");
    EXPECT_TRUE(added) << added.error().text();
    if (!added) return;
    design = *added;
    client::ClientResult<std::string> body = client.get_text("/designs/" + client::encode_path_segment(id));
    EXPECT_TRUE(body);
    if (!body) return;
    peer = std::make_unique<ScriptedPeer>(*body);
    testing::TestModelOptions options;
    if (!real_hooks) options.hooks = testing::recording_pane_hooks(hooks_log);
    t = std::make_unique<testing::TestModel>(client::Client::create(peer->server->url("/")), folder.path(),
                                             std::move(options));
    apply_design_answer(*t->model, design);
    t->ui.run_pending();
  }
  ~PeerScene() {
    t.reset();
    service::join_deferred_threads();
  }
  EditorState& editor() { return *t->model->editor; }
};

client::Decal text_decal() {
  client::Decal d;
  d.id = "d1";
  d.part = "base";
  d.kind = "text";
  d.payload = "Hi";
  d.x = 10.0;
  d.y = 5.0;
  d.width = 20.0;
  d.height = 8.0;
  d.anchor = "center";
  return d;
}

TEST(DesignWriteBytes, EachWriteSendsOnlyItsMembersInOrder) {
  PeerScene s(false);
  ASSERT_TRUE(s.t);
  const std::string item = "a/b c";
  const auto write = [&](DesignWriteCall call) { ASSERT_TRUE(start_design_write(s.editor(), std::move(call))); };
  write([&](const client::Client& c, const std::string& d) { return send_item_stock(c, d, item, "s2"); });
  write([&](const client::Client& c, const std::string& d) {
    return send_item_stock_roles(c, d, item, {{"walls", "s2"}, {"bottom", "s1"}});
  });
  write([&](const client::Client& c, const std::string& d) { return send_item_stock_roles(c, d, item, {}); });
  write([&](const client::Client& c, const std::string& d) { return send_item_fits_in(c, d, item, ""); });
  ASSERT_TRUE(set_item_fill_finish(s.editor(), item, "outline"));
  ASSERT_TRUE(set_item_full_height(s.editor(), item, true));
  ASSERT_TRUE(set_item_full_height(s.editor(), item, false));
  write([&](const client::Client& c, const std::string& d) {
    return send_item_preset(c, d, item, nlohmann::ordered_json{{"W", 100}, {"H", 50}});
  });
  write([&](const client::Client& c, const std::string& d) { return send_decal_removal(c, d, item, "d 1"); });

  // The decal patch: a removed optional goes as null, back to front as
  // "face": null, the id never; an unchanged decal still sends {}.
  client::Decal before = text_decal();
  before.face = "back";
  before.block = "B1";
  client::Decal after = text_decal();
  after.x = 12.5;
  write([&](const client::Client& c, const std::string& d) { return send_decal_patch(c, d, item, "d1", before, after); });
  write([&](const client::Client& c, const std::string& d) {
    return send_decal_patch(c, d, item, "d1", after, after);
  });

  ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->model->gate->pending_count() == 0; }));
  EXPECT_EQ(errors(s.t->status.lines()), std::vector<std::string>{});
  const std::string path = "/designs/" + client::encode_path_segment(s.design.id) + "/items/a%2Fb%20c";
  const std::vector<std::pair<std::string, std::string>> expected{
      {"PATCH " + path, R"({"stock":"s2"})"},
      {"PATCH " + path, R"({"stock_roles":{"bottom":"s1","walls":"s2"}})"},
      {"PATCH " + path, R"({"stock_roles":{}})"},
      {"PATCH " + path, R"({"fits_in":""})"},
      {"PATCH " + path, R"({"fill_finish":"outline"})"},
      {"PATCH " + path, R"({"full_height":true})"},
      {"PATCH " + path, R"({"full_height":false})"},
      {"PATCH " + path, R"({"params":{"W":100,"H":50}})"},
      {"DELETE " + path + "/decals/d%201", ""},
      {"PATCH " + path + "/decals/d1", R"({"face":null,"x":12.5,"block":null})"},
      {"PATCH " + path + "/decals/d1", "{}"},
  };
  std::vector<std::pair<std::string, std::string>> seen;
  for (const ScriptedPeer::Seen& request : s.peer->seen())
    if (request.method != "GET") seen.emplace_back(request.method + " " + request.path, request.body);
  EXPECT_EQ(seen, expected);
  // Every answer but the last was overtaken by a later write.
  EXPECT_EQ(s.t->port->applied().size(), 1u);
}

TEST(PartPlacementsFetch, EachStockInOrderAndOneMoreFetchForAnswersMeanwhile) {
  PeerScene s(true);
  ASSERT_TRUE(s.t);
  ASSERT_EQ(s.design.stocks.size(), 2u);
  // The design's own answer started a fetch: one request per stock, in order.
  ASSERT_TRUE(s.peer->wait_for_count(2));
  ASSERT_TRUE(s.t->ui.run_until([&] {
    std::lock_guard guard(s.editor().lock);
    return !s.editor().placements_in_flight;
  }));
  std::vector<ScriptedPeer::Seen> seen = s.peer->seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].query, "stock=" + client::encode_path_segment(s.design.stocks[0].id.text()));
  EXPECT_EQ(seen[1].query, "stock=" + client::encode_path_segment(s.design.stocks[1].id.text()));

  // Three answers while a fetch is held: exactly one more fetch after it.
  {
    std::lock_guard guard(s.peer->shared->lock);
    s.peer->shared->hold = true;
  }
  request_part_placements(s.editor());
  ASSERT_TRUE(s.peer->wait_for_count(3));
  for (int i = 0; i < 3; ++i) refresh_editor_for_design(s.editor(), s.t->model->hooks, s.design);
  s.peer->release();
  ASSERT_TRUE(s.t->ui.run_until([&] {
    std::lock_guard guard(s.editor().lock);
    return !s.editor().placements_in_flight;
  }));
  s.t->ui.run_for(100ms);
  EXPECT_EQ(s.peer->seen().size(), 6u);
  EXPECT_EQ(errors(s.t->status.lines()), std::vector<std::string>{});
}

}  // namespace design_writes_test
}  // namespace kolvo::ui
