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
#include <vector>

#include "client/calls_design.h"
#include "tests/support/gui/dialog_probe.h"
#include "tests/support/gui/window_probe.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_override.h"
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

// The sentence standing under the field named `field`, or empty.
std::string shown_sentence(const std::string& field) {
  const std::string label = field + "_refusal";
  if (!gui_test::widget_left("main_window", label)) return "";
  return gui_test::label_text("main_window", label).value_or("");
}

// Whether every edit the window made has been answered.
bool edits_settled(AppModel& model) {
  {
    std::lock_guard guard(model.editor->lock);
    if (!model.editor->pending_item_edits.empty() || model.editor->item_edit_in_flight) return false;
  }
  return model.gate->pending_count() == 0;
}

// Under German, the project box's quantity typed key by key, each key after
// the edit pause, so the server's answer to the keys before it arrives
// while the user types: after each text the design on the server holds what
// was typed, or, for a text the box refuses, the quantity from before the
// edit, with the sentence under the box; no key is lost to an answer.
TEST_F(ItemsWindowTest, UnderGermanTheQuantityTypedKeyByKeyIsWhatTheDesignHolds) {
  const test_support::ScopedOverride<std::string> german(gui_test::exchange_default_locale, "de_DE");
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
  ASSERT_TRUE(gui_test::wait_for([] { return gui_test::number_value("main_window", "quantity").has_value(); }));
  const auto served_quantity = [&]() -> std::int32_t {
    const client::ClientResult<client::DesignView> read = client::get_design(served_.client(), loaded->id);
    if (!read) return -1;
    for (const client::DesignItemView& item : read->items)
      if (item.id.text() == box) return item.quantity;
    return -1;
  };
  const std::int32_t before = served_quantity();
  ASSERT_GT(before, 0);

  const struct {
    const char* typed;
    std::int32_t quantity;  // 0: the quantity from before
    const char* sentence;
  } cases[] = {
      {"1.000", 0, "Qty: write 1 or 1000 (the point may mean either)"},
      {"3.5", 0, "Qty: a whole number from 1 to 9999"},
      {"12", 12, ""},
      {"1.000", 12, "Qty: write 1 or 1000 (the point may mean either)"},
  };
  bool shot = false;
  for (const auto& c : cases) {
    const std::int32_t expected = c.quantity == 0 ? before : c.quantity;
    ASSERT_TRUE(gui_test::press_key("main_window", "quantity", "Ctrl+A"));
    for (const char* key = c.typed; *key != '\0'; ++key) {
      ASSERT_TRUE(gui_test::type_keys("main_window", "quantity", std::string(1, *key)));
      pump(400);  // past the edit pause: this key's edit goes out and is answered
    }
    EXPECT_EQ(gui_test::field_text("main_window", "quantity"), c.typed) << "no key lost to an answer";
    EXPECT_EQ(shown_sentence("quantity"), c.sentence) << c.typed;
    if (!shot && *c.sentence != '\0') {
      EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_quantity_refused"));
      shot = true;
    }
    ASSERT_TRUE(gui_test::press_key("main_window", "quantity", "Return"));
    ASSERT_TRUE(gui_test::wait_for([&] { return edits_settled(*model_); }, std::chrono::seconds(30)));
    pump(300);
    ASSERT_TRUE(gui_test::wait_for([&] { return edits_settled(*model_); }, std::chrono::seconds(30)));
    EXPECT_EQ(served_quantity(), expected) << c.typed;
    EXPECT_EQ(gui_test::number_value("main_window", "quantity"), expected) << c.typed;
    EXPECT_EQ(shown_sentence("quantity"), c.sentence) << c.typed << ", after Enter";
  }

  // Escape gives an edit up: the quantity typed key by key goes back to 12
  // on the server, and a length typed and escaped is not committed by the
  // Tab after it.
  ASSERT_TRUE(gui_test::press_key("main_window", "quantity", "Ctrl+A"));
  for (const char key : std::string("45")) {
    ASSERT_TRUE(gui_test::type_keys("main_window", "quantity", std::string(1, key)));
    pump(400);
  }
  ASSERT_TRUE(gui_test::press_key("main_window", "quantity", "Escape"));
  ASSERT_TRUE(gui_test::wait_for([&] { return edits_settled(*model_); }, std::chrono::seconds(30)));
  pump(300);
  ASSERT_TRUE(gui_test::wait_for([&] { return edits_settled(*model_); }, std::chrono::seconds(30)));
  EXPECT_EQ(served_quantity(), 12);
  EXPECT_EQ(gui_test::field_text("main_window", "quantity"), "12");

  ASSERT_TRUE(gui_test::press_key("main_window", "param_L", "Ctrl+A"));
  ASSERT_TRUE(gui_test::type_keys("main_window", "param_L", "250"));
  ASSERT_TRUE(gui_test::press_key("main_window", "param_L", "Escape"));
  EXPECT_EQ(gui_test::field_text("main_window", "param_L"), "160");
  ASSERT_TRUE(gui_test::press_key("main_window", "param_L", "Tab"));
  pump(600);
  ASSERT_TRUE(gui_test::wait_for([&] { return edits_settled(*model_); }, std::chrono::seconds(30)));
  const client::ClientResult<client::DesignView> read = client::get_design(served_.client(), loaded->id);
  ASSERT_TRUE(read);
  for (const client::DesignItemView& item : read->items)
    if (item.id.text() == box) {
      EXPECT_EQ(item.params["L"], 160) << "the escaped 250 never reached the design";
    }
}

