// The sheet on the GPU canvas under Xvfb: the example design loaded through
// the client, its sheet fetched by the sheet pane and drawn; bursts of
// changes painted once with the meshes kept, a new list of pieces rebuilt
// once, a paint of no size skipped, and the wheel and a drag zooming and
// panning without a new upload.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "client/calls_design.h"
#include "client/calls_sheet.h"
#include "tests/support/gui/window_probe.h"
#include "tests/support/scoped_env.h"
#include "tests/support/source_dir.h"
#include "tests/support/temp_folder.h"
#include "ui/app/app_model.h"
#include "ui/app/design_answer.h"
#include "ui/app/panes/sheet_pane.h"
#include "ui/app/shell/design_files.h"
#include "ui/app/tests/ui_test_server.h"
#include "ui/bridge/sheet/draw_list.h"
#include "ui/bridge/sheet/sheet_window.h"
#include "ui/bridge/start.h"
#include "ui/bridge/ui_thread.h"
#include "ui/bridge/window_tests/started_window.h"

namespace kolvo::ui::bridge {
namespace sheet_window_test {

constexpr std::array<int, 3> kBoard{kBoardFill[0], kBoardFill[1], kBoardFill[2]};
constexpr std::array<int, 3> kOutline{kBoardOutline[0], kBoardOutline[1], kBoardOutline[2]};

SheetWindow sheet_state() {
  SheetWindow copy;
  with_sheet_window([&](SheetWindow& sheet) {
    copy.model = sheet.model;
    copy.transform = sheet.transform;
    copy.width = sheet.width;
    copy.height = sheet.height;
    copy.pixel_ratio = sheet.pixel_ratio;
    copy.exposed = sheet.exposed;
    copy.canvas_failed = sheet.canvas_failed;
    copy.paint_pending = sheet.paint_pending;
    copy.paints = sheet.paints;
    copy.frames_drawn = sheet.frames_drawn;
    copy.mesh_builds = sheet.mesh_builds;
    copy.last_target = sheet.last_target;
    if (sheet.meshes) copy.meshes.emplace();
  });
  return copy;
}

double board_share() { return gui_test::colour_share("main_window", "sheet_canvas", kBoard).value_or(-1); }

// Lets the event loop run for a while with nothing awaited.
void pump(int milliseconds) {
  gui_test::wait_for([] { return false; }, std::chrono::milliseconds(milliseconds));
}

class SheetWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    close_windows();
    if (model_) model_->context->close_lanes();
    model_.reset();
  }

  bool sheet_settled() {
    std::lock_guard guard(model_->sheet->lock);
    return model_->sheet->drawing && !model_->sheet->fetch_in_flight && model_->sheet->pending_levels.empty();
  }

  test_support::TempFolder home_;
  test_support::ScopedEnv home_env_{"HOME", home_.path()};
  test_server::Served served_;
  std::shared_ptr<AppModel> model_;
};

