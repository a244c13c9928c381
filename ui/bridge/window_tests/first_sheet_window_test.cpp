// The program's start with a design named at launch, as `kolvo
// examples/workshop.kolvo` starts: the window shows a design of its own
// first, then opens the file. What the sheet's summary line says from the
// start until the example's boards are drawn is read off the screen at every
// turn of the event loop: it says the design is being nested, then the
// example's own counts, and never "0 parts" while the example is on its way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/calls_sheet.h"
#include "tests/support/gui/window_probe.h"
#include "tests/support/scoped_env.h"
#include "tests/support/source_dir.h"
#include "tests/support/temp_folder.h"
#include "ui/app/app_model.h"
#include "ui/app/design_events.h"
#include "ui/app/panes/sheet_pane.h"
#include "ui/app/tests/ui_test_server.h"
#include "ui/bridge/sheet/draw_list.h"
#include "ui/bridge/sheet/sheet_window.h"
#include "ui/bridge/start.h"
#include "ui/bridge/ui_thread.h"
#include "ui/core/sheet_drawing.h"

namespace kolvo::ui::bridge {
namespace first_sheet_window_test {

using namespace std::chrono_literals;

// The wait for the example's boards: its first build and nest under the
// sanitizers on a loaded machine take seconds, never a minute.
constexpr std::chrono::seconds kDrawLimit{60};

constexpr std::array<int, 3> kBoard{kBoardFill[0], kBoardFill[1], kBoardFill[2]};
constexpr std::array<int, 3> kWork{(kWorkColour >> 16) & 0xFF, (kWorkColour >> 8) & 0xFF, kWorkColour & 0xFF};

// The summary lines the window shows now ("… parts · … pieces …" and the
// nesting line).
std::vector<std::string> shown_summaries() {
  std::vector<std::string> found;
  const std::optional<gui_test::WindowFacts> facts = gui_test::window_facts("main_window");
  if (!facts) return found;
  const std::string nesting = progress_stage_text("nest");
  for (const std::string& text : facts->label_texts)
    if (text.find(" parts \u00B7 ") != std::string::npos || text == nesting) found.push_back(text);
  return found;
}

bool painted_pieces() {
  bool painted = false;
  with_sheet_window([&](SheetWindow& sheet) {
    painted = sheet.frames_drawn > 0 && sheet.meshes.has_value() && !sheet.paint_pending && !sheet.model.items.empty();
  });
  return painted;
}

class FirstSheetWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    close_windows();
    if (model_) model_->context->close_lanes();
    model_.reset();
  }

  test_support::TempFolder home_;
  test_support::ScopedEnv home_env_{"HOME", home_.path()};
  test_server::Served served_;
  std::shared_ptr<AppModel> model_;
};

TEST_F(FirstSheetWindowTest, TheDesignNamedAtLaunchShowsItsBoardsAndNeverZeroParts) {
  ASSERT_TRUE(served_.server);
  const std::filesystem::path design = std::filesystem::path(home_.path()) / "workshop.kolvo";
  std::filesystem::copy_file(std::filesystem::path(KOLVO_SOURCE_DIR) / "examples" / "workshop.kolvo", design);
  Result<std::shared_ptr<AppModel>> started =
      start_ui(UiStartArgs{served_.client(), std::filesystem::path(home_.path()) / ".kolvo", "", design});
  ASSERT_TRUE(started) << started.error().message;
  model_ = *started;

  // Every summary line seen, in order, each once in a row.
  std::vector<std::string> seen;
  std::optional<std::string> example_id;
  const auto record = [&] {
    for (const std::string& text : shown_summaries())
      if (seen.empty() || seen.back() != text) seen.push_back(text);
  };
  const auto example_drawn = [&] {
    record();
    if (!example_id) {
      std::lock_guard guard(model_->state_lock);
      if (model_->state.design && !model_->state.design->items.empty()) example_id = model_->state.design->id;
    }
    return example_id && !seen.empty() && seen.back().find(" boards ") != std::string::npos && painted_pieces();
  };
  const bool drawn = gui_test::wait_for(example_drawn, kDrawLimit);
  std::string said;
  for (const std::string& text : seen) said += "\n  " + text;
  ASSERT_TRUE(drawn) << "the example's boards were not drawn within " << kDrawLimit.count() << " s; the summary said:"
                     << said;

  // Until the example's counts the line said only that it was being nested.
  for (std::size_t at = 0; at + 1 < seen.size(); ++at)
    EXPECT_EQ(seen[at], progress_stage_text("nest")) << "the summary said, in order:" << said;
  for (const std::string& text : seen) EXPECT_FALSE(text.starts_with("0 parts")) << said;
  // The counts on the screen are the example's own nest.
  const client::ClientResult<client::SizingReport> sizing = client::sizing(served_.client(), *example_id);
  ASSERT_TRUE(sizing) << sizing.error().text();
  EXPECT_GE(sizing->board_use.size(), 2u);
  EXPECT_EQ(seen.back(), sheet_summary_text(*sizing));

  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_first_sheet_at_launch"));
  EXPECT_GT(gui_test::colour_share("main_window", "sheet_canvas", kBoard).value_or(0), 0.05) << "boards drawn";
  EXPECT_GT(gui_test::colour_share("main_window", "sheet_canvas", kWork, 40).value_or(0), 0.01) << "pieces drawn";
}

}  // namespace first_sheet_window_test
}  // namespace kolvo::ui::bridge
