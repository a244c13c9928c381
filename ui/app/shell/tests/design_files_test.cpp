// Design files, the server's current design and the close, against the
// whole route table (designs made, saved to disk, opened, followed when
// another client opens one) and against a recording peer where the test
// counts requests byte for byte (what a cancelled question sends, the order
// of a flushed edit and its save, failures the whole table cannot give).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "client/calls_design.h"
#include "service/deferred_join.h"
#include "service/router/router.h"
#include "tests/support/captured_log.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"
#include "ui/app/design_answer.h"
#include "ui/app/edits/item_edits.h"
#include "ui/app/shell/current_design.h"
#include "ui/app/shell/design_files.h"
#include "ui/app/shell/recent_files.h"
#include "ui/app/shell/shut_down.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace design_files_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<std::string> current_id(AppModel& model) { return model.context->current_design_id(); }

struct ModelState {
  std::optional<fs::path> file;
  std::vector<fs::path> recent;
  std::uint32_t opens = 0;
  bool dirty = false;
};
ModelState state_of(AppModel& model) {
  std::lock_guard guard(model.state_lock);
  return ModelState{model.state.file, model.state.recent, model.context->opens_in_flight(), model.state.dirty};
}

void set_dirty(AppModel& model) {
  std::lock_guard guard(model.state_lock);
  model.state.dirty = true;
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The whole table and a model over it, with the panes' fetches recorded only.
struct Whole {
  test_server::Served served;
  test_support::TempFolder folder;
  std::shared_ptr<testing::CallLog> hooks_log = std::make_shared<testing::CallLog>();
  std::unique_ptr<testing::TestModel> t;
  Whole() {
    if (!served.server) return;
    testing::TestModelOptions options;
    options.hooks = testing::recording_pane_hooks(hooks_log);
    t = std::make_unique<testing::TestModel>(served.client(), fs::path(folder.path()) / "user", std::move(options));
  }
  ~Whole() {
    t.reset();
    service::join_deferred_threads();
  }
  AppModel& model() { return *t->model; }
  bool status_is(const std::string& text) {
    return t->ui.run_until([&] { return has_line(t->status.lines(), text); }, 20s);
  }
  // The start's fetch, applied, with the global stream kept.
  bool take_over_current_design(std::optional<fs::path> file = std::nullopt) {
    post_current_design_fetch(model(), std::move(file));
    return t->ui.run_until([&] {
      std::lock_guard guard(model().state_lock);
      return model().state.current_design_events != nullptr;
    }, 20s);
  }
};

TEST(CurrentDesign, AServerWithoutADesignGetsOneAndADesignOpenedElsewhereIsFollowed) {
  Whole w;
  ASSERT_TRUE(w.t);
  ASSERT_TRUE(w.take_over_current_design());
  const std::optional<std::string> first = current_id(w.model());
  ASSERT_TRUE(first);
  EXPECT_FALSE(state_of(w.model()).dirty);
  {
    const std::vector<std::string> said = w.t->status.lines();
    EXPECT_TRUE(said.empty() || said.back().empty()) << "the start has nothing to say";
  }

  // The connect's own announcement names the shown design: nothing happens.
  w.t->ui.run_for(300ms);
  EXPECT_FALSE(has_line(w.t->status.lines(), "Switching to the design opened elsewhere \u2026"));

  // A null id, an own open in flight: nothing, not even the status text.
  switch_to_current_design(w.model().self_ref, std::nullopt);
  w.t->context->open_sent();
  switch_to_current_design(w.model().self_ref, std::string("elsewhere"));
  w.t->context->open_answered();
  EXPECT_FALSE(has_line(w.t->status.lines(), "Switching to the design opened elsewhere \u2026"));

  // An announcement that comes after the design it names was closed again
  // (behind two opens of this window): no switch, and no "unknown design".
  switch_to_current_design(w.model().self_ref, std::string("closed-meanwhile"));
  ASSERT_TRUE(w.t->ui.run_until(
      [&] { return w.t->status.lines().back() != "Switching to the design opened elsewhere \u2026"; }, 20s));
  EXPECT_EQ(w.t->status.lines().back(), "");
  EXPECT_EQ(current_id(w.model()), first);

  // Another client saves it and loads the file: the window follows, clean.
  const client::Client other = w.served.client();
  const std::string file = w.folder.path() + "/elsewhere.kolvo";
  ASSERT_TRUE(client::save_design(other, *first, file));
  client::ClientResult<client::DesignView> loaded = client::load_design(other, file);
  ASSERT_TRUE(loaded) << loaded.error().text();
  ASSERT_TRUE(w.t->ui.run_until([&] { return current_id(w.model()) == loaded->id; }, 20s));
  EXPECT_TRUE(has_line(w.t->status.lines(), "Switching to the design opened elsewhere \u2026"));
  EXPECT_EQ(state_of(w.model()).file, fs::path(file));
  EXPECT_FALSE(state_of(w.model()).dirty);
}

// A design fetched to follow another client's open, answered after an open
// of this window began: that open loaded a design, so the server dropped the
// fetched one. The later open wins; the window never shows a design the
// server no longer holds.
TEST(CurrentDesign, AFollowedDesignAnsweredAfterAnOwnOpenBeganIsDropped) {
  Whole w;
  ASSERT_TRUE(w.t);
  ASSERT_TRUE(w.take_over_current_design());
  const std::optional<std::string> first = current_id(w.model());
  ASSERT_TRUE(first);
  client::ClientResult<client::DesignView> followed = client::get_design(w.served.client(), *first);
  ASSERT_TRUE(followed) << followed.error().text();
  const std::uint64_t before = opens_begun(w.model());

  start_new_design(w.model());
  ASSERT_TRUE(w.status_is("New design"));
  const std::optional<std::string> made = current_id(w.model());
  ASSERT_TRUE(made);
  ASSERT_NE(made, first);
  const std::size_t lines = w.t->status.lines().size();

  // The fetch asked for before the New, first answered after it.
  apply_switched_design(w.model().self_ref, before, std::move(followed));
  EXPECT_EQ(current_id(w.model()), made);
  EXPECT_EQ(w.t->status.lines().size(), lines) << w.t->status.lines().back();
  client::ClientResult<client::DesignView> held = client::get_design_at(w.served.client(), "/designs/current");
  ASSERT_TRUE(held) << held.error().text();
  EXPECT_EQ(held->id, made);
}

TEST(DesignFiles, NewSaveOpenThroughTheServer) {
  if (!test_support::have_tool("sqlite3")) GTEST_SKIP() << "sqlite3 is not installed";
  Whole w;
  ASSERT_TRUE(w.t);
  ASSERT_TRUE(w.take_over_current_design());
  const std::string first = current_id(w.model()).value_or("");

  // New: a design made, the previous one closed on the server.
  start_new_design(w.model());
  ASSERT_TRUE(w.status_is("New design"));
  EXPECT_TRUE(has_line(w.t->status.lines(), "New design \u2026"));
  ASSERT_TRUE(current_id(w.model()));
  EXPECT_NE(*current_id(w.model()), first);
  client::ClientResult<client::DesignView> gone = client::get_design(w.served.client(), first);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().status, 404);

  // Save with no file: the dialog, "cutlist" saved as cutlist.kolvo.
  w.t->dialogs->paths.push_back(w.folder.path() + "/cutlist");
  set_dirty(w.model());
  save_design(w.model());
  ASSERT_TRUE(w.status_is("Saved cutlist.kolvo"));
  EXPECT_EQ(w.t->log->starting_with("choose_design_save_path").back(),
            "choose_design_save_path (none) cutlist.kolvo");
  const fs::path cutlist = w.folder.path() + "/cutlist.kolvo";
  const test_support::CommandRun checked =
      test_support::run_command("sqlite3 " + test_support::shell_quoted(cutlist.string()) + " 'PRAGMA integrity_check'");
  EXPECT_EQ(checked.status, 0) << checked.output;
  EXPECT_EQ(checked.output, "ok\n");
  ModelState saved = state_of(w.model());
  EXPECT_EQ(saved.file, cutlist);
  EXPECT_FALSE(saved.dirty);
  EXPECT_EQ(saved.recent, std::vector<fs::path>{cutlist});

  // Save As starts in the file's folder; a name with a dot is kept.
  w.t->dialogs->paths.push_back(w.folder.path() + "/notes.txt");
  save_design_as(w.model());
  ASSERT_TRUE(w.status_is("Saved notes.txt"));
  EXPECT_EQ(w.t->log->starting_with("choose_design_save_path").back(),
            "choose_design_save_path " + w.folder.path() + " cutlist.kolvo");
  EXPECT_TRUE(fs::exists(w.folder.path() + "/notes.txt"));
  EXPECT_FALSE(fs::exists(w.folder.path() + "/notes.txt.kolvo"));

  // A listed plan.kolvo that the server cannot load: the message, and off the list.
  const fs::path plan = w.folder.path() + "/plan.kolvo";
  std::ofstream(plan) << "not a design";
  remember_recent_file(w.model(), plan);
  w.t->dialogs->paths.push_back(plan.string());
  open_design(w.model());
  ASSERT_TRUE(w.t->ui.run_until([&] { return w.t->status.lines().back().starts_with("Couldn't open plan.kolvo: "); }, 20s))
      << w.t->status.lines().back();
  // One sentence, the file named once and no YAML reader's words.
  EXPECT_EQ(w.t->status.lines().back(), "Couldn't open plan.kolvo: it is not a Kolvo design: it is not a design file");
  EXPECT_EQ(w.t->log->starting_with("choose_design_to_open").back(), "choose_design_to_open " + w.folder.path());
  EXPECT_EQ(state_of(w.model()).recent, (std::vector<fs::path>{w.folder.path() + "/notes.txt", cutlist}));

  // Two opens: 2, then 1, then 0 as their answers arrive.
  open_design_path(w.model(), cutlist);
  open_design_path(w.model(), cutlist);
  EXPECT_EQ(state_of(w.model()).opens, 2u);
  ASSERT_TRUE(w.t->ui.run_until([&] { return state_of(w.model()).opens < 2; }, 20s));
  EXPECT_EQ(state_of(w.model()).opens, 1u);
  ASSERT_TRUE(w.t->ui.run_until([&] { return state_of(w.model()).opens == 0; }, 20s));
  ASSERT_TRUE(w.status_is("Opened cutlist.kolvo"));
  EXPECT_TRUE(has_line(w.t->status.lines(), "Opening cutlist.kolvo \u2026"));
  EXPECT_EQ(state_of(w.model()).file, cutlist);
  EXPECT_EQ(state_of(w.model()).recent.front(), cutlist);
}

