// The Items tab under Xvfb on the example design: a click on an item row
// shows its card, a length typed into its form reaches the server after the
// pause and the sheet is drawn again from the answer, the card showing the
// new value; unticking the item takes its parts off the sheet; a text the
// length field cannot take is refused beside it with nothing sent; a length
// edited at a size preset makes the size Custom; the status line keeps what
// an open, a save and a new design said.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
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
#include "ui/app/edits/item_events.h"
#include "ui/app/shell/design_files.h"
#include "ui/app/tests/ui_test_server.h"
#include "ui/bridge/window_tests/example_window.h"
#include "ui/bridge/sheet/draw_list.h"
#include "ui/bridge/sheet/sheet_window.h"
#include "ui/bridge/start.h"
#include "ui/bridge/ui_thread.h"

namespace kolvo::ui::bridge {
namespace items_window_test {

constexpr std::array<int, 3> kBoard{kBoardFill[0], kBoardFill[1], kBoardFill[2]};

double board_share() { return gui_test::colour_share("main_window", "sheet_canvas", kBoard).value_or(-1); }

using window_testing::pump;

class ItemsWindowTest : public window_testing::ExampleWindowTest {
 protected:
  std::optional<int> item_row(const std::string& id) {
    return row_where([&](const OutlineSelection& s) {
      const auto* item = std::get_if<OutlineSelection::Item>(&s.row);
      return item && item->item.id.text() == id;
    });
  }
  bool catalog_loaded(const std::string& product) {
    std::lock_guard guard(model_->editor->lock);
    return model_->editor->product_forms.contains(product);
  }
};

TEST_F(ItemsWindowTest, ACommittedValueRedrawsTheSheetAndAnUntickedItemLeavesIt) {
  const std::optional<client::DesignView> loaded = start_on_the_example();
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(gui_test::wait_for([&] { return catalog_loaded("project_box") && sheet_settled(); }, std::chrono::seconds(60)));

  // The project box, 160 mm long (a product without size presets, whose
  // length is the user's to give).
  std::string box;
  for (const client::DesignItemView& item : loaded->items)
    if (item.product == "project_box" && box.empty()) box = item.id.text();
  ASSERT_FALSE(box.empty());
  const std::optional<int> row = item_row(box);
  ASSERT_TRUE(row);
  ASSERT_TRUE(gui_test::show_tab("main_window", "sidebar", "Items"));
  pump(100);
  ASSERT_TRUE(gui_test::click_tree_row("main_window", "outline_tree", *row));
  ASSERT_TRUE(gui_test::wait_for([] { return gui_test::number_value("main_window", "param_L").has_value(); }));
  EXPECT_EQ(gui_test::number_value("main_window", "param_L"), 160.0);
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_settled(); }, std::chrono::seconds(30)));
  pump(300);
  const double before = board_share();
  EXPECT_GT(before, 0.1);
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_items_before"));

  // A longer box: after the pause, one PATCH; the answer re-nests and the
  // sheet is drawn again with less of the boards bare.
  ASSERT_TRUE(gui_test::type_number("main_window", "param_L", "320"));
  ASSERT_TRUE(gui_test::wait_for(
      [&] {
        const std::optional<client::DesignItemView> item = held_item(box);
        return item && item->params.contains("L") && item->params["L"] == 320;
      },
      std::chrono::seconds(30)));
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_settled(); }, std::chrono::seconds(30)));
  pump(300);
  const double longer = board_share();
  EXPECT_LT(longer, before - 0.002) << "the longer box's parts cover more of the boards";
  EXPECT_EQ(gui_test::number_value("main_window", "param_L"), 320.0) << "the card shows the value";
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_items_longer"));

  // Unticked, the box is parked: its parts leave the sheet.
  const std::optional<int> ticked_row = item_row(box);
  ASSERT_TRUE(ticked_row);
  ASSERT_TRUE(gui_test::set_tree_row_checked("main_window", "outline_tree", *ticked_row, false));
  ASSERT_TRUE(gui_test::wait_for(
      [&] {
        const std::optional<client::DesignItemView> item = held_item(box);
        return item && !item->enabled;
      },
      std::chrono::seconds(30)));
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_settled(); }, std::chrono::seconds(30)));
  pump(300);
  EXPECT_GT(board_share(), longer + 0.002) << "the parked box's parts are off the boards";
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_items_unticked"));
}

