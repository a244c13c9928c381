// The item edit queue against the whole route table with a real 120 ms
// scheduler: a burst sends one PATCH after the pause, items go one after
// another, a refusal does not stop the chain, a design switch drops what
// was typed for the old one, a flush lands before a save, and a preset
// written at once is not undone by the edit queued before it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/calls_design.h"
#include "service/deferred_join.h"
#include "service/scheduler.h"
#include "tests/support/temp_folder.h"
#include "ui/app/design_answer.h"
#include "ui/app/design_gate.h"
#include "ui/app/edits/design_writes.h"
#include "ui/app/edits/item_edits.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace item_edits_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::vector<std::string> errors(const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  for (const std::string& line : lines)
    if (line.starts_with("Error")) found.push_back(line);
  return found;
}

// A design with two trays on the whole route table, shown in a model whose
// editor has a scheduler of its own (none when `with_scheduler` is false).
struct Edited {
  test_server::Served served;
  test_support::TempFolder folder;
  std::shared_ptr<service::Scheduler> scheduler;
  std::unique_ptr<testing::TestModel> t;
  client::DesignView design;
  std::string a, b;

  explicit Edited(bool with_scheduler = true) {
    if (!served.server) return;
    if (with_scheduler) {
      Result<std::shared_ptr<service::Scheduler>> started = service::Scheduler::start();
      EXPECT_TRUE(started);
      if (!started) return;
      scheduler = *started;
    }
    const client::Client client = served.client();
    const std::string id = test_server::new_design_id(client);
    EXPECT_TRUE(client::add_item(client, id, "tray"));
    client::ClientResult<client::DesignView> added = client::add_item(client, id, "tray");
    EXPECT_TRUE(added) << added.error().text();
    if (!added) return;
    design = *added;
    a = design.items.at(0).id.text();
    b = design.items.at(1).id.text();
    testing::TestModelOptions options;
    options.scheduler = scheduler;
    t = std::make_unique<testing::TestModel>(client, folder.path(), std::move(options));
    apply_design_answer(*t->model, design);
    // The server's update events would fetch the design besides the edits;
    // the counts below are the edits' own.
    t->stop_design_events();
  }
  ~Edited() {
    t.reset();
    if (scheduler) scheduler->shutdown();
    service::join_deferred_threads();
  }
  EditorState& editor() { return *t->model->editor; }
  std::size_t applied() const { return t->port->applied().size(); }
  std::size_t rereads() const { return t->log->starting_with("fetch_design").size(); }
  bool idle() {
    std::lock_guard guard(editor().lock);
    return !editor().item_edit_in_flight && editor().pending_item_edits.empty() &&
           t->model->gate->pending_count() == 0;
  }
  bool in_flight() {
    std::lock_guard guard(editor().lock);
    return editor().item_edit_in_flight;
  }
  std::size_t pending() {
    std::lock_guard guard(editor().lock);
    return editor().pending_item_edits.size();
  }
  client::DesignView on_server() {
    client::ClientResult<client::DesignView> got = client::get_design(served.client(), design.id);
    EXPECT_TRUE(got) << got.error().text();
    return got ? *got : client::DesignView{};
  }
  static const client::DesignItemView& item(const client::DesignView& view, const std::string& id) {
    for (const client::DesignItemView& item : view.items)
      if (item.id.text() == id) return item;
    static const client::DesignItemView none;
    return none;
  }
};

TEST(ItemEditQueue, ABurstSendsOnePatchWithTheLastValueAfterThePause) {
  Edited s;
  ASSERT_TRUE(s.t);
  const std::size_t applied = s.applied();
  Clock::time_point last;
  for (int quantity : {2, 3, 4}) {
    // Read before the edit: the pause is timed from inside the call.
    last = Clock::now();
    edit_item_quantity(s.editor(), s.a, quantity);
    s.t->ui.run_for(50ms);
    // Nothing leaves while the user keeps typing.
    if (quantity != 4) {
      EXPECT_FALSE(s.in_flight());
    }
  }
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.in_flight(); }, 5s));
  EXPECT_GE(Clock::now() - last, 120ms);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.idle() && s.applied() == applied + 1; }, 10s));
  EXPECT_EQ(Edited::item(s.t->port->applied().back(), s.a).quantity, 4);
  // One PATCH: the server's revision moved once.
  EXPECT_EQ(s.on_server().revision, s.design.revision + 1);
  std::lock_guard guard(s.t->model->state_lock);
  EXPECT_TRUE(s.t->model->state.dirty);
}

TEST(ItemEditQueue, ItemsGoOneAfterAnotherAndARefusalDoesNotStopTheChain) {
  Edited s;
  ASSERT_TRUE(s.t);
  // A's quantity 0 is refused; B's edit waits for that answer.
  edit_item_quantity(s.editor(), s.a, 0);
  edit_item_quantity(s.editor(), s.b, 5);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.in_flight(); }, 5s));
  EXPECT_EQ(s.pending(), 1u);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.idle() && s.rereads() == 1; }, 10s));
  s.t->ui.run_for(100ms);
  const std::vector<std::string> shown = errors(s.t->status.lines());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].starts_with("Error: ")) << shown[0];
  EXPECT_EQ(s.rereads(), 1u);
  const client::DesignView server = s.on_server();
  EXPECT_EQ(Edited::item(server, s.a).quantity, s.design.items.at(0).quantity);
  EXPECT_EQ(Edited::item(server, s.b).quantity, 5);
  EXPECT_EQ(Edited::item(s.t->port->applied().back(), s.b).quantity, 5);
}

