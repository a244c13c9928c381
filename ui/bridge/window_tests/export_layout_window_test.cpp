// The real main window under Xvfb, against the whole route table and the
// stand-in CAM application: a cut tool chosen in the Export tab reaches the
// design's CAM settings, and in manual layout a piece taken off its board,
// armed in the Layout tab's palette and clicked onto the sheet is placed and
// drawn there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cam_client/testing/stand_in/stand_in.h"
#include "client/calls_design.h"
#include "client/calls_stock.h"
#include "tests/support/gui/dialog_probe.h"
#include "tests/support/gui/window_probe.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "ui/app/app_model.h"
#include "ui/app/design_answer.h"
#include "ui/app/tests/ui_test_server.h"
#include "ui/bridge/start.h"
#include "ui/bridge/ui_thread.h"
#include "ui/bridge/window_tests/started_window.h"

namespace kolvo::ui::bridge {
namespace export_layout_window_test {

using cam_client::testing::CamStandIn;
using namespace std::chrono_literals;

std::unique_ptr<CamStandIn> start_stand_in() {
  Result<std::unique_ptr<CamStandIn>> started = CamStandIn::start();
  EXPECT_TRUE(started) << started.error().message;
  return started ? std::move(*started) : nullptr;
}

// The condition is never true, so the wait always lasts its full 300 ms; its result means nothing
// and is dropped.
void pause_for_paint() { gui_test::wait_for([] { return false; }, 300ms); }

class ExportLayoutWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The windows close before the lanes and the model they use are let go. The model is still
    // null when open() stopped before starting the window, hence the check.
    close_windows();
    if (model_) model_->context->close_lanes();
    model_.reset();
  }

  // The window up with a design of three trays on a small board.
  void open() {
    // A failed ASSERT leaves only open(), not the test that called it, so each test checks the
    // model again afterwards.
    ASSERT_TRUE(served_.server && cam_);
    ASSERT_TRUE(
        window_testing::start_settled_ui(served_.client(), std::filesystem::path(home_.path()) / ".kolvo", model_));
    const client::Client c = served_.client();
    id_ = test_server::new_design_id(c);
    // These edits go straight to the server under the new id; the window learns of them only when
    // the last answer is applied below.
    ASSERT_TRUE(client::set_stock(c, id_, {{"SHEET_W", 400}, {"SHEET_L", 300}}));
    client::ClientResult<client::DesignView> added = client::add_item(c, id_, "tray");
    ASSERT_TRUE(added) << added.error().text();
    client::ItemChange change;
    change.quantity = 3;
    client::ClientResult<client::DesignView> design = client::patch_item(c, id_, added->items.at(0).id, change);
    ASSERT_TRUE(design) << design.error().text();
    apply_design_answer(*model_, *design);
  }

  // True once the CAM side is ready, no tool fetch is running and the design has at least one
  // board; before that the tab's lists may still change.
  bool cam_settled() {
    std::lock_guard guard(model_->export_pane->lock);
    return model_->export_pane->cam_ready && !model_->export_pane->tools_fetch_in_flight && model_->export_pane->board_count > 0;
  }
  // Hands out a copy, so callers can read it without the lock. It is empty until the pane holds a
  // layout, and two calls may see different layouts.
  std::optional<client::LayoutView> layout() {
    std::lock_guard guard(model_->layout->lock);
    return model_->layout->layout;
  }
  // Where a point of a board (mm from its lower left corner) shows in the
  // sheet canvas's pixels.
  std::array<double, 2> canvas_point(std::int32_t board, double x, double y) {
    SheetPoint origin{0, 0};
    double length = 0;
    {
      // The two panes' locks are taken one after the other, never together. A board with no origin
      // yet makes at() throw, so wait for the origins first.
      std::lock_guard guard(model_->layout->lock);
      origin = model_->layout->board_origins.at(static_cast<std::size_t>(board));
      length = model_->layout->board_length;
    }
    std::lock_guard guard(model_->sheet->lock);
    const SheetPane& sheet = *model_->sheet;
    // Board y runs up and canvas y runs down, hence length minus y. With pan (10, 20), zoom 2,
    // origin (0, 0) and length 300, the point (5, 5) shows at (20, 610).
    return {sheet.pan_x + sheet.zoom * (origin.first + x), sheet.pan_y + sheet.zoom * (origin.second + length - y)};
  }

