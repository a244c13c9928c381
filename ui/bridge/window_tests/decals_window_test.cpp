// The part card and the outline's drop under Xvfb on the example design: a
// part's "+ Add decal" makes the decal's row and opens its card, a payload
// typed there engraves the part on the sheet, and an item dropped on a new
// order's row moves into that order.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "client/calls_design.h"
#include "tests/support/gui/dialog_probe.h"
#include "tests/support/gui/window_probe.h"
#include "tests/support/scoped_env.h"
#include "tests/support/source_dir.h"
#include "tests/support/temp_folder.h"
#include "ui/app/app_model.h"
#include "ui/app/design_answer.h"
#include "ui/app/edits/order_edits.h"
#include "ui/app/tests/ui_test_server.h"
#include "ui/bridge/sheet/sheet_window.h"
#include "ui/bridge/start.h"
#include "ui/bridge/ui_thread.h"
#include "ui/core/sheet_drawing.h"

namespace kolvo::ui::bridge {
namespace decals_window_test {

// The work colour the sheet draws cuts and engraving in, with the edge
// smoothing around its lines.
double work_share() {
  constexpr std::array<int, 3> kWork{(kWorkColour >> 16) & 0xff, (kWorkColour >> 8) & 0xff, kWorkColour & 0xff};
  return gui_test::colour_share("main_window", "sheet_canvas", kWork, 60).value_or(-1);
}

void pump(int milliseconds) {
  gui_test::wait_for([] { return false; }, std::chrono::milliseconds(milliseconds));
}

class DecalsWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    close_windows();
    if (model_) model_->context->close_lanes();
    model_.reset();
  }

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
  // The outline row whose selection passes `match`.
  template <class Match>
  std::optional<int> row_where(Match match) {
    std::lock_guard guard(model_->editor->lock);
    for (std::size_t i = 0; i < model_->editor->rows.size(); ++i)
      if (match(model_->editor->rows[i].selection)) return static_cast<int>(i);
    return std::nullopt;
  }
  std::optional<client::DesignItemView> held_item(const std::string& id) {
    std::lock_guard guard(model_->editor->lock);
    if (!model_->editor->design) return std::nullopt;
    for (const client::DesignItemView& item : model_->editor->design->items)
      if (item.id == id) return item;
    return std::nullopt;
  }

  test_support::TempFolder home_;
  test_support::ScopedEnv home_env_{"HOME", home_.path()};
  test_server::Served served_;
  std::shared_ptr<AppModel> model_;
};

