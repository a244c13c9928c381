// The part card and the outline's drop under Xvfb on the example design: a
// part's "+ Add decal" makes the decal's row and opens its card, a payload
// typed there engraves the part on the sheet, and an item dropped on a new
// order's row moves into that order. Qt hands a drop only to the target of
// a drag it runs itself, which synthetic input does not start, so the drop
// is the tree's own report of it (`Events::outline_drop` with the rows).
#include <gtest/gtest.h>

#include <cmath>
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
#include "ui/bridge/window_tests/example_window.h"
#include "ui/bridge/sheet/sheet_window.h"
#include "ui/bridge/event_routers.h"
#include "ui/bridge/start.h"
#include "ui/bridge/ui_thread.h"
#include "ui/core/sheet_drawing.h"

namespace kolvo::ui::bridge {
namespace decals_window_test {

using window_testing::pump;

class DecalsWindowTest : public window_testing::ExampleWindowTest {
 protected:
  // The engraving in the drawing the sheet shows: the length of the path
  // data drawn in the laser's colour. (At the sheet's scale a 20 mm text is
  // a few pixels, fewer than a re-nest moves, so the drawing is counted.)
  std::size_t engraving_drawn() {
    std::lock_guard guard(model_->sheet->lock);
    std::size_t length = 0;
    if (model_->sheet->drawing)
      for (const DrawnPath& path : model_->sheet->drawing->paths)
        if (path.colour == kLaserColour) length += path.d.size();
    return length;
  }
};

TEST_F(DecalsWindowTest, ANewDecalIsEngravedAndADroppedItemChangesOrder) {
  const std::optional<client::DesignView> loaded = start_on_the_example();
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(gui_test::show_tab("main_window", "sidebar", "Items"));

  // A placed part of a plate, big enough for the 20 mm text box.
  std::string plate;
  for (const client::DesignItemView& item : loaded->items)
    if (item.product == "plate" && plate.empty()) plate = item.id.text();
  ASSERT_FALSE(plate.empty());
  const auto plate_part = [&](const OutlineSelection& s) {
    const auto* part = std::get_if<OutlineSelection::Part>(&s.row);
    return part && part->item.id.text() == plate && part->width >= 40 && part->height >= 40;
  };
  const auto plate_size = [&] {
    std::lock_guard guard(model_->editor->lock);
    const auto& rows = model_->editor->rows;
    for (const OutlineRow& row : rows)
      if (const auto* part = std::get_if<OutlineSelection::Part>(&row.selection.row); part && plate_part(row.selection))
        return std::pair{part->width, part->height};
    return std::pair{0.0, 0.0};
  };
  ASSERT_TRUE(gui_test::wait_for([&] { return row_where(plate_part) && sheet_settled(); }, std::chrono::seconds(60)));
  const std::size_t decals_before = held_item(plate)->decals.size();
  const std::size_t bare = engraving_drawn();
  ASSERT_GT(bare, 0u) << "the example engraves on the laser";
  ASSERT_TRUE(gui_test::click_tree_row("main_window", "outline_tree", *row_where(plate_part)));
  ASSERT_TRUE(gui_test::wait_for([] { return gui_test::widget_enabled("main_window", "add_decal") == true; }));

  // "+ Add decal": the decal's row, selected, and its card with the text.
  ASSERT_TRUE(gui_test::click_button("main_window", "add_decal"));
  const auto new_decal = [&](const OutlineSelection& s) {
    const auto* decal = std::get_if<OutlineSelection::Decal>(&s.row);
    return decal && decal->item.id.text() == plate && decal->decal.payload == "TEXT";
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
  // Across most of the part, so that its strokes show at the sheet's scale.
  const auto [width, height] = plate_size();
  ASSERT_TRUE(gui_test::type_number("main_window", "width", std::to_string(std::floor(width * 0.8))));
  ASSERT_TRUE(gui_test::type_number("main_window", "height", std::to_string(std::floor(height * 0.6))));
  ASSERT_TRUE(gui_test::wait_for(
      [&] {
        const std::optional<client::DesignItemView> item = held_item(plate);
        return item && std::ranges::any_of(item->decals, [&](const client::Decal& d) {
                 return d.payload == "HELLO" && d.height == std::floor(height * 0.6);
               });
      },
      std::chrono::seconds(30)));
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_settled(); }, std::chrono::seconds(30)));
  pump(300);
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_decal_hello"));
  EXPECT_GT(engraving_drawn(), bare + 200) << "the text's strokes are drawn on the part";

  // A new order, and a tray dragged onto its row: the tray moves into it.
  std::string tray;
  for (const client::DesignItemView& item : loaded->items)
    if (item.product == "tray" && tray.empty()) tray = item.id.text();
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
      return item && item->item.id.text() == tray;
    });
  };
  ASSERT_TRUE(gui_test::wait_for([&] { return order_row().has_value(); }));
  pump(200);
  OutlineEventRouter(ui_thread_state().events_slot()).outline_drop(*tray_row(), *order_row(), true);
  ASSERT_TRUE(gui_test::wait_for(
      [&] {
        const std::optional<client::DesignItemView> item = held_item(tray);
        return item && item->order == "7";
      },
      std::chrono::seconds(30))) << [] {
    std::string all;
    const std::optional<gui_test::WindowFacts> facts = gui_test::window_facts("main_window");
    for (const std::string& t : facts ? facts->label_texts : std::vector<std::string>{}) all += t + " | ";
    return all;
  }();
  // In the rebuilt outline the tray hangs under the order "7".
  ASSERT_TRUE(gui_test::wait_for([&] { return order_row() && tray_row() && *tray_row() > *order_row(); }));
  const std::vector<std::string> rows = gui_test::tree_rows("main_window", "outline_tree");
  const std::size_t order_at = static_cast<std::size_t>(*order_row());
  ASSERT_LT(order_at + 1, rows.size());
  EXPECT_TRUE(rows[order_at].starts_with("0 Order 7")) << rows[order_at];
  EXPECT_TRUE(rows[order_at + 1].starts_with("1 tray")) << rows[order_at + 1];
  ASSERT_TRUE(gui_test::click_tree_row("main_window", "outline_tree", *order_row()));
  // The move re-nests the sheet in two orders, which takes seconds: the
  // picture shows the sheet it lands on, and the tear-down does not wait
  // behind that nest unseen.
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_settled(); }, std::chrono::seconds(120)))
      << "the sheet of the design with the new order never settled";
  pump(300);
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_item_dropped"));
}

}  // namespace decals_window_test
}  // namespace kolvo::ui::bridge