// A peer that records every request and answers each route from a table
// (a real design's body unless a test says otherwise).
struct Peer {
  struct Shared {
    std::mutex lock;
    std::vector<std::string> seen;  // "METHOD path body"
    std::map<std::string, std::pair<std::uint16_t, std::string>> answers;  // by "METHOD pattern"
    std::optional<std::string> held;  // a route whose requests wait for the release
    std::condition_variable released;
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  std::unique_ptr<server::testing::TestServer> server;

  explicit Peer(const std::string& design_body) {
    service::Router router;
    for (const char* route : {"GET /designs/current", "POST /designs", "POST /designs/load", "GET /designs/{id}",
                              "DELETE /designs/{id}", "POST /designs/{id}/save", "PATCH /designs/{id}/items/{item}",
                              "GET /events", "GET /designs/{id}/events"}) {
      const std::string key = route;
      const std::string method = key.substr(0, key.find(' '));
      router.route(method, key.substr(key.find(' ') + 1),
                   [shared = shared, key, design_body](service::Request& r) {
                     std::pair<std::uint16_t, std::string> answer{200, design_body};
                     {
                       std::lock_guard guard(shared->lock);
                       shared->seen.push_back(r.method + " " + r.path + (r.body.empty() ? "" : " " + r.body));
                       if (auto found = shared->answers.find(key); found != shared->answers.end())
                         answer = found->second;
                     }
                     {
                       std::unique_lock guard(shared->lock);
                       shared->released.wait_for(guard, 20s, [&] { return shared->held != key; });
                     }
                     if (answer.first == 204) return service::Response::empty(204);
                     return service::Response::with_body(answer.first, "application/json", answer.second);
                   });
    }
    server = std::make_unique<server::testing::TestServer>(std::move(router));
  }
  void answer(const std::string& route, std::uint16_t status, std::string body) {
    std::lock_guard guard(shared->lock);
    shared->answers[route] = {status, std::move(body)};
  }
  // Requests of `route` are recorded, then answered only after `release`.
  void hold(const std::string& route) {
    std::lock_guard guard(shared->lock);
    shared->held = route;
  }
  void release() {
    {
      std::lock_guard guard(shared->lock);
      shared->held.reset();
    }
    shared->released.notify_all();
  }
  std::vector<std::string> seen() {
    std::lock_guard guard(shared->lock);
    return shared->seen;
  }
  // The requests other than the event streams' upgrades.
  std::vector<std::string> calls() {
    std::vector<std::string> kept;
    for (const std::string& line : seen())
      if (!line.ends_with("/events")) kept.push_back(line);
    return kept;
  }
};

// A real design's body, from the whole table.
std::string real_design_body(std::string* id) {
  test_server::Served served;
  if (!served.server) return {};
  *id = test_server::new_design_id(served.client());
  client::ClientResult<client::Answer> answer = served.client().request("GET", "/designs/" + *id);
  EXPECT_TRUE(answer) << answer.error().text();
  return answer ? answer->body : std::string();
}

struct Recorded {
  std::string id;
  Peer peer{real_design_body(&id)};
  test_support::TempFolder folder;
  std::shared_ptr<testing::CallLog> hooks_log = std::make_shared<testing::CallLog>();
  std::unique_ptr<testing::TestModel> t;
  explicit Recorded(std::shared_ptr<service::Scheduler> scheduler = nullptr) {
    testing::TestModelOptions options;
    options.hooks = testing::recording_pane_hooks(hooks_log);
    options.scheduler = std::move(scheduler);
    t = std::make_unique<testing::TestModel>(client::Client::create(peer.server->url("/")),
                                             fs::path(folder.path()) / "user", std::move(options));
  }
  ~Recorded() {
    t.reset();
    service::join_deferred_threads();
  }
  AppModel& model() { return *t->model; }
  // The peer's design shown, as the start would leave it.
  void show_design() {
    post_current_design_fetch(model(), std::nullopt);
    ASSERT_TRUE(t->ui.run_until([&] { return current_id(model()).has_value(); }, 20s));
    t->ui.run_for(200ms);
  }
  bool status_starts(const std::string& prefix) {
    return t->ui.run_until([&] {
      for (const std::string& line : t->status.lines())
        if (line.starts_with(prefix)) return true;
      return false;
    }, 20s);
  }
  bool quit_asked() { return !t->log->starting_with("request_quit").empty(); }
};

// A change made while the save is on its way is not in the file: the save
// says so and the design stays unsaved, so closing still asks.
TEST(DesignFiles, AChangeMadeWhileASaveIsOnItsWayLeavesTheDesignUnsaved) {
  Whole w;
  ASSERT_TRUE(w.t);
  ASSERT_TRUE(w.take_over_current_design());
  w.t->dialogs->paths.push_back(w.folder.path() + "/plan.kolvo");
  set_dirty(w.model());
  save_design(w.model());
  mark_design_changed(w.model());
  ASSERT_TRUE(w.status_is("Saved plan.kolvo; changes made since are not saved yet"));
  std::lock_guard guard(w.model().state_lock);
  EXPECT_TRUE(w.model().state.dirty);
}

constexpr const char* kRefusal = R"({"code":"invalid_path","message":"the folder does not exist"})";

// Another program saves the design's file while the window has it open: the
// window's save replaces nothing unasked. It asks, and Save As keeps both;
// Cancel leaves the design unsaved and the file as the other left it.
TEST(DesignFiles, ASaveOverAFileChangedOnDiskAsksAndReplacesNothing) {
  if (!test_support::have_tool("sqlite3")) GTEST_SKIP() << "sqlite3 is not installed";
  Whole w;
  ASSERT_TRUE(w.t);
  ASSERT_TRUE(w.take_over_current_design());
  const fs::path plan = w.folder.path() + "/plan.kolvo";
  w.t->dialogs->paths.push_back(plan.string());
  set_dirty(w.model());
  save_design(w.model());
  ASSERT_TRUE(w.status_is("Saved plan.kolvo"));
  const test_support::CommandRun other = test_support::run_command(
      "sqlite3 " + test_support::shell_quoted(plan.string()) + " 'CREATE TABLE theirs (x); INSERT INTO theirs VALUES (1)'");
  ASSERT_EQ(other.status, 0) << other.output;
  const std::string theirs = test_support::file_text(plan);

  // Cancel: nothing written, the design still at its file.
  set_dirty(w.model());
  w.t->dialogs->buttons.push_back(1);
  save_design(w.model());
  ASSERT_TRUE(w.status_is("Not saved: plan.kolvo changed on disk"));
  ASSERT_TRUE(w.t->ui.run_until([&] { return !w.t->log->starting_with("ask_buttons").empty(); }, 20s));
  EXPECT_TRUE(w.t->log->starting_with("ask_buttons").back().starts_with(
      "ask_buttons File changed on disk: plan.kolvo was changed by another program or window"))
      << w.t->log->starting_with("ask_buttons").back();
  EXPECT_EQ(test_support::file_text(plan), theirs);
  EXPECT_EQ(state_of(w.model()).file, plan);

  // Save As: the design goes under the chosen name, the file stays theirs.
  w.t->dialogs->buttons.push_back(0);
  w.t->dialogs->paths.push_back(w.folder.path() + "/mine");
  save_design(w.model());
  ASSERT_TRUE(w.status_is("Saved mine.kolvo"));
  EXPECT_EQ(test_support::file_text(plan), theirs);
  EXPECT_EQ(state_of(w.model()).file, fs::path(w.folder.path() + "/mine.kolvo"));
  EXPECT_FALSE(state_of(w.model()).dirty);
}

TEST(CurrentDesign, StartUpAnswers) {
  {
    // No design: one is made with an empty object; the window is clean.
    Recorded r;
    r.peer.answer("GET /designs/current", 404, R"({"code":"not_found","message":"no design"})");
    r.show_design();
    EXPECT_EQ(r.peer.calls(), (std::vector<std::string>{"GET /designs/current", "POST /designs {}"}));
    EXPECT_FALSE(state_of(r.model()).dirty);
  }
  {
    // Another failure: its text, no stream, the handed file not opened.
    Recorded r;
    r.peer.answer("GET /designs/current", 500, R"({"code":"internal","message":"the disk is gone"})");
    post_current_design_fetch(r.model(), fs::path(r.folder.path()) / "handed.kolvo");
    ASSERT_TRUE(r.status_starts("Error: "));
    r.t->ui.run_for(300ms);
    EXPECT_TRUE(has_line(r.t->status.lines(), "Error: the disk is gone"));
    EXPECT_EQ(r.peer.seen(), std::vector<std::string>{"GET /designs/current"});
    EXPECT_FALSE(current_id(r.model()));
  }
  {
    // A handed file opens after the current design is shown.
    Recorded r;
    const fs::path handed = fs::path(r.folder.path()) / "handed.kolvo";
    post_current_design_fetch(r.model(), handed);
    ASSERT_TRUE(r.status_starts("Opened handed.kolvo"));
    const std::vector<std::string> calls = r.peer.calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "GET /designs/current");
    EXPECT_EQ(calls[1], "POST /designs/load {\"design_path\":\"" + handed.string() + "\",\"discard_unsaved\":true}");
    EXPECT_EQ(state_of(r.model()).file, handed);
  }
}