TEST_F(SheetWindowTest, TheExampleDrawsZoomsAndPans) {
  ASSERT_TRUE(served_.server);
  ASSERT_TRUE(window_testing::start_settled_ui(served_.client(), std::filesystem::path(home_.path()) / ".kolvo", model_));
  ASSERT_FALSE(sheet_state().canvas_failed) << "the sheet needs a GL canvas under Xvfb";

  const std::filesystem::path design = std::filesystem::path(home_.path()) / "workshop.kolvo";
  std::filesystem::copy_file(std::filesystem::path(KOLVO_SOURCE_DIR) / "examples" / "workshop.kolvo", design);
  client::ClientResult<client::DesignView> loaded = client::load_design(served_.client(), design.string());
  ASSERT_TRUE(loaded) << loaded.error().text();
  apply_design_answer(*model_, *loaded);
  const auto shows_label = [](const std::string& text) {
    const std::optional<gui_test::WindowFacts> facts = gui_test::window_facts("main_window");
    return facts && std::ranges::find(facts->label_texts, text) != facts->label_texts.end();
  };
  // Until the example's first nest lands (nothing has run on the Qt thread
  // since the open), the summary says it is being nested.
  EXPECT_TRUE(shows_label("Nesting parts\u2026"));
  EXPECT_FALSE(shows_label("0 parts \u00B7 0 pieces"));
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_sheet_window_nesting"));

  // The example's first nest and sheet take long under the sanitizers on a
  // loaded machine: the same bound as the other window tests' first load.
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_settled(); }, std::chrono::seconds(60)));
  {
    const client::ClientResult<client::SizingReport> sizing = client::sizing(served_.client(), loaded->id);
    ASSERT_TRUE(sizing) << sizing.error().text();
    EXPECT_GT(sizing->parts, 0);
    EXPECT_TRUE(gui_test::wait_for([&] { return shows_label(sheet_summary_text(*sizing)); }))
        << "the summary should read " << sheet_summary_text(*sizing);
  }
  ASSERT_TRUE(gui_test::wait_for([] {
    const SheetWindow s = sheet_state();
    return !s.model.boards.empty() && s.frames_drawn > 0 && !s.paint_pending;
  }));
  pump(300);

  const double first_share = board_share();
  EXPECT_GT(first_share, 0.15) << "the boards cover a fair share of the sheet";
  EXPECT_GT(gui_test::colour_share("main_window", "sheet_canvas", kOutline, 24).value_or(0), 0.0005)
      << "grey board outlines";
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_sheet_window"));

  // Three transforms in one turn: one paint, the meshes kept.
  SheetWindow before = sheet_state();
  const SheetTransform shown = before.transform;
  model_->window.sheet->set_sheet_transform({shown.scale * 1.01, shown.offset_x, shown.offset_y});
  model_->window.sheet->set_sheet_transform({shown.scale * 1.02, shown.offset_x, shown.offset_y});
  model_->window.sheet->set_sheet_transform(shown);
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_state().paints > before.paints; }));
  pump(200);
  SheetWindow after = sheet_state();
  EXPECT_EQ(after.paints, before.paints + 1);
  EXPECT_EQ(after.mesh_builds, before.mesh_builds);

  // A new list of pieces and a transform: one paint that rebuilds once.
  before = after;
  model_->window.layout->set_sheet_pieces({PlacedOverlay{"p1", {{10, 10, 60, 10, 60, 40, 10, 40}}, true, false}});
  model_->window.sheet->set_sheet_transform(shown);
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_state().paints > before.paints; }));
  pump(200);
  after = sheet_state();
  EXPECT_EQ(after.paints, before.paints + 1);
  EXPECT_EQ(after.mesh_builds, before.mesh_builds + 1);
  model_->window.layout->set_sheet_pieces({});

  // A size of nothing paints nothing; a second exposure asks for no paint;
  // the next real size draws again.
  ASSERT_TRUE(gui_test::wait_for([] { return !sheet_state().paint_pending; }));
  before = sheet_state();
  record_sheet_size(0, 0, 1.0);
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_state().paints > before.paints; }));
  EXPECT_EQ(sheet_state().frames_drawn, before.frames_drawn);
  sheet_exposed(true);
  EXPECT_FALSE(sheet_state().paint_pending);
  // Device pixels round halves away from zero: 101 × 1.5 is 152.
  record_sheet_size(101, 81, 1.5);
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_state().frames_drawn > before.frames_drawn; }));
  EXPECT_EQ(sheet_state().last_target, (std::array<std::uint32_t, 2>{152, 122}));
  const int frames = sheet_state().frames_drawn;
  record_sheet_size(before.width, before.height, before.pixel_ratio);
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_state().frames_drawn > frames; }));

  // The wheel zooms in about the middle: the boards cover more of the view.
  pump(200);
  before = sheet_state();
  const double share_before_zoom = board_share();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(gui_test::send_wheel("main_window", "sheet_canvas", before.width / 2, before.height / 2, 120));
  }
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_settled() && sheet_state().transform.scale > before.transform.scale; }));
  pump(300);
  EXPECT_NEAR(sheet_state().transform.scale, before.transform.scale * 1.331, before.transform.scale * 1e-9);
  EXPECT_GT(board_share(), share_before_zoom);
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_sheet_window_zoomed"));

  // A drag pans by its travel; the meshes stay.
  before = sheet_state();
  ASSERT_TRUE(gui_test::send_drag("main_window", "sheet_canvas", {200, 200}, {260, 170}));
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_state().transform.offset_x != before.transform.offset_x; }));
  pump(200);
  after = sheet_state();
  EXPECT_NEAR(after.transform.offset_x, before.transform.offset_x + 60, 1e-9);
  EXPECT_NEAR(after.transform.offset_y, before.transform.offset_y - 30, 1e-9);
  EXPECT_EQ(after.mesh_builds, before.mesh_builds) << "a pan uploads nothing";
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_sheet_window_panned"));

  // The same sheet, pieces and view handed over again (every design answer
  // hands them over) build nothing and ask for no frame: a frame of what is
  // shown already would only hold the Qt thread while a new sheet comes.
  before = sheet_state();
  show_sheet_model(before.model);
  show_sheet_pieces(before.pieces);
  show_sheet_transform(before.transform);
  pump(200);
  after = sheet_state();
  EXPECT_EQ(after.mesh_builds, before.mesh_builds) << "the same sheet was built again";
  EXPECT_EQ(after.frames_drawn, before.frames_drawn) << "the same sheet was drawn again";
  EXPECT_EQ(after.model_serial, before.model_serial);

  // After the pan, an edit's new sheet (its boards moved off to the right,
  // out of view) is drawn at the panned view: no board shows any more, and a
  // pan after them brings the moved boards in at the new place.
  pump(200);
  before = sheet_state();
  after = before;
  const double share_panned = board_share();
  ASSERT_GT(share_panned, 0.05);
  SheetModel edited = before.model;
  const double shift = 4 * before.width / before.transform.scale;
  for (DrawnBoard& board : edited.boards) board.x += shift;
  for (SheetItem& item : edited.items) {
    for (PathPolyline& line : item.polylines) {
      for (std::size_t i = 0; i + 1 < line.size(); i += 2) line[i] += shift;
    }
  }
  for (auto& [x, y] : edited.tabs) x += shift;
  show_sheet_model(edited);
  ASSERT_TRUE(gui_test::wait_for([&] {
    const SheetWindow s = sheet_state();
    return s.model == edited && s.mesh_builds > before.mesh_builds && !s.paint_pending;
  }));
  pump(200);
  EXPECT_LT(board_share(), 0.001) << "the panned view still shows the sheet before the edit";
  show_sheet_transform({before.transform.scale, before.transform.offset_x - 4 * before.width, before.transform.offset_y});
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_state().frames_drawn > after.frames_drawn + 1; }));
  pump(200);
  EXPECT_NEAR(board_share(), share_panned, 0.01) << "the pan to the moved boards does not show them";
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_sheet_window_edited_after_pan"));
}