// The project box's card: Tab walks it as the screen shows it, top to
// bottom (the tab bar above Qty first, the product's fields after the card's
// own rows), and every field of the tab starts at one x.
TEST_F(ItemsWindowTest, TheItemCardIsOneColumnWalkedTopToBottom) {
  const std::optional<client::DesignView> loaded = start_on_the_example();
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(gui_test::wait_for([&] { return catalog_loaded("project_box") && sheet_settled(); }, std::chrono::seconds(60)));
  std::string box;
  for (const client::DesignItemView& item : loaded->items)
    if (item.product == "project_box" && box.empty()) box = item.id.text();
  const std::optional<int> row = item_row(box);
  ASSERT_TRUE(row);
  ASSERT_TRUE(gui_test::show_tab("main_window", "sidebar", "Items"));
  pump(100);
  ASSERT_TRUE(gui_test::click_tree_row("main_window", "outline_tree", *row));
  ASSERT_TRUE(gui_test::wait_for([] { return gui_test::number_value("main_window", "param_L").has_value(); }));
  pump(300);
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_item_card_column"));

  const std::set<std::string> own_rows{"quantity", "presets", "fits_in", "full_height", "fill_finish", "item_stock"};
  ASSERT_TRUE(gui_test::press_key("main_window", "quantity", "Shift+Tab"));
  EXPECT_EQ(gui_test::focused_child("main_window"), "qt_tabwidget_tabbar") << "the tab bar comes before Qty";
  std::vector<std::string> walked{"quantity"};
  for (int i = 0; i < 8 && !walked.back().starts_with("param_"); ++i) {
    ASSERT_TRUE(gui_test::press_key("main_window", walked.back(), "Tab")) << walked.back();
    walked.push_back(gui_test::focused_child("main_window").value_or("(none)"));
  }
  ASSERT_TRUE(walked.back().starts_with("param_")) << "Tab never reached the product's fields";
  for (std::size_t i = 0; i + 1 < walked.size(); ++i) EXPECT_TRUE(own_rows.contains(walked[i])) << walked[i];

  const std::optional<int> left = gui_test::widget_left("main_window", "quantity");
  ASSERT_TRUE(left);
  for (const char* field : {"fill_finish", "param_L", "param_W", "param_H"})
    EXPECT_EQ(gui_test::widget_left("main_window", field), left) << field;
}

// Texts the length field cannot take as a whole: each is refused beside the
// field, which keeps 160, and no edit reaches the server.
TEST_F(ItemsWindowTest, AJunkNumberIsRefusedBesideTheFieldAndNothingIsSent) {
  const std::optional<client::DesignView> loaded = start_on_the_example();
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(gui_test::wait_for([&] { return catalog_loaded("project_box") && sheet_settled(); }, std::chrono::seconds(60)));
  std::string box;
  for (const client::DesignItemView& item : loaded->items)
    if (item.product == "project_box" && box.empty()) box = item.id.text();
  ASSERT_FALSE(box.empty());
  const std::optional<int> row = item_row(box);
  ASSERT_TRUE(row);
  ASSERT_TRUE(gui_test::show_tab("main_window", "sidebar", "Items"));
  pump(100);
  ASSERT_TRUE(gui_test::click_tree_row("main_window", "outline_tree", *row));
  ASSERT_TRUE(gui_test::wait_for([] { return gui_test::number_value("main_window", "param_L").has_value(); }));
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_settled(); }, std::chrono::seconds(30)));
  const std::int32_t revision = loaded->revision;

  served_.requests->clear();
  for (const char* junk : {"1e308", "99999999", "abc", "NaN", "-1", "0"}) {
    ASSERT_TRUE(gui_test::type_number("main_window", "param_L", junk));
    pump(50);
    EXPECT_EQ(gui_test::number_value("main_window", "param_L"), 160.0) << junk;
    const std::optional<std::string> said = gui_test::label_text("main_window", "param_L_refusal");
    ASSERT_TRUE(said) << junk;
    EXPECT_TRUE(said->starts_with("Length: a number from ") && said->ends_with(" mm")) << *said;
  }
  // Past the edit pause: nothing was sent and the design is as it was.
  pump(1500);
  EXPECT_EQ(served_.requests->count("PATCH", ""), 0u);
  EXPECT_EQ(held_item(box)->params["L"], 160);
  {
    std::lock_guard guard(model_->editor->lock);
    ASSERT_TRUE(model_->editor->design);
    EXPECT_EQ(model_->editor->design->revision, revision);
  }
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_number_refused"));
}