// An open begun while the start's fetch is still out (a slow server, a
// recent file picked at once): the start's New reaches the server first, and
// its answer the window first, so the server and the window both end on the
// opened file rather than on the start's empty design.
TEST(CurrentDesign, AnOpenBegunDuringTheStartsFetchComesAfterIt) {
  Recorded r;
  r.peer.answer("GET /designs/current", 404, R"({"code":"not_found","message":"no design"})");
  r.peer.hold("GET /designs/current");
  const fs::path file = fs::path(r.folder.path()) / "picked.kolvo";
  post_current_design_fetch(r.model(), std::nullopt);
  open_design_path(r.model(), file);
  r.t->ui.run_for(300ms);
  r.peer.release();
  ASSERT_TRUE(r.status_starts("Opened picked.kolvo"));
  r.t->ui.run_for(300ms);
  const std::vector<std::string> calls = r.peer.calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "GET /designs/current");
  EXPECT_EQ(calls[1], "POST /designs {}");
  EXPECT_EQ(calls[2], "POST /designs/load {\"design_path\":\"" + file.string() + "\",\"discard_unsaved\":true}");
  EXPECT_EQ(state_of(r.model()).file, file) << "the start's answer came last";
}

// A save answered once the window shows another design (an open sent first
// answered before it): neither its file, its clean mark nor its refusal is
// the shown design's.
TEST(DesignFiles, ASaveAnsweredAfterTheWindowLeftItsDesignIsDropped) {
  Whole w;
  ASSERT_TRUE(w.t);
  // Without the current-design stream, which would follow the server back.
  client::ClientResult<client::DesignView> made = client::new_design(w.served.client());
  ASSERT_TRUE(made) << made.error().text();
  apply_opened_design(w.model(), *made);
  const std::optional<std::string> shown = current_id(w.model());
  ASSERT_EQ(shown, made->id);
  struct Case {
    const char* what;
    std::string saved_design;
  };
  const Case cases[] = {{"a save that is kept", *shown}, {"a save of a dropped design", "closed-meanwhile"}};
  for (const Case& c : cases) {
    w.t->context->replace_current_design_id(c.saved_design);
    set_dirty(w.model());
    const std::size_t lines = w.t->status.lines().size();
    save_design_to(w.model(), w.folder.path() + "/left.kolvo");
    w.t->context->replace_current_design_id("another-design");
    bool done = false;
    w.t->context->lane(LaneKind::Writes)([&done, ui = w.t->context->ui_executor()] { (*ui)([&done] { done = true; }); });
    ASSERT_TRUE(w.t->ui.run_until([&] { return done; }, 20s)) << c.what;
    EXPECT_EQ(w.t->status.lines().size(), lines) << c.what << ": " << ::testing::PrintToString(w.t->status.lines());
    EXPECT_TRUE(state_of(w.model()).dirty) << c.what;
    EXPECT_NE(state_of(w.model()).file, fs::path(w.folder.path() + "/left.kolvo")) << c.what;
  }
}

