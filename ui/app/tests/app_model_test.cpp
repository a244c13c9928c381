// The model without a server: the design gate's decisions, the assembly's
// wiring and defaults, what the model's release leaves behind, keeping and
// refusing subscriptions, and the window title.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "api_model/cam_settings.h"
#include "client/client.h"
#include "tests/support/captured_log.h"
#include "tests/support/temp_folder.h"
#include "ui/app/app_model.h"
#include "ui/app/testing/manual_executor.h"
#include "ui/app/testing/recording_views.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/window_title.h"

namespace kolvo::ui {
namespace app_model_test {

using testing::CallLog;
using testing::RecordingDesignPort;

// Only the id and revision are filled in. The gate tests tell one offered design from another by
// its revision, so each offer within a test uses a different number.
client::DesignView design(std::string id, std::int32_t revision) {
  client::DesignView view;
  view.id = std::move(id);
  view.revision = revision;
  return view;
}

// A gate over a context without lanes and a recording port.
struct GateFixture {
  // Members are built in the order they are declared. The context takes the executor of ui, and
  // the gate takes the context and the port, so moving either one up would hand it a member that
  // is not constructed yet.
  testing::ManualUiExecutor ui;
  std::shared_ptr<ClientContext> context = std::make_shared<ClientContext>(ClientLanes{}, ui.executor(), nullptr);
  std::shared_ptr<RecordingDesignPort> port = std::make_shared<RecordingDesignPort>();
  DesignGate gate{context, port};

