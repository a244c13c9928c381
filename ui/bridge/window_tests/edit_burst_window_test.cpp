// The real window following a design that another client edits as fast as
// the server takes the edits: the Qt thread keeps answering throughout, the
// design is read far fewer times than it had revisions, the sheet ends on the
// last one, and a termination signal in the middle of it all, with a backlog
// queued on the Qt thread, ends the event loop at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "client/calls_design.h"
#include "client/calls_sheet.h"
#include "tests/support/gui/window_probe.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "ui/app/app_model.h"
#include "ui/app/design_answer.h"
#include "ui/app/panes/sheet_pane.h"
#include "ui/app/tests/ui_test_server.h"
#include "ui/bridge/sheet/draw_list.h"
#include "ui/bridge/start.h"
#include "ui/bridge/ui_thread.h"
#include "ui/bridge/window_tests/example_window.h"
#include "ui/core/ui_tasks.h"
#include "ui/shell/application.h"

namespace kolvo::ui::bridge {
namespace edit_burst_window_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long nine tasks in ten posted to the Qt thread during the burst may
// wait, and how long none may: 200 ms and 1 s. Under the address sanitizer,
// which slows the window's own work (the design applied, the sheet drawn on
// the software renderer) about threefold, and starves it on a loaded machine,
// only a freeze is checked: a backlog held the window for seconds at a time.
// The drain's budget and the quit's priority are checked exactly by the
// task queue's own tests.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::chrono::milliseconds kNineInTen = 5000ms;
constexpr std::chrono::milliseconds kFreeze = 5000ms;
#else
constexpr std::chrono::milliseconds kNineInTen = 200ms;
constexpr std::chrono::milliseconds kFreeze = 1000ms;
#endif

// Another client's edits of one tray's quantity, one after the other as each
// is answered, on a thread of their own: quantities 1 to 3 in turn, the last
// one 4, so the last revision's sheet differs from every other's.
class EditBurst {
 public:
  EditBurst(client::Client client, std::string design_id, client::ItemId tray, int edits)
      : thread_([this, client = std::move(client), design_id = std::move(design_id), tray, edits] {
          for (int at = 0; at < edits && !stop_; ++at) {
            client::ItemChange change;
            change.quantity = at + 1 == edits ? 4 : 1 + at % 3;
            client::ClientResult<client::DesignView> edited = client::patch_item(client, design_id, tray, change);
            if (!edited) {
              failure_ = edited.error().text();
              break;
            }
            last_revision_ = edited->revision;
            ++sent_;
          }
          done_ = true;
        }) {}
  ~EditBurst() {
    stop_ = true;
    thread_.join();
  }
  bool done() const { return done_; }
  int sent() const { return sent_; }
  std::int32_t last_revision() const { return last_revision_; }
  std::string failure() const { return done_ ? failure_ : std::string(); }
  void stop() { stop_ = true; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::atomic<int> sent_{0};
  std::atomic<std::int32_t> last_revision_{0};
  std::string failure_;
  std::thread thread_;
};

// Posts a task to the Qt thread every 20 ms; each notes how long it waited
// in the queue.
class QueueProbe {
 public:
  QueueProbe()
      : thread_([state = state_] {
          while (!state->stop) {
            const Clock::time_point posted = Clock::now();
            post_ui_task([state, posted] {
              std::lock_guard guard(state->lock);
              state->waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - posted));
            });
            std::this_thread::sleep_for(20ms);
          }
        }) {}
  ~QueueProbe() {
    state_->stop = true;
    thread_.join();
  }
  // The wait that `share` of the tasks run so far stayed within (1: the
  // longest); zero before any ran.
  std::chrono::milliseconds wait_within(double share) const {
    std::vector<std::chrono::milliseconds> waits;
    {
      std::lock_guard guard(state_->lock);
      waits = state_->waits;
    }
    if (waits.empty()) return 0ms;
    std::sort(waits.begin(), waits.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(waits.size() - 1));
    return waits[at];
  }
  std::size_t ran() const {
    std::lock_guard guard(state_->lock);
    return state_->waits.size();
  }

 private:
  struct State {
    std::atomic<bool> stop{false};
    mutable std::mutex lock;
    std::vector<std::chrono::milliseconds> waits;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::thread thread_;
};

bool shows_label(const std::string& text) {
  const std::optional<gui_test::WindowFacts> facts = gui_test::window_facts("main_window");
  return facts && std::ranges::find(facts->label_texts, text) != facts->label_texts.end();
}

class EditBurstWindowTest : public window_testing::ExampleWindowTest {
 protected:
  // The window on a new design of one tray, its sheet drawn; the tray's id.
  std::optional<client::ItemId> start_on_a_tray() {
    if (!start_window()) return std::nullopt;
    // The start has shown a design of its own: the tray's replaces it.
    id_ = test_server::new_design_id(served_.client());
    client::ClientResult<client::DesignView> added = client::add_item(served_.client(), id_, "tray");
    EXPECT_TRUE(added) << (added ? "" : added.error().text());
    if (!added || added->items.empty()) return std::nullopt;
    apply_design_answer(*model_, *added);
    EXPECT_TRUE(gui_test::wait_for([&] { return sheet_drawn() && stream_started(); }, 60s));
    return added->items.front().id;
  }