TEST(DesignFiles, NewWithNoDesignOpenClosesNothing) {
  Recorded r;
  start_new_design(r.model());
  ASSERT_TRUE(r.status_starts("New design"));
  r.t->ui.run_until([&] { return has_line(r.t->status.lines(), "New design"); }, 20s);
  // Sent after the window's own question: it says to drop what is unsaved.
  EXPECT_EQ(r.peer.calls(), std::vector<std::string>{R"(POST /designs {"discard_unsaved":true})"});
  start_new_design(r.model());
  ASSERT_TRUE(r.t->ui.run_until([&] { return r.peer.calls().size() >= 3; }, 20s));
  EXPECT_EQ(r.peer.calls()[2], "DELETE /designs/" + r.id);
}

TEST(DesignFiles, UnsavedChangesAreAskedAboutBeforeAnOpen) {
  Recorded r;
  r.show_design();
  const std::size_t before = r.peer.calls().size();
  set_dirty(r.model());

  // Cancel: nothing asked further, nothing sent.
  r.t->dialogs->save_choices.push_back(SaveChoice::Cancel);
  open_design(r.model());
  open_design_path(r.model(), fs::path(r.folder.path()) / "recent.kolvo");  // Open Recent, a hand-off: the same
  r.t->ui.run_for(200ms);
  EXPECT_EQ(r.t->log->starting_with("ask_save_changes").size(), 2u);
  EXPECT_TRUE(r.t->log->starting_with("choose_design_to_open").empty());
  EXPECT_EQ(r.peer.calls().size(), before);
  EXPECT_TRUE(state_of(r.model()).dirty);

  // Save (with a file): saved, and only then the open dialog and the load.
  const fs::path file = fs::path(r.folder.path()) / "kept.kolvo";
  {
    std::lock_guard guard(r.model().state_lock);
    r.model().state.file = file;
  }
  r.t->dialogs->save_choices.push_back(SaveChoice::Save);
  r.t->dialogs->paths.push_back(r.folder.path() + "/next.kolvo");
  open_design(r.model());
  EXPECT_TRUE(r.t->log->starting_with("choose_design_to_open").empty()) << "the save has not answered yet";
  ASSERT_TRUE(r.status_starts("Opened next.kolvo"));
  std::vector<std::string> calls = r.peer.calls();
  calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before));
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "POST /designs/" + r.id + "/save {\"design_path\":\"" + file.string() + "\"}");
  EXPECT_EQ(calls[1], "POST /designs/load {\"design_path\":\"" + r.folder.path() + "/next.kolvo\",\"discard_unsaved\":true}");

  // Discard goes straight on.
  set_dirty(r.model());
  r.t->dialogs->save_choices.push_back(SaveChoice::Discard);
  start_new_design(r.model());
  ASSERT_TRUE(r.t->ui.run_until([&] { return has_line(r.t->status.lines(), "New design"); }, 20s));
}

