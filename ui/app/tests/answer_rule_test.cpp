// The answer rule against the whole route table, in the gap of an open: the
// server drops the design shown once it has loaded the next, before the
// window has the open's answer. The window's requests for the shown design
// that fail for that reason meanwhile say nothing: the reads on the other
// lanes, and the writes queued behind the open whose answers reach the Qt
// thread before the open's (a dialog's nested loop runs them first). With
// no open in flight, or once an open failed (the server kept the design),
// the same refusals are said, and so is any other refusal while the open is
// in flight.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/calls_design.h"
#include "service/deferred_join.h"
#include "tests/support/temp_folder.h"
#include "ui/app/answer_rule.h"
#include "ui/app/design_answer.h"
#include "ui/app/design_events.h"
#include "ui/app/design_gate.h"
#include "ui/app/edits/components.h"
#include "ui/app/edits/design_writes.h"
#include "ui/app/edits/pick_point.h"
#include "ui/app/edits/stock_edits.h"
#include "ui/app/panes/layout_pane.h"
#include "ui/app/shell/design_files.h"
#include "ui/app/shell/needed_packs.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace answer_rule_test {

using namespace std::chrono_literals;

// A design with one tray on the whole table, shown in a model whose own
// update events are stopped (they would fetch the design besides the reads).
struct Shown {
  test_server::Served served;
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t;
  std::string id;
  std::string item;

  Shown() {
    if (!served.server) return;
    const client::Client client = served.client();
    client::ClientResult<client::DesignView> added =
        client::add_item(client, test_server::new_design_id(client), "tray");
    EXPECT_TRUE(added) << added.error().text();
    if (!added) return;
    id = added->id;
    item = added->items.at(0).id.text();
    t = std::make_unique<testing::TestModel>(client, folder.path());
    apply_design_answer(*t->model, *added);
    t->stop_design_events();
  }
  ~Shown() {
    t.reset();
    service::join_deferred_threads();
  }
  AppModel& model() { return *t->model; }
  // What another open does to the shown design: the server makes a design
  // the open one and drops the one shown.
  bool drop_shown() {
    client::ClientResult<client::DesignView> made = client::new_design(served.client(), client::UnsavedChanges::Discarded);
    EXPECT_TRUE(made) << made.error().text();
    return made.has_value();
  }
  // Every task on `lanes` has run and posted its answer, and the answers
  // have been handled, twice over: a refusal's resync posts again.
  bool answered(std::initializer_list<LaneKind> lanes) {
    for (int round = 0; round < 2; ++round) {
      std::size_t done = 0;
      for (const LaneKind kind : lanes)
        t->context->lane(kind)([&done, ui = t->context->ui_executor()] { (*ui)([&done] { ++done; }); });
      if (!t->ui.run_until([&] { return done == lanes.size(); }, 20s)) return false;
    }
    return true;
  }
  bool reads_answered() { return answered({LaneKind::Client, LaneKind::Quick}); }
  bool all_answered() { return answered({LaneKind::Writes, LaneKind::Client, LaneKind::Quick}); }
  bool dirty() {
    std::lock_guard guard(t->model->state_lock);
    return t->model->state.dirty;
  }
  // The status lines from `from` on that say something (a sheet answered
  // clears the line), each cut to the length of the one expected at its
  // place.
  std::vector<std::string> lines_since(std::size_t from, const std::vector<std::string>& expected = {}) const {
    const std::vector<std::string> lines = t->status.lines();
    std::vector<std::string> said;
    for (std::size_t at = from; at < lines.size(); ++at) {
      if (lines[at].empty()) continue;
      const std::size_t place = said.size();
      said.push_back(place < expected.size() ? lines[at].substr(0, expected[place].size()) : lines[at]);
    }
    return said;
  }
};

// A request for the shown design the window sends, and the beginnings of
// what it says once the server no longer holds that design ({id}: the
// design's id). Writes go on the writes lane, behind an open sent before
// them.
struct Read {
  const char* what;
  bool write;
  std::function<void(Shown&)> send;
  std::vector<std::string> said;
};

