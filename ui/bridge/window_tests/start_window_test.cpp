// The UI start against a real server, under Xvfb: the window as it first
// shows, the first loads arriving, the window operations' thread rule, a lane
// that cannot start, and the quit that takes the window down.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

#include "tests/support/gui/window_probe.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "ui/app/app_model.h"
#include "ui/app/tests/ui_test_server.h"
#include "ui/bridge/dialogs.h"
#include "ui/bridge/event_routers.h"
#include "ui/bridge/start.h"
#include "ui/bridge/ui_thread.h"
#include "ui/bridge/window.h"

namespace kolvo::ui::bridge {
namespace start_window_test {

using gui_test::window_facts;

// Whether a label of the main window shows `text`.
bool shows_label(const std::string& text) {
  const std::optional<gui_test::WindowFacts> facts = window_facts("main_window");
  return facts && std::ranges::find(facts->label_texts, text) != facts->label_texts.end();
}

std::string main_title() {
  const std::optional<gui_test::WindowFacts> facts = window_facts("main_window");
  return facts ? facts->title : std::string();
}

bool has_stock_form(const AppModel& model) {
  std::lock_guard<std::mutex> held(model.state_lock);
  return !model.state.stock_fields.empty();
}

class StartUi : public ::testing::Test {
 protected:
  void TearDown() override {
    close_windows();
    if (model_) model_->context->close_lanes();
    model_.reset();
  }

  UiStartArgs args() const {
    return UiStartArgs{served_.client(), std::filesystem::path(home_.path()) / ".kolvo", "", std::nullopt};
  }

  test_support::TempFolder home_;
  test_support::ScopedEnv home_env_{"HOME", home_.path()};
  test_server::Served served_;
  std::shared_ptr<AppModel> model_;
};

TEST_F(StartUi, ShowsTheWindowConnectingLoadsAndQuits) {
  ASSERT_TRUE(served_.server);
  Result<std::shared_ptr<AppModel>> started = start_ui(args());
  ASSERT_TRUE(started) << started.error().message;
  model_ = *started;

  const std::optional<gui_test::WindowFacts> shown = window_facts("main_window");
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->visible);
  EXPECT_EQ(shown->width, 1040);
  EXPECT_EQ(shown->height, 700);
  EXPECT_TRUE(shows_label("Connecting \u2026"));
  // The stock form's schema is one of the first loads; it fills the Setup tab.
  EXPECT_TRUE(gui_test::wait_for([&] { return has_stock_form(*model_); }));

  gui_test::wait_for([] { return false; }, std::chrono::milliseconds(300));
  // The window as it first shows: "Connecting …" in the status line.
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_start_window"));

  // A window operation from a lane's thread finds no window.
  const std::string title = main_title();
  std::thread lane([&] { model_->window.shell->set_title("from a lane"); });
  lane.join();
  EXPECT_EQ(main_title(), title);
  model_->window.shell->set_title("Kolvo \u2014 Untitled");
  EXPECT_EQ(main_title(), "Kolvo \u2014 Untitled");

  // A list that does not read says why in the status line.
  client::FormFieldSpec holes;
  holes.key = "holes";
  holes.label = "Holes";
  holes.kind = client::IntListKind{{}, 1, 9};
  EXPECT_FALSE(form_edit_value(std::span(&holes, 1), FormEdit{"holes", field_kind::list, "3 x", 0}));
  EXPECT_TRUE(shows_label("Holes: whole numbers from 1 to 9, apart by commas or spaces"));


  // The quit closes the windows from a posted task, then ends the loop.
  model_->window.shell->request_quit();
  EXPECT_TRUE(gui_test::event_loop_quit_within(std::chrono::seconds(10)));
  EXPECT_TRUE(gui_test::wait_for([] { return !window_facts("main_window"); }));
  EXPECT_FALSE(ui_thread_state().with_window([](widgets::MainWindow&) {}));
  // Twice is harmless, and the view finds no window any more.
  close_windows();
  model_->window.shell->set_title("after");
  EXPECT_FALSE(window_facts("main_window"));
}

TEST_F(StartUi, TakesOverTheServersDesignKeepsTheRecentFilesAndQuitsOnTheQuitAction) {
  ASSERT_TRUE(served_.server);
  Result<std::shared_ptr<AppModel>> started = start_ui(args());
  ASSERT_TRUE(started) << started.error().message;
  model_ = *started;
  // The server held no design: one is made and shown clean, the status cleared.
  ASSERT_TRUE(gui_test::wait_for([&] { return model_->context->current_design_id().has_value(); }));
  EXPECT_TRUE(gui_test::wait_for([] { return main_title().ends_with("\u2014 Untitled"); })) << main_title();
  EXPECT_FALSE(shows_label("Connecting \u2026"));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(home_.path()) / ".kolvo" / "recent.txt"));
  EXPECT_TRUE(gui_test::wait_for([&] {
    std::lock_guard guard(model_->state_lock);
    return model_->state.current_design_events != nullptr;
  }));
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_start_design"));

  // Nothing unsaved: the quit action asks nothing and ends the loop.
  widgets::WindowEvents events = route_window_events(ui_thread_state().events_slot());
  events.shell->action("quit");
  EXPECT_TRUE(gui_test::event_loop_quit_within(std::chrono::seconds(10)));
  EXPECT_FALSE(window_facts("main_window"));
  std::lock_guard guard(model_->state_lock);
  EXPECT_TRUE(model_->state.closing);
  EXPECT_EQ(model_->state.current_design_events, nullptr);
}

TEST_F(StartUi, ALaneThatCannotStartLeavesNoApplication) {
  std::vector<std::weak_ptr<service::Lane>> started_lanes;
  UiStartArgs failing = args();
  failing.start_lane = [&](std::string name) -> Result<std::shared_ptr<service::Lane>> {
    if (name == "kolvo-client-quick") return fail("cannot make a thread for " + name);
    Result<std::shared_ptr<service::Lane>> lane = service::Lane::start(name);
    if (lane) started_lanes.push_back(*lane);
    return lane;
  };
  Result<std::shared_ptr<AppModel>> started = start_ui(std::move(failing));
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message, "cannot make a thread for kolvo-client-quick");
  // The two lanes before it were closed, joined and let go.
  ASSERT_EQ(started_lanes.size(), 2u);
  for (const std::weak_ptr<service::Lane>& lane : started_lanes) EXPECT_TRUE(lane.expired());
  // The window stays, inert: its events find no application.
  ASSERT_TRUE(window_facts("main_window"));
  std::shared_ptr<AppSlot> slot = ui_thread_state().events_slot();
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->upgrade(), nullptr);
}

}  // namespace start_window_test
}  // namespace kolvo::ui::bridge