TEST_F(DecalsWindowTest, ANewDecalIsEngravedAndADroppedItemChangesOrder) {
  ASSERT_TRUE(served_.server);
  Result<std::shared_ptr<AppModel>> started = start_ui(
      UiStartArgs{served_.client(), std::filesystem::path(home_.path()) / ".kolvo", "", std::nullopt});
  ASSERT_TRUE(started) << started.error().message;
  model_ = *started;
  const std::filesystem::path design = std::filesystem::path(home_.path()) / "workshop.kolvo";
  std::filesystem::copy_file(std::filesystem::path(KOLVO_SOURCE_DIR) / "examples" / "workshop.kolvo", design);
  client::ClientResult<client::DesignView> loaded = client::load_design(served_.client(), design.string());
  ASSERT_TRUE(loaded) << loaded.error().text();
  apply_design_answer(*model_, *loaded);
  ASSERT_TRUE(gui_test::show_tab("main_window", "sidebar", "Items"));

  // A placed part of a plate, big enough for the 20 mm text box.
  std::string plate;
  for (const client::DesignItemView& item : loaded->items)
    if (item.product == "plate" && plate.empty()) plate = item.id;
  ASSERT_FALSE(plate.empty());
  const auto plate_part = [&](const OutlineSelection& s) {
    const auto* part = std::get_if<OutlineSelection::Part>(&s.row);
    return part && part->item.id == plate && part->width >= 40 && part->height >= 40;
  };
  ASSERT_TRUE(gui_test::wait_for([&] { return row_where(plate_part) && sheet_settled(); }, std::chrono::seconds(60)));
  const std::size_t decals_before = held_item(plate)->decals.size();
  ASSERT_TRUE(gui_test::click_tree_row("main_window", "outline_tree", *row_where(plate_part)));
  ASSERT_TRUE(gui_test::wait_for([] { return gui_test::widget_enabled("main_window", "add_decal") == true; }));
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_settled(); }, std::chrono::seconds(30)));
  pump(300);
  const double bare = work_share();

  // "+ Add decal": the decal's row, selected, and its card with the text.
  ASSERT_TRUE(gui_test::click_button("main_window", "add_decal"));
  const auto new_decal = [&](const OutlineSelection& s) {
    const auto* decal = std::get_if<OutlineSelection::Decal>(&s.row);
    return decal && decal->item.id == plate && decal->decal.payload == "TEXT";
  };
  ASSERT_TRUE(gui_test::wait_for([&] { return row_where(new_decal).has_value(); }, std::chrono::seconds(30)));
  ASSERT_TRUE(gui_test::wait_for(
      [] { return gui_test::widget_enabled("main_window", "payload") == true; }, std::chrono::seconds(10)));
  EXPECT_EQ(held_item(plate)->decals.size(), decals_before + 1);

  // "HELLO" typed as the payload reaches the server and is engraved.
  ASSERT_TRUE(gui_test::type_line("main_window", "payload", "HELLO"));
  ASSERT_TRUE(gui_test::wait_for(
      [&] {
        const std::optional<client::DesignItemView> item = held_item(plate);
        return item && std::ranges::any_of(item->decals, [](const client::Decal& d) { return d.payload == "HELLO"; });
      },
      std::chrono::seconds(30)));
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_settled(); }, std::chrono::seconds(30)));
  pump(300);
  EXPECT_GT(work_share(), bare + 0.0002) << "the text's strokes are drawn on the part";
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_decal_hello"));

  // A new order, and a tray dragged onto its row: the tray moves into it.
  std::string tray;
  for (const client::DesignItemView& item : loaded->items)
    if (item.product == "tray" && tray.empty()) tray = item.id;
  add_order(*model_->editor, "7");
  const auto order_row = [&] {
    return row_where([](const OutlineSelection& s) {
      const auto* order = std::get_if<OutlineSelection::Order>(&s.row);
      return order && order->name == "7";
    });
  };
  const auto tray_row = [&] {
    return row_where([&](const OutlineSelection& s) {
      const auto* item = std::get_if<OutlineSelection::Item>(&s.row);
      return item && item->item.id == tray;
    });
  };
  ASSERT_TRUE(gui_test::wait_for([&] { return order_row().has_value(); }));
  pump(200);
  ASSERT_TRUE(gui_test::drop_tree_row("main_window", "outline_tree", *tray_row(), *order_row(), true));
  ASSERT_TRUE(gui_test::wait_for(
      [&] {
        const std::optional<client::DesignItemView> item = held_item(tray);
        return item && item->order == "7";
      },
      std::chrono::seconds(30)));
  // In the rebuilt outline the tray hangs under the order "7".
  ASSERT_TRUE(gui_test::wait_for([&] { return order_row() && tray_row() && *tray_row() > *order_row(); }));
  const std::vector<std::string> rows = gui_test::tree_rows("main_window", "outline_tree");
  const std::size_t order_at = static_cast<std::size_t>(*order_row());
  ASSERT_LT(order_at + 1, rows.size());
  EXPECT_TRUE(rows[order_at].starts_with("0 Order 7")) << rows[order_at];
  EXPECT_TRUE(rows[order_at + 1].starts_with("1 tray")) << rows[order_at + 1];
  pump(300);
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_item_dropped"));
}

}  // namespace decals_window_test
}  // namespace kolvo::ui::bridge
