// The per-design subscription and what its events do on the Qt thread:
// progress lines, newer revisions fetched and offered once, the start's
// failures and the shut-down, against the real server's whole route table;
// the upgrade's token against a bare listener that records the request.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "client/calls_design.h"
#include "client/calls_sheet.h"
#include "service/deferred_join.h"
#include "tests/support/captured_log.h"
#include "tests/support/temp_folder.h"
#include "ui/app/app_model.h"
#include "ui/app/design_events.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace design_events_test {

using namespace std::chrono_literals;

const client::Client kNowhere = client::Client::create("http://127.0.0.1:9");

// Joins the parked stream threads, failing when they do not end in time.
void expect_threads_end() {
  auto joined = std::async(std::launch::async, [] { service::join_deferred_threads(); });
  EXPECT_EQ(joined.wait_for(20s), std::future_status::ready) << "a stream thread did not end";
}

TEST(DesignEvents, StreamUrls) {
  EXPECT_EQ(stream_url("http://127.0.0.1:8788", "/events"), "ws://127.0.0.1:8788/events");
  EXPECT_EQ(stream_url("https://host:9/", "/events"), "wss://host:9//events");
  EXPECT_EQ(stream_url("https://kolvo.example", design_events_path("a b/c")),
            "wss://kolvo.example/designs/a%20b%2Fc/events");
  EXPECT_EQ(stream_url("htt", "/x"), "wshtt/x");
}

TEST(DesignProgress, StageTexts) {
  const std::pair<const char*, const char*> cases[] = {{"nest", "Nesting parts\u2026"},
                                                      {"render", "Rendering sheet\u2026"},
                                                      {"assemble", "Assembling\u2026"},
                                                      {"", "Working\u2026"},
                                                      {"pin rows", "Pin rows\u2026"},
                                                      {"Done", "Done\u2026"}};
  for (const auto& [stage, text] : cases) EXPECT_EQ(progress_stage_text(stage), text) << stage;
}

// A burst of progress lines asks the Qt thread for one task at a time, and
// that task shows the newest line; a line after it asks for a task again.
// Posting one task a line left the window working through thousands of stale
// lines for seconds after a burst of edits had ended.
TEST(DesignProgress, LinesFoldIntoOneTaskThatShowsTheNewest) {
  ProgressFold fold;
  EXPECT_FALSE(fold.take().has_value());
  int posts = 0;
  for (std::int32_t done = 1; done <= 1000; ++done) posts += fold.offer({"d", "assemble", done % 20, 20}) ? 1 : 0;
  EXPECT_EQ(posts, 1);
  const std::optional<ProgressFold::Update> newest = fold.take();
  ASSERT_TRUE(newest.has_value());
  EXPECT_EQ(newest->design_id, "d");
  EXPECT_EQ(newest->stage, "assemble");
  EXPECT_EQ(newest->done, 1000 % 20);
  EXPECT_FALSE(fold.take().has_value()) << "taken once";
  EXPECT_TRUE(fold.offer({"d", "nest", 5, 5})) << "a line after the take asks for a task again";
  EXPECT_EQ(fold.take()->stage, "nest");

  // Offered from many threads at once: one task is asked for until it takes.
  std::atomic<int> racing_posts{0};
  std::vector<std::thread> offerers;
  for (int t = 0; t < 8; ++t)
    offerers.emplace_back([&] {
      for (std::int32_t i = 0; i < 500; ++i) racing_posts += fold.offer({"d", "nest", i, 500}) ? 1 : 0;
    });
  for (std::thread& offerer : offerers) offerer.join();
  EXPECT_EQ(racing_posts.load(), 1);
  EXPECT_TRUE(fold.take().has_value());
}