  bool stream_started() {
    std::lock_guard guard(model_->state_lock);
    return model_->state.design_events != nullptr;
  }

  // The sheet holds a drawing of the current revision and fetches nothing more.
  bool sheet_drawn() {
    std::lock_guard guard(model_->sheet->lock);
    return model_->sheet->drawing && !model_->sheet->fetch_in_flight && model_->sheet->pending_levels.empty();
  }

  std::int32_t applied_revision() {
    std::lock_guard guard(model_->state_lock);
    return model_->state.applied_revision;
  }

  std::string id_;
};

TEST_F(EditBurstWindowTest, TheWindowAnswersThroughABurstAndEndsOnItsLastRevision) {
  const std::optional<client::ItemId> tray = start_on_a_tray();
  ASSERT_TRUE(tray);
  served_.requests->clear();
  constexpr int kEdits = 200;
  QueueProbe probe;
  {
    EditBurst burst(served_.client(), id_, *tray, kEdits);
    ASSERT_TRUE(gui_test::wait_for([&] { return burst.done(); }, 180s));
    ASSERT_EQ(burst.failure(), "");
    ASSERT_EQ(burst.sent(), kEdits);
    const std::int32_t last = burst.last_revision();
    // The last revision's nest lands, its event arrives and its sheet is
    // fetched and drawn.
    client::ClientResult<client::SizingReport> sizing = client::sizing(served_.client(), id_);
    ASSERT_TRUE(sizing) << sizing.error().text();
    const std::string summary = sheet_summary_text(*sizing);
    EXPECT_TRUE(gui_test::wait_for(
        [&] { return applied_revision() >= last && sheet_drawn() && shows_label(summary); }, 30s))
        << "applied " << applied_revision() << " of " << last << "; the sheet should read " << summary;
  }
  EXPECT_GT(probe.ran(), 10u);
  EXPECT_LT(probe.wait_within(0.9), kNineInTen) << "tasks waited that long on the Qt thread during the burst";
  EXPECT_LT(probe.wait_within(1), kFreeze) << "the Qt thread froze during the burst";
  // While the burst lasts the window reads the design at most once a pause
  // of its timer (about 20 times here, whatever the machine's speed: before
  // the reads were paced a faster window read more, up to 87 times); the
  // fold and the pacing are pinned exactly by the design-events tests, so
  // here it is only that the window does not read the design per revision.
  const std::size_t fetches = served_.requests->count("GET", "/designs/" + id_);
  EXPECT_LT(fetches, std::size_t(kEdits / 2)) << "the design was read " << fetches << " times for " << kEdits
                                              << " revisions";
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_edit_burst_last_revision"));
  EXPECT_GT(gui_test::colour_share("main_window", "sheet_canvas",
                                   {kBoardFill[0], kBoardFill[1], kBoardFill[2]})
                .value_or(0),
            0.05)
      << "the sheet shows its board";
}

// A termination signal while the burst runs and a second's worth of tasks
// waits on the Qt thread: the quit it posts goes ahead of them all.
TEST_F(EditBurstWindowTest, ATerminationSignalDuringABurstEndsTheEventLoopAtOnce) {
  const std::optional<client::ItemId> tray = start_on_a_tray();
  ASSERT_TRUE(tray);
  ASSERT_TRUE(shell::quit_on_termination_signals(post_quit));
  EditBurst burst(served_.client(), id_, *tray, 200);
  ASSERT_TRUE(gui_test::wait_for([&] { return burst.sent() >= 20 || burst.done(); }, 60s));
  ASSERT_EQ(burst.failure(), "");

  // The backlog: each task takes 10 ms unless the loop has already ended.
  auto quit_seen = std::make_shared<std::atomic<bool>>(false);
  auto backlog_ran = std::make_shared<std::atomic<int>>(0);
  for (int at = 0; at < 300; ++at) {
    post_ui_task([quit_seen, backlog_ran] {
      ++*backlog_ran;
      if (!*quit_seen) std::this_thread::sleep_for(10ms);
    });
  }
  ASSERT_EQ(std::raise(SIGTERM), 0);
  // How soon the loop ends is the signal benchmark's to measure: the bound
  // here is only a hang guard. That the quit went ahead of the backlog is
  // told by how much of the backlog ran first, which no load changes: a
  // quit behind it would find all 300 tasks done.
  const Clock::time_point signalled = Clock::now();
  const bool quit = gui_test::event_loop_quit_within(60s);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled);
  *quit_seen = true;
  burst.stop();
  EXPECT_TRUE(quit) << "the loop ran " << took.count() << " ms after the signal";
  EXPECT_LT(backlog_ran->load(), 150) << "the quit waited behind the backlog";
  EXPECT_FALSE(gui_test::window_facts("main_window")) << "the quit closed the window";
  // What is left of the backlog runs without its sleeps.
  gui_test::wait_for([&] { return backlog_ran->load() == 300; }, 5s);
}

}  // namespace edit_burst_window_test
}  // namespace kolvo::ui::bridge