// The Setup tab's stock form under a locale: each text typed into a field
// and finished with Enter, then the default stock's value read from the
// server and the sentence under the field. Texts of one locale in order.
struct SetupCase {
  const char* field;  // the stock setting
  const char* typed;
  double value;          // what the server holds after it
  const char* sentence;  // under the field after it ("" none)
  const char* gone = nullptr;  // a field shown beside it whose sentence the commit took down
};

class SetupWindowTest : public window_testing::ExampleWindowTest {
 protected:
  // `laser`: the stock's machining is made Laser first, so the kerf's row shows.
  void run_cases(const char* locale, const std::vector<SetupCase>& cases, const char* screenshot, bool laser = false) {
    const test_support::ScopedOverride<std::string> scoped(gui_test::exchange_default_locale, locale);
    const std::optional<client::DesignView> loaded = start_on_the_example();
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(gui_test::wait_for([&] { return sheet_settled(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(gui_test::show_tab("main_window", "sidebar", "Setup"));
    pump(200);
    if (laser) {
      ASSERT_TRUE(gui_test::choose_combo_entry("main_window", "param_MACHINING", 2));
      ASSERT_TRUE(gui_test::wait_for([&] { return model_->gate->pending_count() == 0 && sheet_settled(); },
                                     std::chrono::seconds(60)));
      pump(200);
    }
    const auto served = [&](const std::string& key) -> double {
      const client::ClientResult<client::DesignView> read = client::get_design(served_.client(), loaded->id);
      if (!read || !read->stock.contains(key) || !read->stock[key].is_number()) return -1;
      return read->stock[key].get<double>();
    };
    bool shot = false;
    for (const SetupCase& c : cases) {
      const std::string field = std::string("param_") + c.field;
      const std::string where = std::string(c.typed) + " in " + c.field + " under " + locale;
      // The form's page of the field's group: Board or Machining.
      ASSERT_TRUE(gui_test::show_tab("main_window", "param_tabs", std::string(c.field) == "SHEET_L" ? "Board" : "Machining"));
      ASSERT_TRUE(gui_test::type_number("main_window", field, c.typed)) << where;
      ASSERT_TRUE(gui_test::wait_for([&] { return model_->gate->pending_count() == 0; }, std::chrono::seconds(30)));
      pump(200);
      ASSERT_TRUE(gui_test::wait_for([&] { return model_->gate->pending_count() == 0; }, std::chrono::seconds(30)));
      EXPECT_EQ(served(c.field), c.value) << where;
      EXPECT_EQ(shown_sentence(field), c.sentence) << where;
      if (c.gone != nullptr) {
        const std::string other = std::string("param_") + c.gone;
        EXPECT_TRUE(gui_test::widget_left("main_window", other).has_value()) << other << " is shown";
        EXPECT_TRUE(gui_test::label_text("main_window", other + "_refusal").has_value()) << other << " refused before";
        EXPECT_EQ(shown_sentence(other), "") << where << " leaves " << other << "'s sentence";
      }
      if (!shot && *c.sentence != '\0') {
        EXPECT_TRUE(gui_test::save_window_screenshot("main_window", screenshot));
        shot = true;
      }
    }
  }
};

// The program's own default cutter typed with a point is taken; a kerf of
// 2.440 is refused, and its sentence goes when a value is committed elsewhere.
TEST_F(SetupWindowTest, UnderGermanTheRangeReadsThePointAndASentenceGoesWithTheNextCommit) {
  run_cases("de_DE",
            {
                {"TOOL", "6", 6, ""},
                {"TOOL", "3.175", 3.175, ""},
                {"TOOL", "3,175", 3.175, ""},
                {"KERF", "0.2", 0.2, ""},
                {"KERF", "0,15", 0.15, ""},
                {"KERF", "2.440", 0.15, "Laser kerf: a number from 0 to 1 mm"},
                {"TOOL", "4", 4, "", "KERF"},
                {"KERF", "0.2 mm", 0.2, ""},
                {"SHEET_L", "2.440", 600, "Board length: write 2440 without thousands separators"},
                {"SHEET_L", "1.000,5", 600, "Board length: write 1000,5 without thousands separators"},
            },
            "bridge_setup_refused_de", true);
}

// Spaces and units under French: "1 000" is refused naming the space (a
// space is never taken as a group separator), the unit the field shows is
// taken.
TEST_F(SetupWindowTest, UnderFrenchASpaceOrAUnitIsNamedOrTaken) {
  run_cases("fr_FR",
            {
                {"SHEET_L", "1 000", 600, "Board length: write 1000 without the space"},
                {"SHEET_L", "1\u00A0000", 600, "Board length: write 1000 without the space"},
                {"SHEET_L", "1000 mm", 1000, ""},
                {"SHEET_L", "900 cm", 1000, "Board length: a number from 10 to 3000 mm, without \u201Ccm\u201D"},
                {"KERF", "0.2 mm", 0.2, ""},
                {"KERF", "0,25", 0.25, ""},
            },
            "bridge_setup_refused_fr", true);
}

// Arabic-Indic digits and the Arabic decimal sign read as the digits they are.
TEST_F(SetupWindowTest, UnderArabicTheLocalesDigitsRead) {
  run_cases("ar_EG",
            {
                {"TOOL", "\u0663\u066B\u0661\u0667\u0665", 3.175, ""},
                {"TOOL", "\u0666", 6, ""},
                {"TOOL", "3.175", 3.175, ""},
                {"KERF", "\u0662\u066B\u0664", 0.2, "Laser kerf: a number from \u0660 to \u0661 mm"},
            },
            "bridge_setup_refused_ar");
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