TEST(DesignProgress, ExportLines) {
  struct Case {
    std::int32_t done, total;
    const char* text;
    double fraction;
  };
  const Case cases[] = {{7, 12, "Building project 2 of 2\u2026", 7.0 / 12.0},
                        {5, 5, "Building project 1 of 1\u2026", 1.0},
                        {6, 12, "Building project 1 of 2\u2026", 0.5},
                        {13, 12, "Building project 2 of 2\u2026", 1.0},
                        {0, 0, "Preparing the export\u2026", 0.0},
                        {3, 0, "Preparing the export\u2026", 0.0},
                        {-1, 12, "Preparing the export\u2026", 0.0}};
  for (const Case& c : cases) {
    const ExportProgress line = export_progress_line(c.done, c.total);
    EXPECT_EQ(line.text, c.text) << c.done << "/" << c.total;
    EXPECT_EQ(line.fraction, c.fraction) << c.done << "/" << c.total;
  }
}

TEST(DesignProgress, TheShownDesignsProgressReachesTheRightDisplay) {
  test_support::TempFolder folder;
  testing::TestModel t(kNowhere, folder.path());
  t.context->replace_current_design_id("d");
  const std::weak_ptr<AppModel> model = t.model;

  design_progress_handler(model, "d", "nest", 3, 10);
  design_progress_handler(model, "d", "nest", 10, 10);
  design_progress_handler(model, "d", "render", 11, 10);
  design_progress_handler(model, "other", "nest", 1, 10);
  design_progress_handler(model, "d", "export", 7, 12);  // no export running: nothing
  ASSERT_EQ(t.window->progress.size(), 3u);
  EXPECT_EQ(t.window->progress[0], (ProgressLine{"Nesting parts\u2026 3/10", 0.3}));
  EXPECT_EQ(t.window->progress[1], std::nullopt);
  EXPECT_EQ(t.window->progress[2], std::nullopt);
  EXPECT_TRUE(t.window->export_progress.empty());

  {
    std::lock_guard guard(t.model->export_pane->lock);
    t.model->export_pane->export_running = true;
  }
  design_progress_handler(model, "d", "export", 7, 12);
  design_progress_handler(model, "d", "export", 0, 0);
  design_progress_handler(model, "other", "export", 1, 12);
  ASSERT_EQ(t.window->export_progress.size(), 2u);
  EXPECT_EQ(t.window->export_progress[0], (ExportProgress{"Building project 2 of 2\u2026", 7.0 / 12.0}));
  EXPECT_EQ(t.window->export_progress[1], (ExportProgress{"Preparing the export\u2026", 0.0}));
  EXPECT_EQ(t.window->progress.size(), 3u);
}

TEST(DesignUpdates, AnUpdateOfAnUnsavedDesignMarksItBeforeTheFetch) {
  test_support::TempFolder folder;
  testing::TestModel t(kNowhere, folder.path());
  t.context->replace_current_design_id("d");
  {
    std::lock_guard guard(t.model->state_lock);
    t.model->state.applied_revision = 4;
  }
  design_updated_handler(t.model, "d", 4);  // already applied
  design_updated_handler(t.model, "e", 9);  // not shown
  EXPECT_FALSE(t.model->state.dirty);
  t.ui.run_for(100ms);
  EXPECT_TRUE(t.status.lines().empty());
  design_updated_handler(t.model, "d", 5);
  EXPECT_TRUE(t.model->state.dirty);
  // The fetch goes to a server that is not there: its failure is shown.
  ASSERT_TRUE(t.ui.run_until([&] { return !t.status.lines().empty(); }));
  EXPECT_TRUE(t.status.lines()[0].starts_with("Error: request to http://127.0.0.1:9/designs/d failed: "))
      << t.status.lines()[0];
  EXPECT_TRUE(t.port->applied().empty());
}

TEST(DesignUpdates, AFetchFailureIsShownOnlyForTheShownDesignAndNeverFor404) {
  test_support::TempFolder folder;
  testing::TestModel t(kNowhere, folder.path());
  t.context->replace_current_design_id("d");
  apply_fetched_design(t.model, "d", client::client_failure(client::ClientError{"not_found", "no design", 404}));
  apply_fetched_design(t.model, "e", client::client_failure(client::ClientError{"internal", "broken", 500}));
  apply_fetched_design(t.model, "d", client::client_failure(client::ClientError{"internal", "broken", 500}));
  EXPECT_EQ(t.status.lines(), std::vector<std::string>{"Error: broken"});
}

