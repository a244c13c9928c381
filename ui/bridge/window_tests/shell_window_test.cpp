// The shell under Xvfb against a real server: the first-run wizard shown by
// the start's check and left with Skip, the theme chosen and kept (and
// applied when the file cannot keep it), the export switch, the About box
// with its notices, and a bug report written and sent to a stand-in intake
// through its window, whose id, refreshes and closing are checked too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "bug_report/testing/intake_stand_in.h"
#include "bug_report/tests/report_test_support.h"
#include "client/areas/settings_area.h"
#include "tests/support/gui/dialog_probe.h"
#include "tests/support/gui/window_probe.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"
#include "ui/app/app_model.h"
#include "ui/app/setup/first_run_setup.h"
#include "ui/app/shell/about_guide.h"
#include "ui/app/tests/ui_test_server.h"
#include "ui/bridge/event_routers.h"
#include "ui/bridge/reports.h"
#include "ui/bridge/start.h"
#include "ui/bridge/ui_thread.h"
#include "ui/shell/about.h"

namespace kolvo::ui::bridge {
namespace shell_window_test {

using gui_test::wait_for;
using gui_test::window_facts;
using namespace std::chrono_literals;

bool shows_label(const std::string& text) {
  const std::optional<gui_test::WindowFacts> facts = window_facts("main_window");
  return facts && std::ranges::find(facts->label_texts, text) != facts->label_texts.end();
}

bool shows_label_starting(const std::string& start) {
  const std::optional<gui_test::WindowFacts> facts = window_facts("main_window");
  return facts && std::ranges::any_of(facts->label_texts, [&](const std::string& t) { return t.starts_with(start); });
}

std::size_t report_windows() {
  std::size_t count = 0;
  ui_thread_state().with_report_windows([&](ReportWindows& windows) { count = windows.size(); });
  return count;
}

bool has_report_window(std::uint64_t id) {
  bool found = false;
  ui_thread_state().with_report_windows([&](ReportWindows& windows) { found = windows.contains(id); });
  return found;
}

class ShellWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<std::unique_ptr<bug_report::testing::IntakeStandIn>> started =
        bug_report::testing::IntakeStandIn::start(nullptr);
    ASSERT_TRUE(started) << started.error().message;
    intake_ = std::move(*started);
    url_.emplace("QUORVANE_REPORT_URL", "http://127.0.0.1:" + std::to_string(intake_->port()));
  }
  void TearDown() override {
    close_windows();
    if (model_) model_->context->close_lanes();
    model_.reset();
    if (intake_) intake_->stop();
  }

  test_support::TempFolder home_;
  test_support::ScopedEnv home_env_{"HOME", home_.path()};
  test_support::ScopedEnv key_{"QUORVANE_REPORT_KEY", bug_report::testing::kIntakePublicHex};
  std::optional<test_support::ScopedEnv> url_;
  std::unique_ptr<bug_report::testing::IntakeStandIn> intake_;
  test_server::Served served_;
  std::shared_ptr<AppModel> model_;
};

