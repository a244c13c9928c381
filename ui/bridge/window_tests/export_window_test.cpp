// The Export tab under Xvfb with a stand-in CAM application: the Export pane's
// view reaches the tab once the tool library and the design's boards are in;
// with the application gone, File > Drill spoilboard pins… follows the tab's
// state and says what the tab says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "cam_client/testing/stand_in/stand_in.h"
#include "client/calls_design.h"
#include "tests/support/gui/window_probe.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "ui/app/app_model.h"
#include "ui/app/design_answer.h"
#include "ui/app/cam_tools.h"
#include "ui/app/panes/export_pane.h"
#include "ui/app/tests/ui_test_server.h"
#include "ui/bridge/start.h"
#include "ui/bridge/ui_thread.h"
#include "ui/bridge/window_tests/started_window.h"

namespace kolvo::ui::bridge {
namespace export_window_test {

using cam_client::testing::CamStandIn;

std::unique_ptr<CamStandIn> start_stand_in() {
  Result<std::unique_ptr<CamStandIn>> started = CamStandIn::start();
  EXPECT_TRUE(started) << started.error().message;
  return started ? std::move(*started) : nullptr;
}

bool shows_label(const std::string& text) {
  const std::optional<gui_test::WindowFacts> facts = gui_test::window_facts("main_window");
  return facts && std::ranges::find(facts->label_texts, text) != facts->label_texts.end();
}

class ExportWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    close_windows();
    if (model_) model_->context->close_lanes();
    model_.reset();
  }

  bool cam_settled() {
    std::lock_guard guard(model_->export_pane->lock);
    return model_->export_pane->cam_ready && !model_->export_pane->tools_fetch_in_flight && model_->export_pane->board_count > 0;
  }

  std::unique_ptr<CamStandIn> cam_ = start_stand_in();
  test_support::ScopedEnv url_{"KOLVO_QUORVANE_URL", cam_ ? std::optional<std::string>(cam_->url()) : std::nullopt};
  test_support::TempFolder home_;
  test_support::ScopedEnv home_env_{"HOME", home_.path()};
  test_server::Served served_;
  std::shared_ptr<AppModel> model_;
};

TEST_F(ExportWindowTest, TheExportPaneFillsTheExportTab) {
  ASSERT_TRUE(served_.server && cam_);
  ASSERT_TRUE(window_testing::start_settled_ui(served_.client(), std::filesystem::path(home_.path()) / ".kolvo", model_));

  const client::Client client = served_.client();
  client::ClientResult<client::DesignView> design = client::new_design(client);
  ASSERT_TRUE(design) << design.error().text();
  client::ClientResult<client::DesignView> added = client::add_item(client, design->id, "tray");
  ASSERT_TRUE(added) << added.error().text();
  apply_design_answer(*model_, *added);
  ASSERT_TRUE(gui_test::wait_for([&] { return cam_settled(); }, std::chrono::seconds(30)));

  ASSERT_TRUE(gui_test::show_tab("main_window", "sidebar", "Export"));
  gui_test::wait_for([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(shows_label(
      "Exports everything but the G-code — no G-code until you choose an engrave tool and a cut tool."));
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_export_tab"));

  // The CAM application's side: its machine, the materials and the tools.
  ASSERT_TRUE(gui_test::show_tab("main_window", "export_tabs", "Quorvane"));
  gui_test::wait_for([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_export_tab_quorvane"));
  EXPECT_EQ(gui_test::action_enabled("main_window", "drill_spoilboard"), true);

  // The CAM application stops: once the tab says it isn't running, the menu
  // entry is off, and asked for anyway it says the same in one sentence.
  cam_->stop();
  reload_export_pane(*model_->export_pane, model_->hooks);
  ASSERT_TRUE(gui_test::wait_for(
      [&] {
        std::lock_guard guard(model_->export_pane->lock);
        return !model_->export_pane->cam_ready && !model_->export_pane->tools_fetch_in_flight;
      },
      std::chrono::seconds(30)));
  ASSERT_TRUE(gui_test::wait_for([] { return shows_label(std::string(kCamNotRunning)); }, std::chrono::seconds(10)));
  EXPECT_EQ(gui_test::action_enabled("main_window", "drill_spoilboard"), false);
  EXPECT_FALSE(gui_test::trigger_action("main_window", "drill_spoilboard"));
  start_spoilboard_pins(*model_);
  EXPECT_TRUE(shows_label(std::string(kSpoilboardCamNotRunning)));
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_export_tab_no_cam"));
}

}  // namespace export_window_test
}  // namespace kolvo::ui::bridge