// The fold's marks across announcements and answers: what starts a fetch,
// what folds into the one in flight, when one more follows it, and when a
// fetch that begins within a pause of the last one's beginning waits first.
TEST(DesignUpdates, AnnouncedRevisionsFoldIntoOneFetchInFlight) {
  using enum FetchStart;
  constexpr std::chrono::milliseconds kLong = 10 * kDesignFetchPause;
  struct Step {
    const char* what;
    std::chrono::milliseconds after;  // since the step before
    bool settle;  // false: announce `revision` of `design`; true: the fetch of `design` ended
    const char* design;
    std::optional<std::int32_t> revision;  // announced, or brought (none: failed)
    FetchStart starts;
  };
  const Step steps[] = {
      {"the first announcement fetches", kLong, false, "d", 5, at_once},
      {"later ones fold into it", kLong, false, "d", 6, none},
      {"...however many", kLong, false, "d", 9, none},
      {"an answer older than the newest announced fetches once more", kLong, true, "d", 7, at_once},
      {"one announced during that fetch folds", kLong, false, "d", 10, none},
      {"an answer as new as every announcement ends it", kLong, true, "d", 12, none},
      {"then the next announcement fetches at once", kLong, false, "d", 13, at_once},
      {"a failure with nothing announced since does not retry", kLong, true, "d", std::nullopt, none},
      {"after a failure the next announcement fetches", kLong, false, "d", 14, at_once},
      {"one announced during it", kLong, false, "d", 15, none},
      {"is fetched after the failure", kLong, true, "d", std::nullopt, at_once},
      {"another design's answer settles nothing", kLong, true, "e", 99, none},
      {"another design's announcement starts its own fetch", kLong, false, "e", 3, at_once},
      {"the first design's late answer is passed over", kLong, true, "d", 20, none},
      {"and the new design's fetch is still in flight", kLong, false, "e", 4, none},
      {"its answer ends the fold", kLong, true, "e", 4, none},
      // Pacing.
      {"an announcement after a quiet spell fetches at once", kLong, false, "e", 5, at_once},
      {"one soon after folds into it", 10ms, false, "e", 6, none},
      {"a quick answer with one more owed waits a pause", 10ms, true, "e", 5, after_pause},
      {"what comes meanwhile folds into the waiting fetch", 10ms, false, "e", 7, none},
      {"its answer ends the fold", 150ms, true, "e", 7, none},
      {"an announcement within a pause of that fetch's beginning waits", 10ms, false, "e", 8, after_pause},
      {"which brings it", kLong, true, "e", 8, none},
      {"after a quiet spell at once again", kLong, false, "e", 9, at_once},
      {"one more folds", 1ms, false, "e", 10, none},
      {"a slow answer with more owed fetches again at once", kLong, true, "e", 9, at_once},
      {"another design's first fetch begins at once however soon", 1ms, false, "f", 1, at_once},
  };
  DesignFetchFold fold;
  DesignFetchFold::Clock::time_point now{};
  for (const Step& step : steps) {
    now += step.after;
    const FetchStart starts = step.settle ? settle_design_fetch(fold, step.design, step.revision, now)
                                          : announce_revision(fold, step.design, *step.revision, now);
    EXPECT_EQ(starts, step.starts) << step.what;
  }
}

TEST(DesignSubscription, AStartDroppedUnrunStillStopsThePreviousOne) {
  struct Counted final : EventSubscription {
    int stops = 0;
    void stop() override { ++stops; }
    bool is_stopped() const override { return stops > 0; }
  };
  auto previous = std::make_shared<Counted>();
  {
    service::Task task = design_subscription_task(
        DesignSubscriptionStart{kNowhere, "d", {}, nullptr, StopOnRelease(previous), std::nullopt});
  }
  EXPECT_EQ(previous->stops, 1);
}