std::vector<Read> reads() {
  return {
      {"the design read again", false, [](Shown& s) { s.model().gate->resync(); }, {"unknown design: {id}"}},
      {"the design's update stream", false,
       [](Shown& s) {
         AppModel& model = s.model();
         model.context->lane(LaneKind::Quick)(design_subscription_task(DesignSubscriptionStart{
             model.client, s.id, model.self_ref, model.context->ui_executor(), StopOnRelease(), model.stream_token}));
       },
       {"Update stream unavailable: cannot connect to ws://"}},
      {"the needed-packs check", false, [](Shown& s) { start_needed_packs_check(s.model(), s.id); },
       {"Error: unknown design: {id}"}},
      {"a decal pick", false,
       [](Shown& s) {
         {
           std::lock_guard guard(s.model().editor->lock);
           s.model().editor->decal_pick_armed = true;
         }
         pick_point(*s.model().editor, 10, 10);
       },
       {"Error: unknown design: {id}"}},
      {"a stock kept in the library", true, [](Shown& s) { keep_stock_in_library(s.model(), "stock-1", "Birch"); },
       {"Error: unknown design: {id}"}},
      {"a component saved", false,
       [](Shown& s) {
         s.t->dialogs->paths.push_back("Shelf");
         start_save_component(s.model());
       },
       {"Couldn't save component: unknown design: {id}"}},
      // A refused write reads the design again, which is refused in turn.
      {"an edit of an item", true, [](Shown& s) { set_item_fill_finish(*s.model().editor, s.item, "fill"); },
       {"Error: unknown design: {id}", "unknown design: {id}"}},
      {"a layout write", true, [](Shown& s) { start_layout_write(*s.model().layout, auto_fill_task); },
       {"Layout: unknown design: {id}"}},
      {"a save", true, [](Shown& s) { save_design_to(s.model(), s.folder.path() + "/left.kolvo"); },
       {"Error: unknown design: {id}"}},
  };
}

std::vector<std::string> with_id(std::vector<std::string> lines, const std::string& id) {
  for (std::string& text : lines) {
    const std::size_t at = text.find("{id}");
    if (at != std::string::npos) text.replace(at, 4, id);
  }
  return lines;
}

// The window's New is held on the writes lane, as an open whose file is
// still loading; meanwhile the server drops the shown design.
TEST(AnswerRule, ARefusalForTheDesignAnOpenInFlightDropsSaysNothing) {
  Shown s;
  ASSERT_TRUE(s.t);
  std::promise<void> release;
  std::shared_future<void> held = release.get_future().share();
  s.t->context->lane(LaneKind::Writes)([held] { held.wait_for(30s); });
  start_new_design(s.model());
  ASSERT_EQ(s.t->context->opens_in_flight(), 1u);

  // Before the server dropped it, another refusal of the shown design is
  // still said: only "the design is gone" is the open's doing.
  std::size_t from = s.t->status.lines().size();
  s.t->context->set_selected_stock_id("stock-9");
  {
    std::lock_guard guard(s.model().editor->lock);
    s.model().editor->decal_pick_armed = true;
  }
  pick_point(*s.model().editor, 10, 10);
  ASSERT_TRUE(s.reads_answered());
  EXPECT_EQ(s.lines_since(from), std::vector<std::string>{"Error: no stock stock-9"});
  s.t->context->set_selected_stock_id(std::nullopt);

  ASSERT_TRUE(s.drop_shown());
  for (const Read& read : reads()) {
    if (read.write) continue;  // queued behind the New on the writes lane
    from = s.t->status.lines().size();
    read.send(s);
    ASSERT_TRUE(s.reads_answered()) << read.what;
    EXPECT_EQ(s.lines_since(from), std::vector<std::string>{}) << read.what;
    EXPECT_EQ(s.t->context->current_design_id(), s.id) << read.what;
  }

  release.set_value();
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->context->opens_in_flight() == 0; }, 20s));
  const std::optional<std::string> made = s.t->context->current_design_id();
  ASSERT_TRUE(made);
  EXPECT_NE(*made, s.id);
  EXPECT_EQ(s.t->status.lines().back(), "New design");
  client::ClientResult<client::DesignView> served = client::get_design(s.served.client(), *made);
  EXPECT_TRUE(served) << served.error().text();
}