TEST(DesignFiles, SavesFlushQueuedEditsRefuseOddPathsAndKeepStateOnFailure) {
  Result<std::shared_ptr<service::Scheduler>> timer = service::Scheduler::start();
  ASSERT_TRUE(timer);
  Recorded r(*timer);
  r.show_design();
  const fs::path file = fs::path(r.folder.path()) / "plan.kolvo";
  {
    std::lock_guard guard(r.model().state_lock);
    r.model().state.file = file;
  }
  const std::size_t before = r.peer.calls().size();

  // An edit still inside its typing pause goes ahead of the save.
  edit_item_param(*r.model().editor, "item-1", "W", 300);
  save_design(r.model());
  ASSERT_TRUE(r.status_starts("Saved plan.kolvo"));
  std::vector<std::string> calls = r.peer.calls();
  calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before));
  ASSERT_GE(calls.size(), 2u) << ::testing::PrintToString(calls);
  EXPECT_TRUE(calls[0].starts_with("PATCH /designs/" + r.id + "/items/item-1 ")) << calls[0];
  EXPECT_EQ(calls[1], "POST /designs/" + r.id + "/save {\"design_path\":\"" + file.string() + "\"}");

  // A path that is not UTF-8 is refused before anything is sent.
  const std::size_t sent = r.peer.calls().size();
  save_design_to(r.model(), fs::path(r.folder.path() + "/odd\xff.kolvo"));
  open_design_path(r.model(), fs::path(r.folder.path() + "/odd\xff.kolvo"));
  r.t->ui.run_for(300ms);
  EXPECT_EQ(r.peer.calls().size(), sent);
  EXPECT_EQ(r.t->status.lines().back(), "Error: odd\uFFFD.kolvo is not a valid UTF-8 path");
  EXPECT_EQ(state_of(r.model()).opens, 0u);

  // A refused save keeps the mark, the file and the list.
  r.peer.answer("POST /designs/{id}/save", 422, kRefusal);
  set_dirty(r.model());
  const ModelState kept = state_of(r.model());
  r.t->dialogs->paths.push_back(r.folder.path() + "/elsewhere");
  save_design_as(r.model());
  ASSERT_TRUE(r.status_starts("Error: the folder does not exist"));
  const ModelState after = state_of(r.model());
  EXPECT_TRUE(after.dirty);
  EXPECT_EQ(after.file, kept.file);
  EXPECT_EQ(after.recent, kept.recent);
  (*timer)->shutdown();
}