// A tray at a size preset: its card shows the preset, not the sizes it
// holds. A length edited for it all the same (the editor's entry every card
// goes through) takes the size to Custom with the preset's other sizes, as
// the form's rule says, rather than being taken back by the preset.
TEST_F(ItemsWindowTest, ALengthEditedAtASizePresetMakesTheSizeCustom) {
  const std::optional<client::DesignView> loaded = start_on_the_example();
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(gui_test::wait_for([&] { return catalog_loaded("tray") && sheet_settled(); }, std::chrono::seconds(60)));
  std::string tray;
  for (const client::DesignItemView& item : loaded->items)
    if (item.product == "tray" && item.params.contains("SIZE") && item.params["SIZE"] == "desk") tray = item.id.text();
  ASSERT_FALSE(tray.empty()) << "the example holds a desk-drawer tray";
  const std::optional<int> row = item_row(tray);
  ASSERT_TRUE(row);
  ASSERT_TRUE(gui_test::show_tab("main_window", "sidebar", "Items"));
  pump(100);
  ASSERT_TRUE(gui_test::click_tree_row("main_window", "outline_tree", *row));
  ASSERT_TRUE(gui_test::wait_for([] { return gui_test::number_value("main_window", "param_L").has_value(); }));
  pump(300);
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_tray_at_a_preset"));
  edit_selected_item_param(*model_->editor, "L", nlohmann::ordered_json(320));
  ASSERT_TRUE(gui_test::wait_for(
      [&] {
        const std::optional<client::DesignItemView> item = held_item(tray);
        return item && item->params.contains("SIZE") && item->params["SIZE"] == "custom";
      },
      std::chrono::seconds(30)));
  const std::optional<client::DesignItemView> item = held_item(tray);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->params["L"], 320);
  EXPECT_EQ(item->params["W"], 220) << "the preset's other sizes stay";
  EXPECT_EQ(item->params["H"], 40);
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_settled(); }, std::chrono::seconds(30)));
  EXPECT_EQ(gui_test::number_value("main_window", "param_L"), 320.0);
  pump(300);
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_tray_custom"));
}

bool status_says(const std::string& text) {
  const std::optional<gui_test::WindowFacts> facts = gui_test::window_facts("main_window");
  return facts && std::ranges::find(facts->label_texts, text) != facts->label_texts.end();
}

// What an open, a save and a new design said stays on the status line
// through the nest and the sheet's redraw that follow, until a newer message.
TEST_F(ItemsWindowTest, TheStatusLineKeepsWhatHappenedUntilANewerMessage) {
  ASSERT_TRUE(start_on_the_example());
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_settled(); }, std::chrono::seconds(60)));
  const std::filesystem::path design = std::filesystem::path(home_.path()) / "workshop.kolvo";

  open_design_path(*model_, design);
  ASSERT_TRUE(gui_test::wait_for([] { return status_says("Opened workshop.kolvo"); }, std::chrono::seconds(30)));
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_settled(); }, std::chrono::seconds(60)));
  pump(2000);
  EXPECT_TRUE(status_says("Opened workshop.kolvo"));

  save_design(*model_);
  ASSERT_TRUE(gui_test::wait_for([] { return status_says("Saved workshop.kolvo"); }, std::chrono::seconds(30)));
  pump(2000);
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_settled(); }, std::chrono::seconds(60)));
  EXPECT_TRUE(status_says("Saved workshop.kolvo"));
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_status_after_save"));

  start_new_design(*model_);
  ASSERT_TRUE(gui_test::wait_for([] { return status_says("New design"); }, std::chrono::seconds(30)));
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_settled(); }, std::chrono::seconds(60)));
  pump(2000);
  EXPECT_TRUE(status_says("New design"));
}

}  // namespace items_window_test
}  // namespace kolvo::ui::bridge