  std::unique_ptr<CamStandIn> cam_ = start_stand_in();
  test_support::ScopedEnv url_{"KOLVO_QUORVANE_URL", cam_ ? std::optional<std::string>(cam_->url()) : std::nullopt};
  test_support::TempFolder home_;
  test_support::ScopedEnv home_env_{"HOME", home_.path()};
  test_server::Served served_;
  std::shared_ptr<AppModel> model_;
  std::string id_;
};

TEST_F(ExportLayoutWindowTest, ACutToolChosenInTheExportTabReachesTheDesign) {
  open();
  ASSERT_TRUE(model_);
  ASSERT_TRUE(gui_test::wait_for([&] { return cam_settled(); }, 30s));
  ASSERT_TRUE(gui_test::show_tab("main_window", "sidebar", "Export"));
  ASSERT_TRUE(gui_test::show_tab("main_window", "export_tabs", "Quorvane"));
  pause_for_paint();
  const std::optional<std::vector<std::string>> machines = gui_test::combo_entries("main_window", "machine");
  ASSERT_TRUE(machines);
  EXPECT_EQ(*machines, std::vector<std::string>{"Router 1200"});
  const std::optional<std::vector<std::string>> tools = gui_test::combo_entries("main_window", "cut_tool");
  ASSERT_TRUE(tools);
  ASSERT_FALSE(tools->empty());
  std::vector<std::string> offered;
  {
    // The design stores a preset id, so the ids are collected from the pane to compare with, not
    // the texts of the combo box.
    std::lock_guard guard(model_->export_pane->lock);
    for (const api_model::CamTool& tool : model_->export_pane->tools) offered.push_back(tool.preset_id);
  }

  const int last = static_cast<int>(tools->size()) - 1;
  ASSERT_TRUE(gui_test::choose_combo_entry("main_window", "cut_tool", last));
  std::optional<std::string> stored;
  ASSERT_TRUE(gui_test::wait_for([&] {
    // Asks the server, not the window's model, so the choice must have made the whole trip. A
    // failed read counts as not stored yet and is tried again.
    const client::ClientResult<client::DesignView> design = client::get_design(served_.client(), id_);
    stored = design ? design->cam.cut_tool : std::nullopt;
    return stored.has_value();
  }, 10s));
  EXPECT_NE(std::ranges::find(offered, *stored), offered.end()) << *stored;
  {
    std::lock_guard guard(model_->state_lock);
    EXPECT_TRUE(model_->state.dirty) << "the design is marked changed";
  }
  // The tab shows the choice once the answer is in.
  pause_for_paint();
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_export_cut_tool"));
}