TEST(Close, AsksOnlyWhenDirtyAndQuitsOnlyAfterASuccessfulSave) {
  {
    Recorded r;
    r.show_design();
    request_close(r.model());
    EXPECT_TRUE(r.t->log->starting_with("ask_save_changes").empty());
    EXPECT_TRUE(r.quit_asked());
  }
  {
    // Save with a file: saved, then the quit.
    Recorded r;
    r.show_design();
    const fs::path file = fs::path(r.folder.path()) / "plan.kolvo";
    {
      std::lock_guard guard(r.model().state_lock);
      r.model().state.file = file;
    }
    set_dirty(r.model());
    r.t->dialogs->save_choices.push_back(SaveChoice::Save);
    request_close(r.model());
    EXPECT_FALSE(r.quit_asked());
    ASSERT_TRUE(r.t->ui.run_until([&] { return r.quit_asked(); }, 20s));
    EXPECT_TRUE(has_line(r.t->status.lines(), "Saved plan.kolvo"));
    EXPECT_FALSE(state_of(r.model()).dirty);
  }
  {
    // Save with no file and a cancelled dialog, then a refused save: open, still marked.
    Recorded r;
    r.show_design();
    set_dirty(r.model());
    r.t->dialogs->save_choices.push_back(SaveChoice::Save);
    request_close(r.model());
    EXPECT_EQ(r.t->log->starting_with("choose_design_save_path").size(), 1u);
    r.peer.answer("POST /designs/{id}/save", 500, R"({"code":"internal","message":"the disk is full"})");
    r.t->dialogs->save_choices.push_back(SaveChoice::Save);
    r.t->dialogs->paths.push_back(r.folder.path() + "/plan");
    request_close(r.model());
    ASSERT_TRUE(r.status_starts("Error: the disk is full"));
    r.t->ui.run_for(200ms);
    EXPECT_FALSE(r.quit_asked());
    EXPECT_TRUE(state_of(r.model()).dirty);
    // Cancel in the question.
    r.t->dialogs->save_choices.push_back(SaveChoice::Cancel);
    request_close(r.model());
    EXPECT_FALSE(r.quit_asked());
  }
}