// An open whose answer is still to be handled on the Qt thread while the
// answers of requests sent after it are handled first, as a dialog's nested
// loop does: every refusal of the design the open dropped says nothing, the
// writes' included, and the save leaves the design unsaved.
TEST(AnswerRule, RefusalsHandledBeforeTheOpensAnswerSayNothing) {
  Shown s;
  ASSERT_TRUE(s.t);
  {
    std::lock_guard guard(s.model().state_lock);
    s.model().state.dirty = true;
  }
  s.t->context->open_sent();
  ASSERT_TRUE(s.drop_shown());
  for (const Read& read : reads()) {
    const std::size_t from = s.t->status.lines().size();
    read.send(s);
    ASSERT_TRUE(s.all_answered()) << read.what;
    EXPECT_EQ(s.lines_since(from), std::vector<std::string>{}) << read.what;
    EXPECT_EQ(s.t->context->current_design_id(), s.id) << read.what;
  }
  EXPECT_TRUE(s.dirty());
  s.t->context->open_answered();
}

// An update stream that did not start while an open was in flight is owed:
// the open's answer starts the stream of the design it shows, and an open
// that fails (the server kept the design shown) starts the shown design's
// stream again.
TEST(AnswerRule, AnOpenThatFailedStartsTheStreamHeldBackMeanwhile) {
  Shown s;
  ASSERT_TRUE(s.t);
  std::promise<void> release;
  std::shared_future<void> held = release.get_future().share();
  s.t->context->lane(LaneKind::Writes)([held] { held.wait_for(30s); });
  open_design_path(s.model(), s.folder.path() + "/missing.kolvo");
  ASSERT_EQ(s.t->context->opens_in_flight(), 1u);
  const std::size_t from = s.t->status.lines().size();
  design_subscription_started(s.model().self_ref, s.id,
                              client::client_failure(client::ClientError::transport("the handshake was declined")));
  EXPECT_EQ(s.lines_since(from), std::vector<std::string>{});

  release.set_value();
  ASSERT_TRUE(s.t->ui.run_until([&] {
    std::lock_guard guard(s.model().state_lock);
    return s.model().state.design_events != nullptr;
  }, 20s)) << "the shown design's stream started again";
  EXPECT_EQ(s.t->context->opens_in_flight(), 0u);
  EXPECT_EQ(s.t->context->current_design_id(), s.id);
  const std::vector<std::string> said = s.lines_since(from);
  ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
  EXPECT_TRUE(said[0].starts_with("Couldn't open missing.kolvo: ")) << said[0];
  s.t->stop_design_events(0ms);
}

// With no open of this window in flight (another client dropped the design,
// or this window's open failed and the server kept it), the design gone is
// the shown design's own failure, and it is said.
TEST(AnswerRule, ARefusalForTheShownDesignWithNoOpenInFlightIsSaid) {
  struct Before {
    const char* what;
    std::function<void(Shown&)> run;
  };
  const Before befores[] = {
      {"no open sent", [](Shown&) {}},
      {"an open that failed",
       [](Shown& s) {
         open_design_path(s.model(), s.folder.path() + "/missing.kolvo");
         ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->context->opens_in_flight() == 0; }, 20s));
         ASSERT_TRUE(s.t->status.lines().back().starts_with("Couldn't open missing.kolvo: "))
             << s.t->status.lines().back();
         // The server kept the design shown, and the window still shows it.
         client::ClientResult<client::DesignView> kept = client::get_design(s.served.client(), s.id);
         EXPECT_TRUE(kept) << kept.error().text();
         EXPECT_EQ(s.t->context->current_design_id(), s.id);
       }},
  };
  for (const Before& before : befores) {
    Shown s;
    ASSERT_TRUE(s.t);
    before.run(s);
    ASSERT_EQ(s.t->context->opens_in_flight(), 0u) << before.what;
    ASSERT_TRUE(s.drop_shown());
    for (const Read& read : reads()) {
      const std::size_t from = s.t->status.lines().size();
      read.send(s);
      ASSERT_TRUE(s.all_answered()) << before.what << ", " << read.what;
      const std::vector<std::string> said = with_id(read.said, s.id);
      EXPECT_EQ(s.lines_since(from, said), said) << before.what << ", " << read.what;
    }
  }
}

}  // namespace answer_rule_test
}  // namespace kolvo::ui
