// The UI start against a real server, under Xvfb: the window as it first
// shows, the first loads arriving, the window operations' thread rule, a lane
// that cannot start, and the quit that takes the window down.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <thread>

#include "tests/support/gui/window_checks_qt.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "ui/app/app_model.h"
#include "ui/app/tests/ui_test_server.h"
#include "ui/bridge/dialogs.h"
#include "ui/bridge/start.h"
#include "ui/bridge/ui_thread.h"
#include "ui/bridge/window.h"
#include "ui/shell/application.h"

namespace kolvo::ui::bridge {
namespace start_window_test {

QWidget* main_frame() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QStringLiteral("main_window")) return widget;
  }
  return nullptr;
}

// Whether a label of the window shows `text` (whole, or elided with the whole
// text as its tooltip).
bool shows_label(QWidget* frame, const QString& text) {
  for (QLabel* label : frame->findChildren<QLabel*>()) {
    if (label->text() == text || label->toolTip() == text) return true;
  }
  return false;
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

  QWidget* frame = main_frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->size(), QSize(1040, 700));
  EXPECT_TRUE(shows_label(frame, QStringLiteral("Connecting \u2026")));
  // The stock form's schema is one of the first loads; it fills the Setup tab.
  EXPECT_TRUE(gui_test::wait_until([&] { return has_stock_form(*model_); }));

  // A window operation from a lane's thread finds no window.
  const QString title = frame->windowTitle();
  std::thread lane([&] { model_->window->set_title("from a lane"); });
  lane.join();
  EXPECT_EQ(frame->windowTitle(), title);
  model_->window->set_title("Kolvo \u2014 Untitled");
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Kolvo \u2014 Untitled"));

  // A list that does not read says why in the status line.
  client::FormFieldSpec holes;
  holes.key = "holes";
  holes.label = "Holes";
  holes.kind = client::IntListKind{{}, 1, 9};
  EXPECT_FALSE(form_edit_value(std::span(&holes, 1), FormEdit{"holes", field_kind::list, "3 x", 0}));
  EXPECT_TRUE(shows_label(frame, QStringLiteral("Holes: whole numbers from 1 to 9, apart by commas or spaces")));
  model_->window->set_warnings({});
  gui_test::pump_events(std::chrono::milliseconds(200));

  const QImage shot = frame->grab().toImage();
  gui_test::save_screenshot(shot, "bridge_start_window");
  EXPECT_TRUE(gui_test::not_blank(shot));

  // The quit closes the windows from a posted task, then ends the loop.
  bool loop_ended_by_quit = true;
  QTimer::singleShot(10000, [&] {
    loop_ended_by_quit = false;
    shell::quit_application();
  });
  model_->window->request_quit();
  EXPECT_EQ(shell::exec_application(), 0);
  EXPECT_TRUE(loop_ended_by_quit);
  EXPECT_TRUE(gui_test::wait_until([] { return main_frame() == nullptr; }));
  EXPECT_FALSE(ui_thread_state().with_window([](widgets::MainWindow&) {}));
  // Twice is harmless, and the view finds no window any more.
  close_windows();
  model_->window->set_title("after");
  EXPECT_EQ(main_frame(), nullptr);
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
  ASSERT_NE(main_frame(), nullptr);
  std::shared_ptr<AppSlot> slot = ui_thread_state().events_slot();
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->upgrade(), nullptr);
}

}  // namespace start_window_test
}  // namespace kolvo::ui::bridge