TEST_F(ExportLayoutWindowTest, AManualLayoutPieceIsArmedAndPlacedOnTheSheet) {
  open();
  ASSERT_TRUE(model_);
  ASSERT_TRUE(gui_test::wait_for([&] { return layout().has_value(); }, 30s));
  EXPECT_EQ(gui_test::tab_visible("main_window", "sidebar", "Layout"), std::optional<bool>(false));

  // The switch sits outside the hidden tab.
  ASSERT_TRUE(gui_test::click_button("main_window", "manual_layout"));
  ASSERT_TRUE(gui_test::wait_for([&] {
    // One copy serves both checks, so the mode and the placements come from the same layout.
    const std::optional<client::LayoutView> held = layout();
    return held && held->mode == "manual" && !held->placements.empty() &&
           gui_test::tab_visible("main_window", "sidebar", "Layout") == std::optional<bool>(true);
  }, 30s));
  ASSERT_TRUE(gui_test::show_tab("main_window", "sidebar", "Layout"));
  // Wait for the outlines, which the pane needs to hit a piece, and for the
  // sheet's boards.
  ASSERT_TRUE(gui_test::wait_for([&] {
    std::lock_guard guard(model_->layout->lock);
    const LayoutPane& pane = *model_->layout;
    return pane.layout && pane.outline_cache.size() >= pane.layout->placements.size() &&
           pane.board_origins.size() >= pane.layout->boards.size() && pane.zoom > 0;
  }, 30s));

  // A placed piece selected by a click and taken off its board.
  const client::LayoutPlacement first = layout()->placements.front();
  // Two millimetres in from the placement's corner, so the click falls inside the piece and not on
  // its edge. A drag that ends where it starts acts as a click.
  const std::array<double, 2> corner = canvas_point(first.board, first.x + 2, first.y + 2);
  ASSERT_TRUE(gui_test::send_drag("main_window", "sheet_canvas", corner, corner, 0));
  {
    std::lock_guard guard(model_->layout->lock);
    ASSERT_EQ(model_->layout->selected_piece, std::optional<std::string>(first.piece_id.text()));
  }
  ASSERT_TRUE(gui_test::click_button("main_window", "unplace"));
  ASSERT_TRUE(gui_test::wait_for([&] { return layout() && layout()->unplaced.size() == 1; }, 30s));
  // The sheet's summary line, outside the Layout tab, counts the piece too.
  const auto summary_counts = [] {
    const std::optional<gui_test::WindowFacts> facts = gui_test::window_facts("main_window");
    return facts && std::ranges::any_of(facts->label_texts, [](const std::string& text) {
             return text.ends_with("\u26A0 1 piece not placed");
           });
  };
  EXPECT_TRUE(gui_test::wait_for(summary_counts, 30s));

  // Armed from the palette, clicked back where it lay.
  pause_for_paint();
  // Exactly one piece is unplaced by now, so row 0 must be the piece just taken off.
  ASSERT_TRUE(gui_test::set_list_row("main_window", "palette", 0));
  {
    std::lock_guard guard(model_->layout->lock);
    ASSERT_EQ(model_->layout->armed_piece, std::optional<std::string>(first.piece_id.text()));
  }
  // Turned as the nester had it (arming starts at no turn).
  for (std::int32_t turn = 0; turn < ((first.rotation_deg % 360) + 360) % 360 / 90; ++turn)
    ASSERT_TRUE(gui_test::click_button("main_window", "rotate_left"));
  {
    std::lock_guard guard(model_->layout->lock);
    // The remainder keeps the sign in C++, so 360 is added before the second one: -90 becomes 270,
    // which is three clicks of the button.
    ASSERT_EQ(model_->layout->armed_rotation, ((first.rotation_deg % 360) + 360) % 360);
  }
  pause_for_paint();
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_layout_armed"));
  // No inset this time: the clicked point becomes the piece's own x and y, checked below to within
  // 1 mm.
  const std::array<double, 2> spot = canvas_point(first.board, first.x, first.y);
  ASSERT_TRUE(gui_test::send_drag("main_window", "sheet_canvas", spot, spot, 0));
  ASSERT_TRUE(gui_test::wait_for([&] { return layout() && layout()->unplaced.empty(); }, 30s))
      << "labels: " << [&] {
           // Runs only if the wait failed, to list the labels the window showed at that moment.
           std::optional<gui_test::WindowFacts> facts = gui_test::window_facts("main_window");
           std::string all;
           if (facts)
             for (const std::string& text : facts->label_texts) all += text + " | ";
           return all;
         }();
  // Kept in a local because the search returns an iterator, which must not point into the
  // temporary that layout() returns.
  const std::vector<client::LayoutPlacement> placements = layout()->placements;
  const auto placed = std::ranges::find(placements, first.piece_id, &client::LayoutPlacement::piece_id);
  ASSERT_NE(placed, placements.end());
  EXPECT_EQ(placed->board, first.board);
  EXPECT_NEAR(placed->x, first.x, 1.0);
  EXPECT_NEAR(placed->y, first.y, 1.0);
  pause_for_paint();
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_layout_placed"));
}

}  // namespace export_layout_window_test
}  // namespace kolvo::ui::bridge