// A subscription whose stop throws.
struct ThrowingSubscription final : EventSubscription {
  void stop() override { throw std::runtime_error("the socket is stuck"); }
  bool is_stopped() const override { return false; }
};

TEST(Close, AThrowingStepIsLoggedAndTheLanesStillClose) {
  Recorded r;
  {
    std::lock_guard guard(r.model().state_lock);
    r.model().state.design_events = std::make_shared<ThrowingSubscription>();
  }
  test_support::CapturedLog log;
  shutdown_app(r.model());
  EXPECT_TRUE(log.contains("kolvo_ui_app::guards: a shutdown step failed; continuing with the rest")) << log.text();
  EXPECT_TRUE(r.quit_asked());
  {
    std::lock_guard guard(r.model().state_lock);
    EXPECT_TRUE(r.model().state.closing);
    EXPECT_EQ(r.model().state.design_events, nullptr);
  }
  // Every lane refuses new work: a task posted now never runs.
  auto ran = std::make_shared<std::atomic<bool>>(false);
  for (LaneKind lane : {LaneKind::Client, LaneKind::Writes, LaneKind::Quick, LaneKind::SheetFlatten, LaneKind::Sheet,
                        LaneKind::Background})
    r.model().context->lane(lane)([ran] { ran->store(true); });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(ran->load());
}

}  // namespace design_files_test
}  // namespace kolvo::ui