// A model on the real server showing a design with one tray.
struct ServedModel {
  test_server::Served served;
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t;
  std::string id;

  explicit ServedModel(testing::TestModelOptions options = {}) {
    if (!served.server) return;
    t = std::make_unique<testing::TestModel>(served.client(), folder.path(), std::move(options));
    id = test_server::new_design_id(served.client());
    client::ClientResult<client::DesignView> added = client::add_item(served.client(), id, "tray");
    EXPECT_TRUE(added) << added.error().text();
    t->context->replace_current_design_id(id);
  }
  // Whatever a failed check left running is stopped and joined.
  ~ServedModel() {
    if (t) {
      if (std::shared_ptr<EventSubscription> left = stored()) left->stop();
      t.reset();
    }
    expect_threads_end();
  }
  void start(const std::string& design_id) {
    t->context->lane(LaneKind::Quick)(design_subscription_task(DesignSubscriptionStart{
        t->model->client, design_id, t->model, t->context->ui_executor(), {}, t->model->stream_token}));
  }
  std::shared_ptr<EventSubscription> stored() {
    std::lock_guard guard(t->model->state_lock);
    return t->model->state.design_events;
  }
  // True once everything posted to the quick lane so far, and what it
  // posted to the UI, has run (both run in posting order).
  std::function<bool()> lanes_drained() {
    auto done = std::make_shared<bool>(false);
    const auto ui = t->context->ui_executor();
    t->context->lane(LaneKind::Quick)([ui, done] { (*ui)([done] { *done = true; }); });
    return [done] { return *done; };
  }
  // The model follows the design, its first revision applied and every lane
  // quiet, the requests counted from here on; the tray's id, or none when
  // the model did not get that far.
  std::optional<client::ItemId> following_the_tray() {
    start(id);
    if (!t->ui.run_until([&] { return stored() != nullptr && !applied().empty(); })) return std::nullopt;
    if (!t->ui.run_until(lanes_drained())) return std::nullopt;
    served.requests->clear();
    client::ClientResult<client::DesignView> design = client::get_design(served.client(), id);
    if (!design || design->items.empty()) return std::nullopt;
    return design->items.front().id;
  }
  std::vector<std::int32_t> applied() {
    std::vector<std::int32_t> revisions;
    for (const client::DesignView& view : t->port->applied()) revisions.push_back(view.revision);
    return revisions;
  }
};

TEST(DesignSubscription, AnotherClientsEditReachesThePortOncePerRevision) {
  ServedModel s;
  ASSERT_TRUE(s.t);
  s.start(s.id);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.stored() != nullptr; })) << ::testing::PrintToString(s.t->status.lines());
  // The stream's first frame carries the revision the design has now.
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.applied().empty(); }));

  const client::Client other = s.served.client();
  client::ClientResult<client::DesignView> design = client::get_design(other, s.id);
  ASSERT_TRUE(design);
  ASSERT_FALSE(design->items.empty());
  const std::string tray = design->items[0].id.text();
  std::int32_t last = 0;
  for (std::int32_t quantity = 2; quantity <= 4; ++quantity) {
    client::ItemChange change;
    change.quantity = quantity;
    client::ClientResult<client::DesignView> edited = client::patch_item(other, s.id, client::ItemId(tray), change);
    ASSERT_TRUE(edited) << edited.error().text();
    last = edited->revision;
  }
  ASSERT_TRUE(s.t->ui.run_until([&] {
    const std::vector<std::int32_t> seen = s.applied();
    return !seen.empty() && seen.back() >= last;
  })) << ::testing::PrintToString(s.applied());
  s.t->ui.run_for(500ms);
  const std::vector<std::int32_t> seen = s.applied();
  ASSERT_GE(seen.size(), 2u) << "the connect's own revision and at least one edit's";
  for (std::size_t at = 1; at < seen.size(); ++at) EXPECT_LT(seen[at - 1], seen[at]) << "applied twice or backwards";
  client::ClientResult<client::DesignView> now = client::get_design(other, s.id);
  ASSERT_TRUE(now);
  EXPECT_EQ(seen.back(), now->revision);
  EXPECT_EQ(s.t->model->state.applied_revision, now->revision);
  // The design has no file: newer revisions mark it unsaved.
  EXPECT_TRUE(s.t->model->state.dirty);
  // Nothing went wrong; a sheet that fits only clears the status line.
  for (const std::string& line : s.t->status.lines()) EXPECT_EQ(line, "");

  s.stored()->stop();
  expect_threads_end();
}

