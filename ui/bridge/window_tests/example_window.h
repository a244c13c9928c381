// The real window over the whole route table with a copy of the example
// design loaded: what the window tests that edit the example share.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "client/calls_design.h"
#include "tests/support/gui/window_probe.h"
#include "tests/support/scoped_env.h"
#include "tests/support/source_dir.h"
#include "tests/support/temp_folder.h"
#include "ui/app/app_model.h"
#include "ui/app/design_answer.h"
#include "ui/app/tests/ui_test_server.h"
#include "ui/bridge/sheet/sheet_window.h"
#include "ui/bridge/start.h"
#include "ui/bridge/ui_thread.h"
#include "ui/bridge/window_tests/started_window.h"

namespace kolvo::ui::bridge::window_testing {

// Runs the Qt side for that long.
inline void pump(int milliseconds) {
  gui_test::wait_for([] { return false; }, std::chrono::milliseconds(milliseconds));
}

class ExampleWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    close_windows();
    if (model_) model_->context->close_lanes();
    model_.reset();
  }

  // Starts the window on the served table, its per-user folder in the
  // test's home; false after a test failure.
  bool start_window() {
    EXPECT_TRUE(served_.server);
    if (!served_.server) return false;
    const ::testing::AssertionResult started =
        start_settled_ui(served_.client(), std::filesystem::path(home_.path()) / ".kolvo", model_);
    EXPECT_TRUE(started);
    return started;
  }

  // Starts the window and loads a copy of the example into it; the load's
  // answer, or none after a test failure.
  std::optional<client::DesignView> start_on_the_example() {
    if (!start_window()) return std::nullopt;
    const std::filesystem::path design = std::filesystem::path(home_.path()) / "workshop.kolvo";
    std::filesystem::copy_file(std::filesystem::path(KOLVO_SOURCE_DIR) / "examples" / "workshop.kolvo", design);
    client::ClientResult<client::DesignView> loaded = client::load_design(served_.client(), design.string());
    EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error().text());
    if (!loaded) return std::nullopt;
    apply_design_answer(*model_, *loaded);
    return *loaded;
  }

  // The sheet holds a drawing of the current revision and paints nothing more.
  bool sheet_settled() {
    {
      std::lock_guard guard(model_->sheet->lock);
      if (!model_->sheet->drawing || model_->sheet->fetch_in_flight || !model_->sheet->pending_levels.empty())
        return false;
    }
    bool painted = false;
    with_sheet_window([&](SheetWindow& sheet) { painted = sheet.frames_drawn > 0 && !sheet.paint_pending; });
    return painted && model_->gate->pending_count() == 0;
  }

  // The held design's item with that id.
  std::optional<client::DesignItemView> held_item(const std::string& id) {
    std::lock_guard guard(model_->editor->lock);
    if (!model_->editor->design) return std::nullopt;
    for (const client::DesignItemView& item : model_->editor->design->items)
      if (item.id.text() == id) return item;
    return std::nullopt;
  }

  // The outline row whose selection passes `match`.
  template <class Match>
  std::optional<int> row_where(Match match) {
    std::lock_guard guard(model_->editor->lock);
    for (std::size_t i = 0; i < model_->editor->rows.size(); ++i)
      if (match(model_->editor->rows[i].selection)) return static_cast<int>(i);
    return std::nullopt;
  }

  test_support::TempFolder home_;
  test_support::ScopedEnv home_env_{"HOME", home_.path()};
  test_server::Served served_;
  std::shared_ptr<AppModel> model_;
};

}  // namespace kolvo::ui::bridge::window_testing