TEST(ItemEditQueue, ADesignSwitchDropsTheAnswerAndTheQueuedEdits) {
  Edited s;
  ASSERT_TRUE(s.t);
  const std::size_t applied = s.applied();
  // Hold the writes lane so A stays on its way while the design changes.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  s.t->context->lane(LaneKind::Writes)([released] { released.wait_for(20s); });
  edit_item_quantity(s.editor(), s.a, 7);
  edit_item_quantity(s.editor(), s.b, 8);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.in_flight(); }, 5s));

  // Another design shown (the server keeps the first one open).
  client::DesignView other = s.design;
  other.id = "elsewhere";
  s.t->context->replace_current_design_id(other.id);
  refresh_editor_for_design(s.editor(), s.t->model->hooks, other);
  EXPECT_EQ(s.pending(), 0u);
  release.set_value();
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.idle(); }, 10s));
  s.t->ui.run_for(200ms);
  EXPECT_EQ(s.applied(), applied);
  EXPECT_EQ(errors(s.t->status.lines()), std::vector<std::string>{});
  const client::DesignView server = s.on_server();
  EXPECT_EQ(Edited::item(server, s.a).quantity, 7);
  EXPECT_EQ(Edited::item(server, s.b).quantity, s.design.items.at(1).quantity);

  // With no design at all an edit is dropped unmarked.
  s.t->context->replace_current_design_id(std::nullopt);
  {
    std::lock_guard guard(s.t->model->state_lock);
    s.t->model->state.dirty = false;
  }
  edit_item_quantity(s.editor(), s.a, 9);
  edit_item_param(s.editor(), s.a, "W", 10);
  EXPECT_EQ(s.pending(), 0u);
  std::lock_guard guard(s.t->model->state_lock);
  EXPECT_FALSE(s.t->model->state.dirty);
}

TEST(ItemEditQueue, AFlushLandsBeforeASavePostedAfterIt) {
  Edited s;
  ASSERT_TRUE(s.t);
  edit_item_quantity(s.editor(), s.a, 6);
  edit_item_quantity(s.editor(), s.b, 11);
  // The save follows at once, well inside the pause.
  flush_item_edits(s.editor());
  const std::string file = s.folder.path() + "/flushed.kolvo";
  std::promise<bool> saved;
  s.t->context->lane(LaneKind::Writes)([&, client = s.served.client(), id = s.design.id] {
    saved.set_value(static_cast<bool>(client::save_design(client, id, file)));
  });
  ASSERT_TRUE(saved.get_future().get());
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.idle(); }, 10s));
  // The checks scheduled by the edits find nothing left to send.
  const std::int32_t revision = s.on_server().revision;
  s.t->ui.run_for(250ms);
  EXPECT_EQ(s.on_server().revision, revision);
  client::ClientResult<client::DesignView> loaded = client::load_design(s.served.client(), file);
  ASSERT_TRUE(loaded) << loaded.error().text();
  ASSERT_EQ(loaded->items.size(), 2u);
  EXPECT_EQ(loaded->items.at(0).quantity, 6);
  EXPECT_EQ(loaded->items.at(1).quantity, 11);
}

TEST(ItemEditQueue, APresetAfterAnEditWins) {
  Edited s;
  ASSERT_TRUE(s.t);
  // A text the tray's size presets leave to the user; the preset write
  // stands for any write of the member made at once.
  const std::string key = "MAKER_NAME";
  ASSERT_TRUE(s.design.items.at(0).params.contains(key)) << s.design.items.at(0).params.dump();
  edit_item_param(s.editor(), s.a, key, "typed");
  edit_item_quantity(s.editor(), s.a, 3);
  ASSERT_TRUE(start_item_preset(s.editor(), s.a, nlohmann::ordered_json{{key, "chosen"}}));
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.idle(); }, 10s));
  s.t->ui.run_for(250ms);
  const client::DesignView server = s.on_server();
  const client::DesignItemView& after = Edited::item(server, s.a);
  EXPECT_EQ(after.params[key], "chosen");
  // What the preset did not cover still went out.
  EXPECT_EQ(after.quantity, 3);
}

TEST(ItemEditQueue, WithoutASchedulerTheFirstEditGoesAtOnce) {
  Edited s(false);
  ASSERT_TRUE(s.t);
  // Each check is posted at once instead of 120 ms later.
  edit_item_quantity(s.editor(), s.a, 2);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.in_flight(); }, 5s));
  EXPECT_EQ(s.pending(), 0u);
  edit_item_quantity(s.editor(), s.a, 3);
  // The second waits behind the first one's answer.
  EXPECT_EQ(s.pending(), 1u);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.idle(); }, 10s));
  EXPECT_EQ(Edited::item(s.on_server(), s.a).quantity, 3);
  EXPECT_EQ(s.on_server().revision, s.design.revision + 2);
}

}  // namespace item_edits_test
}  // namespace kolvo::ui