// Edits elsewhere faster than the window fetches: the update events that
// wait on the Qt thread fold into a fetch or two of the newest revision, not
// one whole-design read for each.
TEST(DesignSubscription, ABurstOfEditsElsewhereIsFetchedFarFewerTimesThanItHasRevisions) {
  ServedModel s;
  ASSERT_TRUE(s.t);
  const std::optional<client::ItemId> tray = s.following_the_tray();
  ASSERT_TRUE(tray) << ::testing::PrintToString(s.t->status.lines());
  const client::Client other = s.served.client();
  constexpr std::int32_t kEdits = 10;
  std::int32_t last = 0;
  // The Qt thread is busy meanwhile: every event waits in its queue.
  for (std::int32_t quantity = 2; quantity < 2 + kEdits; ++quantity) {
    client::ItemChange change;
    change.quantity = quantity;
    client::ClientResult<client::DesignView> edited = client::patch_item(other, s.id, *tray, change);
    ASSERT_TRUE(edited) << edited.error().text();
    last = edited->revision;
    // The sizing waits for the edit's recompute to land, so each revision
    // sends its own update event.
    ASSERT_TRUE(client::sizing(other, s.id));
  }
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.applied().back() == last; })) << ::testing::PrintToString(s.applied());
  s.t->ui.run_for(300ms);
  EXPECT_EQ(s.applied().back(), last);
  const std::size_t fetches = s.served.requests->count("GET", "/designs/" + s.id);
  EXPECT_GE(fetches, 1u);
  EXPECT_LE(fetches, 3u) << "the design was read once for each of " << kEdits << " revisions";
}

// Edits elsewhere that keep coming while the window takes each event at
// once: with the model's timer the reads that follow them begin a pause
// apart at least, so however fast the server answers and the window applies,
// the design is read about once a pause, and the last revision still comes.
TEST(DesignSubscription, EditsElsewhereThatKeepComingAreReadAtMostOnceAPause) {
  Result<std::shared_ptr<service::Scheduler>> timer = service::Scheduler::start();
  ASSERT_TRUE(timer) << timer.error().message;
  testing::TestModelOptions options;
  options.scheduler = *timer;
  ServedModel s(std::move(options));
  ASSERT_TRUE(s.t);
  const std::optional<client::ItemId> tray = s.following_the_tray();
  ASSERT_TRUE(tray) << ::testing::PrintToString(s.t->status.lines());
  const client::Client other = s.served.client();
  constexpr int kEdits = 60;
  std::atomic<bool> done{false};
  std::atomic<std::int32_t> last{0};
  std::atomic<int> failed{0};
  const auto began = std::chrono::steady_clock::now();
  std::jthread edits([&] {
    for (int at = 0; at < kEdits; ++at) {
      client::ItemChange change;
      change.quantity = 2 + at % 3;
      client::ClientResult<client::DesignView> edited = client::patch_item(other, s.id, *tray, change);
      if (!edited) {
        ++failed;
        break;
      }
      last = edited->revision;
    }
    done = true;
  });
  ASSERT_TRUE(s.t->ui.run_until([&] { return done && !s.applied().empty() && s.applied().back() >= last; }, 120s))
      << ::testing::PrintToString(s.applied());
  const auto took = std::chrono::steady_clock::now() - began;
  edits.join();
  ASSERT_EQ(failed, 0);
  s.t->ui.run_for(2 * kDesignFetchPause);
  EXPECT_EQ(s.applied().back(), last);
  // Every fetch but the first began a pause after the one before it, and the
  // last began before the last revision was applied.
  const std::size_t fetches = s.served.requests->count("GET", "/designs/" + s.id);
  const auto paced = static_cast<std::size_t>(took / kDesignFetchPause) + 1;
  EXPECT_GE(fetches, 1u);
  EXPECT_LE(fetches, paced) << "the design was read " << fetches << " times for " << kEdits << " revisions in "
                            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  (*timer)->shutdown();
}