TEST_F(ShellWindow, WizardThemeExportAboutAndABugReport) {
  ASSERT_TRUE(served_.server);
  const std::filesystem::path data = std::filesystem::path(home_.path()) / ".kolvo";
  Result<std::shared_ptr<AppModel>> started = start_ui(UiStartArgs{served_.client(), data, "", std::nullopt});
  ASSERT_TRUE(started) << started.error().message;
  model_ = *started;
  widgets::WindowEvents events = route_window_events(ui_thread_state().events_slot());

  // A server whose setup was never saved: the start's check opens the wizard.
  post_first_run_check(*model_);
  ASSERT_TRUE(wait_for([] { return window_facts("setup") && window_facts("setup")->visible; }, 20s));
  auto step = [&] {
    std::lock_guard guard(model_->state_lock);
    return model_->state.setup ? std::optional<std::size_t>(model_->state.setup->step) : std::nullopt;
  };
  std::size_t pages = 0;
  {
    std::lock_guard guard(model_->state_lock);
    ASSERT_TRUE(model_->state.setup);
    pages = model_->state.setup->pages.size();
  }
  ASSERT_GT(pages, 0u);
  events.settings->setup_step(false);
  EXPECT_EQ(step(), 0u) << "Back on the first page stays";
  for (std::size_t i = 0; i <= pages; ++i) events.settings->setup_step(true);
  EXPECT_EQ(step(), pages) << "Next on the summary stays";
  events.settings->setup_edit(-1, "T", 0, "", 6);
  EXPECT_TRUE(gui_test::save_window_screenshot("setup", "bridge_setup_wizard_summary"));
  // Skip: the wizard goes, the setup is marked saved with nothing of its edits.
  ASSERT_TRUE(gui_test::click_button("setup", "setup_leave"));
  ASSERT_TRUE(wait_for([] { return shows_label("Setup skipped \u2014 Edit \u2192 Preferences\u2026 holds the defaults"); }));
  EXPECT_FALSE(step());
  events.settings->setup_finish(false);  // a second finish finds no wizard
  const client::ClientResult<client::SetupView> setup = client::setup(served_.client());
  ASSERT_TRUE(setup) << setup.error().text();
  EXPECT_TRUE(setup->saved);

  // Theme: outside the chooser nothing is written; Dark is kept and darkens
  // the windows.
  const std::filesystem::path prefs = data / "preferences.toml";
  events.settings->theme_chosen(3);
  events.settings->theme_chosen(-1);
  EXPECT_FALSE(std::filesystem::exists(prefs));
  events.settings->theme_chosen(1);
  EXPECT_NE(test_support::read_whole_file(prefs).value_or("").find("theme = \"dark\""), std::string::npos);
  wait_for([] { return false; }, 300ms);
  const std::optional<double> dark = gui_test::colour_share("main_window", "sidebar", {45, 45, 48}, 8);
  ASSERT_TRUE(dark);
  EXPECT_GT(*dark, 0.3);
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_dark_theme"));

  // A file that cannot be written: said, and the theme still switches back.
  std::filesystem::remove(prefs);
  std::filesystem::create_directories(prefs / "in-the-way");
  events.settings->theme_chosen(0);
  EXPECT_TRUE(shows_label_starting("The preference is not kept for the next start: ")) << "Light with no file";
  wait_for([] { return false; }, 300ms);
  const std::optional<double> still_dark = gui_test::colour_share("main_window", "sidebar", {45, 45, 48}, 8);
  ASSERT_TRUE(still_dark);
  EXPECT_LT(*still_dark, 0.05);
  // The export switch the same way: the pane turns off all the same.
  model_->context->show_status("");
  events.settings->quorvane_export(false);
  EXPECT_TRUE(shows_label_starting("The preference is not kept for the next start: "));
  {
    std::lock_guard guard(model_->export_pane->lock);
    EXPECT_TRUE(model_->export_pane->export_off);
  }
  std::filesystem::remove_all(prefs);

  // About: asked twice, one box with the notices behind its button.
  events.shell->action("about");
  events.shell->action("about");
  ASSERT_TRUE(wait_for([] { return shell::about::about_box_text().starts_with("about About Kolvo"); }));
  ASSERT_TRUE(gui_test::click_button("about-box", "about-button-notices"));
  ASSERT_TRUE(wait_for(
      [] { return shell::about::about_box_text().find("notices Kolvo third-party notices") != std::string::npos; }));
  EXPECT_TRUE(gui_test::save_window_screenshot("about-box", "bridge_about_box"));
  // The notices the window shows are the program's, the linked components
  // first (scripts/notices.py checks which against the built program).
  ASSERT_TRUE(wait_for([] { return window_facts("notices").has_value(); }));
  EXPECT_TRUE(gui_test::save_window_screenshot("notices", "bridge_notices"));

  // A report through the window: it opens gathering, is written and sent.
  events.shell->action("report_bug");
  ASSERT_TRUE(wait_for([] { return window_facts("report_dialog").has_value(); }));
  EXPECT_TRUE(has_report_window(1)) << "the run's first report window";
  ASSERT_TRUE(wait_for([] {
    const std::optional<std::string> status = gui_test::label_text("report_dialog", "report-status");
    return status && *status == "Give the report a title.";
  }, 20s));
  ASSERT_TRUE(gui_test::type_line_text("report_dialog", "title", "The sheet went blank"));
  ASSERT_TRUE(gui_test::click_button("report_dialog", "keep"));
  ASSERT_TRUE(wait_for([] { return gui_test::widget_enabled("report_dialog", "send") == true; }));
  EXPECT_TRUE(gui_test::save_window_screenshot("report_dialog", "bridge_report_window"));
  ASSERT_TRUE(gui_test::click_button("report_dialog", "send"));
  ASSERT_TRUE(wait_for([] {
    return gui_test::label_text("report_dialog", "report-status") == "Sent. Thank you for the report.";
  }));
  ASSERT_TRUE(wait_for([&] { return !intake_->received().empty(); }, 20s));
  EXPECT_EQ(intake_->received()[0].method, "POST");
  EXPECT_TRUE(gui_test::save_window_screenshot("report_dialog", "bridge_report_sent"));
  ASSERT_TRUE(gui_test::click_button("report_dialog", "report-close"));
  ASSERT_TRUE(wait_for([] { return report_windows() == 0; }));

  // Two windows on one report: both open, the later alone follows it; once
  // it is closed, a change from another thread touches no window.
  std::shared_ptr<bug_report::ReportController> report =
      bug_report::ReportController::create(*model_->outbox, "Kolvo");
  model_->window.shell->open_report_window(report);
  model_->window.shell->open_report_window(report);
  EXPECT_TRUE(has_report_window(2));
  EXPECT_TRUE(has_report_window(3));
  std::thread edit([&] { bug_report::edited(*report, "title", "from the gathering"); });
  edit.join();
  wait_for([] { return false; }, 200ms);
  ReportEventRouter(report, 3, nullptr).closed();
  ASSERT_TRUE(wait_for([] { return !has_report_window(3); }));
  std::thread later([&] { bug_report::edited(*report, "title", "after the close"); });
  later.join();
  wait_for([] { return false; }, 200ms);
  EXPECT_TRUE(has_report_window(2));
}

}  // namespace shell_window_test
}  // namespace kolvo::ui::bridge