  // Reduces the port's record to revision numbers in the order it holds them, so a test can
  // compare the whole history with a short list and notice an extra application as well as a
  // missing one.
  std::vector<std::int32_t> applied() const {
    std::vector<std::int32_t> revisions;
    for (const client::DesignView& view : port->applied()) revisions.push_back(view.revision);
    return revisions;
  }
};

// The edit begins while nothing is current, and its entry is kept all the same. Pending is worked
// out against the current id at the moment of asking, so the same entry counts as soon as "a"
// becomes current.
TEST(DesignGate, NoCurrentDesignIsNeverPending) {
  GateFixture f;
  f.gate.begin_edit("a");
  EXPECT_FALSE(f.gate.has_pending_edits());
  // Without a current design an offered design belongs to nothing shown.
  f.gate.offer_design(design("a", 1));
  EXPECT_TRUE(f.applied().empty());
  f.context->replace_current_design_id("a");
  // No second begin_edit came in between: changing the current id alone turned the answer from
  // false to true.
  EXPECT_TRUE(f.gate.has_pending_edits());
}

TEST(DesignGate, OfTwoAnswersInFlightOnlyTheSecondApplies) {
  GateFixture f;
  f.context->replace_current_design_id("a");
  f.gate.begin_edit("a");
  f.gate.begin_edit("a");
  // Two edits of "a" are open, so this answer takes the count from 2 to 1 and revision 5 is held
  // back. The next one takes it from 1 to 0 and revision 6 goes to the port. Revision 5 is not
  // applied afterwards either, since the list holds 6 alone.
  f.gate.finish_edit("a", design("a", 5));
  EXPECT_TRUE(f.applied().empty());
  EXPECT_TRUE(f.gate.has_pending_edits());
  f.gate.finish_edit("a", design("a", 6));
  EXPECT_EQ(f.applied(), std::vector<std::int32_t>{6});
  EXPECT_FALSE(f.gate.has_pending_edits());
  // While an edit is pending an event's fetch is held back too.
  f.gate.begin_edit("a");
  f.gate.offer_design(design("a", 7));
  EXPECT_EQ(f.applied(), std::vector<std::int32_t>{6});
  // A failed edit only clears its entry.
  f.gate.finish_edit("a", std::nullopt);
  // pending_count is the plain number of entries, while has_pending_edits asks about the current
  // design only. Zero here shows that an edit finished without a design still gives up its entry;
  // otherwise every later offer for "a" would be held back.
  EXPECT_EQ(f.gate.pending_count(), 0u);
  f.gate.offer_design(design("a", 8));
  // Revision 7 is missing from the list: an offer made during an edit is dropped, not queued, so
  // when that edit failed there was nothing to catch up with and only the later offer of 8
  // arrived.
  EXPECT_EQ(f.applied(), (std::vector<std::int32_t>{6, 8}));
}

TEST(DesignGate, AnotherDesignIsDropped) {
  GateFixture f;
  f.context->replace_current_design_id("a");
  f.gate.offer_design(design("b", 9));
  f.gate.begin_edit("b");
  // By now no entry is left for "b", yet revision 10 is still not applied. Matching the current id
  // is a condition of its own, besides having no edit pending.
  f.gate.finish_edit("b", design("b", 10));
  EXPECT_TRUE(f.applied().empty());
  // An edit of another design does not hold the current one back.
  f.gate.begin_edit("b");
  EXPECT_FALSE(f.gate.has_pending_edits());
  f.gate.offer_design(design("a", 2));
  EXPECT_EQ(f.applied(), std::vector<std::int32_t>{2});
}

// replace_current_design_id returns whether the id changed, and the stock choice is cleared only
// on a change. Going from "a" to "a" returns false and keeps "s2"; going from "a" to "b" returns
// true and empties the choice.
TEST(ClientContext, ANewDesignClearsTheSelectedStock) {
  testing::ManualUiExecutor ui;
  ClientContext context(ClientLanes{}, ui.executor(), nullptr);
  EXPECT_TRUE(context.replace_current_design_id("a"));
  context.set_selected_stock_id("s2");
  EXPECT_FALSE(context.replace_current_design_id("a"));
  EXPECT_EQ(context.selected_stock_id(), "s2");
  EXPECT_TRUE(context.replace_current_design_id("b"));
  EXPECT_EQ(context.selected_stock_id(), std::nullopt);
  EXPECT_EQ(context.current_design_id(), "b");
}

TEST(ClientContext, LaneKindsNameTheirLanesAndStrayKindsWrite) {
  Result<ClientLanes> lanes = start_client_lanes();
  ASSERT_TRUE(lanes) << lanes.error().message;
  testing::ManualUiExecutor ui;
  ClientContext context(*lanes, ui.executor(), nullptr);
  // The position of a lane in the context and the position of its name in kLaneNames must agree.
  // Reordering one without the other would fail here.
  for (std::size_t at = 0; at < kLaneNames.size(); ++at) EXPECT_EQ(context.lanes()[at]->name(), kLaneNames[at]);
  // The two jobs run on different lane threads, so the mutex guards the push_back. Both jobs refer
  // to these locals, so the lanes must be joined before the test returns.
  std::mutex lock;
  std::vector<std::string> ran_on;
  const auto note = [&](LaneKind kind) {
    context.lane(kind)([&] {
      std::lock_guard guard(lock);
      ran_on.push_back(log::thread_label());
    });
  };
  note(LaneKind::Quick);
  // A kind outside the expected values must still find a lane: 7 lands on the writes lane, as the
  // second name expected below shows, and does not index past the end of the lanes.
  note(static_cast<LaneKind>(7));
  // Closing must still let jobs already accepted run, or a name would be missing from ran_on.
  // Joining afterwards is what allows ran_on to be sorted and read without the mutex.
  context.close_lanes();
  for (const auto& lane : context.lanes()) lane->close_and_join();
  // Two lanes run side by side: which finished first says nothing.
  std::sort(ran_on.begin(), ran_on.end());
  EXPECT_EQ(ran_on, (std::vector<std::string>{"kolvo-client-quick", "kolvo-client-writes"}));
  // A closed lane drops what it is given.
  bool ran = false;
  context.lane(LaneKind::Client)([&] { ran = true; });
  EXPECT_FALSE(ran);
}

// A subscription that counts its stops.
struct CountedSubscription final : EventSubscription {
  // A count, not a flag, so that a second stop shows as 2 and the tests for stopping exactly once
  // can fail on it. It is atomic, so a stop may come from any thread.
  std::atomic<int> stops{0};
  void stop() override { ++stops; }
  bool is_stopped() const override { return stops > 0; }
};

// Shared by tests that need a client to build a model but no server behind it.
const client::Client kNowhere = client::Client::create("http://127.0.0.1:9");

// Weak handles to the model and its parts are taken inside a block, and all of them must have
// expired once the block ends. A cycle of strong handles between the parts would keep some of them
// alive and show up here.
TEST(AppModelAssembly, TheModelIsWiredByWeakHandlesOnly) {
  test_support::TempFolder folder;
  std::weak_ptr<AppModel> weak_model;
  std::weak_ptr<SheetPane> sheet;
  std::weak_ptr<LayoutPane> layout;
  std::weak_ptr<EditorState> editor;
  std::weak_ptr<ExportPaneState> cam;
  std::weak_ptr<DesignGate> gate;
  MarkDesignChanged changed;
  std::shared_ptr<testing::RecordingWindowView> window;
  {
    testing::TestModel t(kNowhere, folder.path());
    // A strong handle on the recording window, so its titles can still be counted after the model
    // is gone.
    window = t.window;
    AppModel& model = *t.model;
    weak_model = t.model;
    sheet = model.sheet;
    layout = model.layout;
    editor = model.editor;
    cam = model.export_pane;
    gate = model.gate;
    // This copy of the callback outlives the block. If it held the model strongly, weak_model
    // could not expire while the copy exists.
    changed = model.editor->mark_design_changed;

    EXPECT_EQ(model.sheet->self.lock(), model.sheet);
    EXPECT_EQ(model.export_pane->self.lock(), model.export_pane);
    {
      // The sheet's hooks and zoom are read under the sheet's own lock. The inner block lets that
      // lock go before changed() runs further down.
      std::lock_guard guard(model.sheet->lock);
      EXPECT_EQ(model.sheet->layout_hook.lock(), model.layout);
      EXPECT_EQ(model.sheet->editor_hook.lock(), model.editor);
      EXPECT_EQ(model.sheet->zoom, 1.0);
    }
    // These compare pointers: the editor and the Export pane must share the model's one gate. With
    // separate gates, an edit begun through one would not hold back designs offered through
    // another.
    EXPECT_EQ(model.editor->gate, model.gate);
    EXPECT_EQ(model.export_pane->gate, model.gate);
    EXPECT_EQ(model.recent_path, std::filesystem::path(folder.path()) / "recent.txt");
    EXPECT_EQ(model.preferences_path, std::filesystem::path(folder.path()) / "preferences.toml");
    EXPECT_TRUE(model.outbox.has_value());
    EXPECT_TRUE(model.report_sends);
    // The unsaved mark reaches the model and its title.
    changed();
    EXPECT_TRUE(model.state.dirty);
    ASSERT_FALSE(t.window->titles.empty());
    EXPECT_TRUE(t.window->titles.back().ends_with(" \u2022"));
  }
  EXPECT_TRUE(weak_model.expired());
  EXPECT_TRUE(sheet.expired());
  EXPECT_TRUE(layout.expired());
  EXPECT_TRUE(editor.expired());
  EXPECT_TRUE(cam.expired());
  EXPECT_TRUE(gate.expired());
  // A callback that outlived the model does nothing.
  const std::size_t titles = window->titles.size();
  // The callback finds the model gone and returns without a title. The count before and after is
  // compared because the earlier call had already added a title.
  changed();
  EXPECT_EQ(window->titles.size(), titles);
}

TEST(AppModelAssembly, UnsetHooksDoNothingAndFailuresReadError) {
  test_support::TempFolder folder;
  testing::TestModel t(kNowhere, folder.path());
  // None of these hooks is set in a TestModel built without options, and call_hook has to accept
  // that. The empty log below shows that nothing was called in their place.
  call_hook(t.model->hooks.fetch_layout, *t.model->layout);
  call_hook(t.model->hooks.sync_selection, *t.model->editor);
  call_hook(t.model->hooks.resync_design, *t.model->gate);
  EXPECT_TRUE(t.log->lines().empty());
  // The model's own hooks word failures as the CAM and export commands do.
  EXPECT_EQ(failure_text(t.model->hooks, client::ClientError{"layout_incomplete", "two parts unplaced", 422}),
            "Can't export or send yet: two parts unplaced. The Layout tab shows which.");
  EXPECT_EQ(failure_text(t.model->hooks, client::ClientError{"not_found", "no design", 404}), "Error: no design");
  // The same error reads differently with default hooks, so the special wording for
  // layout_incomplete comes from the hooks that are passed in and is not built into failure_text.
  // Without it the message only gets the "Error: " prefix.
  EXPECT_EQ(failure_text(PaneHooks{}, client::ClientError{"layout_incomplete", "two parts unplaced", 422}),
            "Error: two parts unplaced");

  // A log of its own, handed in through the hooks, keeps these lines apart from what the model's
  // views record. The comparison is exact, so it also fixes the order of the calls.
  auto log = std::make_shared<CallLog>();
  testing::TestModel recorded(kNowhere, folder.path(), {testing::recording_pane_hooks(log), std::nullopt, nullptr});
  call_hook(recorded.model->hooks.fetch_layout, *recorded.model->layout);
  call_hook(recorded.model->hooks.build_export_pane, *recorded.model->export_pane);
  EXPECT_EQ(log->lines(), (std::vector<std::string>{"hook fetch_layout", "hook build_export_pane"}));
}

TEST(AppModelAssembly, TheExportPaneStartsAtTheNormalisedDefaults) {
  test_support::TempFolder folder;
  testing::TestModel t(kNowhere, folder.path());
  std::lock_guard guard(t.model->export_pane->lock);
  // The working settings and the saved ones must start out equal. The literal values are checked
  // as well as the comparison with normalize_cam_settings, because that comparison would follow
  // any change of the defaults and could not notice it.
  for (const api_model::CamSettings* settings : {&t.model->export_pane->cam, &t.model->export_pane->saved_cam}) {
    EXPECT_EQ(settings->entry_mode, "auto");
    EXPECT_EQ(settings->fill_mode, "pocket");
    EXPECT_EQ(settings->ramp_angle_deg, 45.0);
    EXPECT_FALSE(settings->material.has_value());
    EXPECT_EQ(*settings, api_model::normalize_cam_settings(api_model::default_cam_settings()));
  }
  EXPECT_FALSE(t.model->export_pane->export_running);
}

TEST(AppModelAssembly, APerUserFolderThatIsAFileLeavesNoOutbox) {
  test_support::CapturedLog log;
  test_support::TempFolder folder;
  const std::filesystem::path file = std::filesystem::path(folder.path()) / "not-a-folder";
  // The temporary stream is closed at the end of this statement, so the file is on disk before the
  // model is built over its path. No folder can be created beneath a regular file, which is what
  // leaves the outbox unset.
  std::ofstream(file) << "x";
  testing::TestModel t(kNowhere, file);
  EXPECT_FALSE(t.model->outbox.has_value());
  // Paths are still composed as usual when the folder cannot be used. Only the outbox is absent,
  // and one log line says so.
  EXPECT_EQ(t.model->recent_path, file / "recent.txt");
  EXPECT_EQ(log.count("no bug reports: "), 1u) << log.text();
}

TEST(AppModelRelease, StoredSubscriptionsStopExactlyOnce) {
  test_support::TempFolder folder;
  // The test keeps its own handles on the three subscriptions, so their counts can be read after
  // the model has let them go.
  auto first = std::make_shared<CountedSubscription>();
  auto second = std::make_shared<CountedSubscription>();
  auto global = std::make_shared<CountedSubscription>();
  {
    testing::TestModel t(kNowhere, folder.path());
    store_design_subscription(*t.model, first);
    // Storing into a slot already in use stops what was there: first goes to 1 at once while
    // second stays at 0. The release then stops second and leaves first at 1, because the model no
    // longer holds it.
    store_design_subscription(*t.model, second);
    EXPECT_EQ(first->stops.load(), 1);
    EXPECT_EQ(second->stops.load(), 0);
    store_current_design_subscription(*t.model, global);
  }
  EXPECT_EQ(first->stops.load(), 1);
  EXPECT_EQ(second->stops.load(), 1);
  EXPECT_EQ(global->stops.load(), 1);
}

// Once closing is set, storing turns into stopping. The late subscription is stopped on arrival
// and does not push out the one already held, whose count stays at 0.
TEST(AppModelRelease, ASubscriptionArrivingWhileClosingIsStoppedNotKept) {
  test_support::TempFolder folder;
  testing::TestModel t(kNowhere, folder.path());
  auto kept = std::make_shared<CountedSubscription>();
  store_design_subscription(*t.model, kept);
  t.model->state.closing = true;
  auto late = std::make_shared<CountedSubscription>();
  store_design_subscription(*t.model, late);
  EXPECT_EQ(late->stops.load(), 1);
  EXPECT_EQ(t.model->state.design_events, kept);
  EXPECT_EQ(kept->stops.load(), 0);
}

TEST(AppModelState, APanicWhileHoldingTheStateLockLeavesItUsable) {
  test_support::TempFolder folder;
  testing::TestModel t(kNowhere, folder.path());
  test_support::CapturedLog log;
  // The throw unwinds through the guard, which unlocks the mutex, and catch_logged keeps the
  // exception from ending the test. If the lock stayed held, the guard taken below could not get
  // it. The write to dirty before the throw is not rolled back.
  log::catch_logged("a handler", [&] {
    std::lock_guard guard(t.model->state_lock);
    t.model->state.dirty = true;
    throw std::runtime_error("boom");
  });
  std::lock_guard guard(t.model->state_lock);
  EXPECT_TRUE(t.model->state.dirty);
  t.model->state.dirty = false;
}

TEST(WindowTitle, VersionTextsAndTheirLabels) {
  struct Case {
    const char* version;
    bool release;
  };
  // A release version is one or more groups of ASCII digits with single dots between them. "1"
  // passes with one group; ".1", "1." and "1..2" each have an empty group; a letter, a hyphen or a
  // trailing space fails, and so does the last case, whose digit lies outside ASCII.
  const Case cases[] = {{"0.1.0", true}, {"10.20.30", true}, {"1", true},       {"1.0-rc1", false},
                        {".1", false},   {"1.", false},      {"1..2", false},   {"", false},
                        {"v1.0", false}, {"1.0 ", false},    {"1.٣", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(is_release_version(c.version), c.release) << c.version;
    EXPECT_EQ(title_label(c.version), c.release ? "Kolvo" : "Kolvo - DEV") << c.version;
  }
  // The value differs from build to build, so only its presence can be checked.
  EXPECT_FALSE(program_version().empty());
}

TEST(WindowTitle, FileAndUnsavedMark) {
  EXPECT_EQ(compose_window_title("Kolvo", std::nullopt, false), "Kolvo \u2014 Untitled");
  EXPECT_EQ(compose_window_title("Kolvo", std::filesystem::path("/home/ana/box.kolvo"), true),
            "Kolvo \u2014 /home/ana/box.kolvo \u2022");
  // The byte 0xff cannot occur in valid UTF-8, and a path may contain it all the same. The title
  // replaces that one byte with one U+FFFD and keeps the rest of the name, so the window always
  // gets valid text.
  EXPECT_EQ(compose_window_title("Kolvo - DEV", std::filesystem::path("/d/\xff.kolvo"), false),
            "Kolvo - DEV \u2014 /d/\uFFFD.kolvo");

  test_support::TempFolder folder;
  testing::TestModel t(kNowhere, folder.path());
  update_window_title(*t.model);
  {
    // The block ends the lock before update_window_title, which reads file and dirty itself.
    std::lock_guard guard(t.model->state_lock);
    t.model->state.file = "/w/tray.kolvo";
    t.model->state.dirty = true;
  }
  update_window_title(*t.model);
  // Taken from the running build, so the test holds for a release version and for a development
  // one alike.
  const std::string label = title_label(program_version());
  // The list is compared whole: one title for each of the two calls, and none from building the
  // model.
  EXPECT_EQ(t.window->titles,
            (std::vector<std::string>{label + " \u2014 Untitled", label + " \u2014 /w/tray.kolvo \u2022"}));
}

}  // namespace app_model_test
}  // namespace kolvo::ui