TEST(DesignSubscription, AnswersOutOfOrderAreDropped) {
  ServedModel s;
  ASSERT_TRUE(s.t);
  const client::Client other = s.served.client();
  client::ClientResult<client::DesignView> older = client::get_design(other, s.id);
  ASSERT_TRUE(older);
  client::ItemChange change;
  change.quantity = 3;
  ASSERT_TRUE(client::patch_item(other, s.id, older->items.at(0).id, change));
  client::ClientResult<client::DesignView> newer = client::get_design(other, s.id);
  ASSERT_TRUE(newer);
  ASSERT_GT(newer->revision, older->revision);

  apply_fetched_design(s.t->model, s.id, *newer);
  apply_fetched_design(s.t->model, s.id, *older);
  EXPECT_EQ(s.applied(), std::vector<std::int32_t>{newer->revision});
  // An event of the revision already applied fetches nothing.
  design_updated_handler(s.t->model, s.id, older->revision);
  design_updated_handler(s.t->model, s.id, newer->revision);
  s.t->ui.run_for(300ms);
  EXPECT_EQ(s.applied(), std::vector<std::int32_t>{newer->revision});
}

TEST(DesignSubscription, AnUnknownDesignLeavesNoSubscription) {
  ServedModel s;
  ASSERT_TRUE(s.t);
  // The window shows the design the server does not know: its own failure.
  s.t->context->replace_current_design_id("no-such-design");
  s.start("no-such-design");
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.t->status.lines().empty(); }));
  const std::string line = s.t->status.lines()[0];
  EXPECT_TRUE(line.starts_with("Update stream unavailable: cannot connect to ws://127.0.0.1:")) << line;
  EXPECT_EQ(s.stored(), nullptr);
  expect_threads_end();
}

// A start answered after the window moved to another design: the server
// declines the stream of the design it dropped, or a stream opened just
// before would stand in for the shown design's. Neither is kept or said.
TEST(DesignSubscription, AStartForADesignTheWindowLeftIsDropped) {
  ServedModel s;
  ASSERT_TRUE(s.t);
  const std::string shown = test_server::new_design_id(s.served.client());
  s.t->context->replace_current_design_id(shown);
  for (const std::string& left : {std::string("closed-meanwhile"), s.id}) {
    s.start(left);
    const std::function<bool()> drained = s.lanes_drained();
    ASSERT_TRUE(s.t->ui.run_until(drained)) << left;
    EXPECT_EQ(s.t->status.lines(), std::vector<std::string>{}) << left;
    EXPECT_EQ(s.stored(), nullptr) << left;
  }
  expect_threads_end();
}

TEST(DesignSubscription, ClosingTheDesignOnTheServerStopsTheStream) {
  ServedModel s;
  ASSERT_TRUE(s.t);
  s.start(s.id);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.stored() != nullptr; }));
  // Another design replaces this one on the server: its stream closes.
  test_server::new_design_id(s.served.client());
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.stored()->is_stopped(); }, 60s));
  expect_threads_end();
}