// Every drawn board lies inside the sheet's view, in logical pixels.
bool every_board_in_view(const SheetWindow& s) {
  if (s.model.boards.empty()) return false;
  const SheetTransform& t = s.transform;
  return std::ranges::all_of(s.model.boards, [&](const DrawnBoard& board) {
    const double left = t.offset_x + t.scale * board.x, top = t.offset_y + t.scale * board.y;
    const double right = left + t.scale * board.width, bottom = top + t.scale * board.length;
    return left >= -0.5 && top >= -0.5 && right <= s.width + 0.5 && bottom <= s.height + 0.5;
  });
}

// A zoom and a pan belong to the design they were made on: a design opened
// afterwards is fitted, every board in view.
TEST_F(SheetWindowTest, ADesignOpenedAfterAZoomIsFitted) {
  ASSERT_TRUE(served_.server);
  Result<std::shared_ptr<AppModel>> started = start_ui(
      UiStartArgs{served_.client(), std::filesystem::path(home_.path()) / ".kolvo", "", std::nullopt});
  ASSERT_TRUE(started) << started.error().message;
  model_ = *started;
  ASSERT_FALSE(sheet_state().canvas_failed) << "the sheet needs a GL canvas under Xvfb";
  const std::filesystem::path design = std::filesystem::path(home_.path()) / "workshop.kolvo";
  std::filesystem::copy_file(std::filesystem::path(KOLVO_SOURCE_DIR) / "examples" / "workshop.kolvo", design);
  const auto drawn = [&] {
    return gui_test::wait_for([&] {
      const SheetWindow s = sheet_state();
      return sheet_settled() && !s.model.boards.empty() && s.frames_drawn > 0 && !s.paint_pending;
    }, std::chrono::seconds(60));
  };
  open_design_path(*model_, design);
  ASSERT_TRUE(drawn());
  pump(300);
  ASSERT_TRUE(every_board_in_view(sheet_state())) << "the first open is fitted";

  // Zoomed in well past the fit and panned: boards leave the view.
  const SheetWindow fitted = sheet_state();
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(gui_test::send_wheel("main_window", "sheet_canvas", fitted.width / 4, fitted.height / 4, 120));
  ASSERT_TRUE(gui_test::send_drag("main_window", "sheet_canvas", {200, 200}, {300, 260}));
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_state().transform.scale > fitted.transform.scale * 2; }));
  pump(200);
  ASSERT_FALSE(every_board_in_view(sheet_state()));

  // Another design opened: fitted afresh.
  const std::filesystem::path other = std::filesystem::path(home_.path()) / "other.kolvo";
  std::filesystem::copy_file(design, other);
  open_design_path(*model_, other);
  ASSERT_TRUE(gui_test::wait_for([&] {
    std::lock_guard guard(model_->state_lock);
    return model_->state.file == other;
  }, std::chrono::seconds(60)));
  ASSERT_TRUE(drawn());
  pump(300);
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_sheet_opened_after_zoom"));
  const SheetWindow reopened = sheet_state();
  EXPECT_TRUE(every_board_in_view(reopened)) << "scale " << reopened.transform.scale << " offset "
                                             << reopened.transform.offset_x << "," << reopened.transform.offset_y;
}

}  // namespace sheet_window_test
}  // namespace kolvo::ui::bridge