TEST(DesignSubscription, ASwitchToAnotherDesignKeepsOneLiveStream) {
  ServedModel s;
  ASSERT_TRUE(s.t);
  s.start(s.id);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.stored() != nullptr; }));
  const std::shared_ptr<EventSubscription> first = s.stored();

  // The window switches to a new design: its answer is applied, and the
  // application takes the old subscription out and hands it to the new start.
  client::ClientResult<client::DesignView> created = client::new_design(s.served.client(), client::UnsavedChanges::Discarded);
  ASSERT_TRUE(created) << created.error().text();
  const std::string next = created->id;
  s.t->context->replace_current_design_id(next);
  s.t->model->gate->offer_design(*created);
  std::shared_ptr<EventSubscription> previous;
  {
    std::lock_guard guard(s.t->model->state_lock);
    previous = std::move(s.t->model->state.design_events);
  }
  s.t->context->lane(LaneKind::Quick)(design_subscription_task(DesignSubscriptionStart{
      s.t->model->client, next, s.t->model, s.t->context->ui_executor(), StopOnRelease(std::move(previous)),
      std::nullopt}));
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.stored() != nullptr; }));
  EXPECT_TRUE(first->is_stopped());
  EXPECT_FALSE(s.stored()->is_stopped());
  // Another client's edit of the new design comes through its own stream.
  client::ClientResult<client::DesignView> added = client::add_item(s.served.client(), next, "tray");
  ASSERT_TRUE(added) << added.error().text();
  EXPECT_TRUE(s.t->ui.run_until([&] {
    const std::vector<client::DesignView> applied = s.t->port->applied();
    return !applied.empty() && applied.back().id == next && applied.back().revision >= added->revision;
  }));
}

TEST(DesignSubscription, TheShutDownEndsTheDispatchThreadAndALateStartIsStopped) {
  ServedModel s;
  ASSERT_TRUE(s.t);
  s.start(s.id);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.stored() != nullptr; }));
  std::shared_ptr<EventSubscription> taken;
  {
    std::lock_guard guard(s.t->model->state_lock);
    s.t->model->state.closing = true;
    taken = std::move(s.t->model->state.design_events);
  }
  taken->stop();
  expect_threads_end();

  // A start whose result arrives after the shut-down began is stopped at once.
  s.start(s.id);
  ASSERT_TRUE(s.t->ui.run_until(s.lanes_drained()));
  EXPECT_EQ(s.stored(), nullptr);
  expect_threads_end();
}

// A listener that takes one connection and records its request head.
class RequestRecorder {
 public:
  RequestRecorder() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no listener";
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      timeval wait{10, 0};
      ::setsockopt(listener_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      const int peer = ::accept(listener_, nullptr, nullptr);
      if (peer < 0) return;
      ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      char buffer[4096];
      while (head_.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head_.append(buffer, static_cast<std::size_t>(got));
      }
      const char refusal[] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      (void)::send(peer, refusal, sizeof refusal - 1, MSG_NOSIGNAL);
      ::close(peer);
    });
  }
  ~RequestRecorder() {
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  std::uint16_t port() const { return port_; }
  // The request head, once the listener is done.
  std::string head() {
    if (thread_.joinable()) thread_.join();
    return head_;
  }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::string head_;
};

TEST(DesignSubscription, TheTokenGoesOnlyIntoTheUpgradesHeader) {
  test_support::CapturedLog log(log::LevelFilter::trace);
  RequestRecorder recorder;
  ASSERT_NE(recorder.port(), 0);
  test_support::TempFolder folder;
  const client::Client client = client::Client::create("http://127.0.0.1:" + std::to_string(recorder.port()));
  testing::TestModel t(client, folder.path(), {std::nullopt, std::string("s3cret-token"), nullptr});
  // The design shown, so that its refusal is shown too.
  t.context->replace_current_design_id("d 1");
  t.context->lane(LaneKind::Quick)(design_subscription_task(
      DesignSubscriptionStart{client, "d 1", t.model, t.context->ui_executor(), {}, t.model->stream_token}));
  ASSERT_TRUE(t.ui.run_until([&] { return !t.status.lines().empty(); }));
  const std::string head = recorder.head();
  EXPECT_TRUE(head.starts_with("GET /designs/d%201/events HTTP/1.1\r\n")) << head;
  EXPECT_NE(head.find("\r\nAuthorization: Bearer s3cret-token\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("s3cret-token"), head.find("Bearer ") + 7);
  for (const std::string& line : t.status.lines()) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
  EXPECT_EQ(log.text().find("s3cret"), std::string::npos);
  expect_threads_end();
}

}  // namespace design_events_test
}  // namespace kolvo::ui
