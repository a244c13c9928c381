// The real window under Xvfb on a copy of the example design, used from the
// keyboard and the wheel as a user does: a value still being typed (no
// Return, no Tab) when a command reads, saves or ends the design is taken
// first, or the command is refused with the field's sentence; a design,
// stock or item replaced under it by another client gets none of it; the
// wheel turns only the focused field; Escape shows what the design holds
// now; a refusal's sentence moves no row; a pasted line break in a one-line
// field is a space; a read-only design says so at open and a refused save
// offers Save As. What the user did is read back from the design file with
// the sqlite3 program, or from the server.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <clocale>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/float_text.h"
#include "cam_client/testing/stand_in/stand_in.h"
#include "client/calls_design.h"
#include "tests/support/gui/dialog_probe.h"
#include "tests/support/gui/window_probe.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"
#include "ui/app/app_model.h"
#include "ui/app/design_answer.h"
#include "ui/app/shell/design_files.h"
#include "ui/app/shell/recent_files.h"
#include "ui/app/tests/ui_test_server.h"
#include "ui/bridge/event_routers.h"
#include "ui/bridge/ui_thread.h"
#include "ui/bridge/window_tests/example_window.h"

namespace kolvo::ui::bridge {
namespace typed_value_window_test {

using namespace std::chrono_literals;
using gui_test::wait_for;
using window_testing::pump;

// What sqlite3 prints for `sql` over `file`, without the final line break.
std::string query(const std::filesystem::path& file, const std::string& sql) {
  test_support::CommandRun run = test_support::run_program({"sqlite3", "-readonly", file.string(), sql});
  EXPECT_EQ(run.status, 0) << run.output;
  while (!run.output.empty() && run.output.back() == '\n') run.output.pop_back();
  return run.output;
}

std::string status_line() {
  const std::optional<gui_test::WindowFacts> facts = gui_test::window_facts("main_window");
  return facts && !facts->label_texts.empty() ? facts->label_texts.front() : std::string();
}

bool shows_label_starting(const std::string& start) {
  const std::optional<gui_test::WindowFacts> facts = gui_test::window_facts("main_window");
  return facts && std::ranges::any_of(facts->label_texts, [&](const std::string& t) { return t.starts_with(start); });
}

bool is_save_question(const gui_test::ModalFacts& facts) {
  return facts.kind == "QMessageBox" && facts.text.starts_with("Save changes to this design");
}

// A stock parameter of the first stock, as the file holds it.
std::string stock_param_sql(const std::string& key) {
  return "select coalesce(integer_value, real_value, text_value) from param where key = '" + key +
         "' and set_id = (select param_set from stock where position = 0)";
}

class TypedValueWindowTest : public window_testing::ExampleWindowTest {
 protected:
  // A stand-in CAM application for the whole suite, named before any
  // test's server starts: without one the CAM page takes no typing.
  static void SetUpTestSuite() {
    Result<std::unique_ptr<cam_client::testing::CamStandIn>> started = cam_client::testing::CamStandIn::start();
    ASSERT_TRUE(started) << started.error().message;
    cam_ = std::move(*started);
    cam_url_.emplace("KOLVO_QUORVANE_URL", cam_->url());
  }
  static void TearDownTestSuite() {
    cam_url_.reset();
    if (cam_) cam_->stop();
    cam_.reset();
  }
  void SetUp() override { gui_test::use_qt_dialogs(); }

  // The example, its catalog and sheet settled, the Setup tab shown; the
  // file it was opened from.
  std::optional<std::filesystem::path> start() {
    loaded_ = start_on_the_example();
    if (!loaded_) return std::nullopt;
    EXPECT_TRUE(wait_for([&] { return catalog_loaded("tray") && catalog_loaded("project_box") && sheet_settled(); }, 60s));
    EXPECT_TRUE(gui_test::show_tab("main_window", "sidebar", "Setup"));
    pump(100);
    const std::filesystem::path file = std::filesystem::path(home_.path()) / "workshop.kolvo";
    remember_recent_file(*model_, file);
    return file;
  }

  bool catalog_loaded(const std::string& product) {
    std::lock_guard guard(model_->editor->lock);
    return model_->editor->product_forms.contains(product);
  }

  // Another copy of the example beside the first.
  std::filesystem::path copy_of_the_example(const std::string& name) {
    const std::filesystem::path copy = std::filesystem::path(home_.path()) / name;
    std::filesystem::copy_file(std::filesystem::path(home_.path()) / "workshop.kolvo", copy,
                               std::filesystem::copy_options::overwrite_existing);
    return copy;
  }

  std::string first_item_of(const std::string& product) {
    for (const client::DesignItemView& item : loaded_->items)
      if (item.product == product) return item.id.text();
    return {};
  }

  // The item's row shown on the Items tab and its card open.
  bool open_item(const std::string& id) {
    if (!gui_test::show_tab("main_window", "sidebar", "Items")) return false;
    pump(100);
    const std::optional<int> row = row_where([&](const OutlineSelection& s) {
      const auto* item = std::get_if<OutlineSelection::Item>(&s.row);
      return item && item->item.id.text() == id;
    });
    return row && gui_test::click_tree_row("main_window", "outline_tree", *row) &&
           wait_for([] { return gui_test::number_value("main_window", "quantity").has_value(); });
  }

  // The first text decal's row shown and its card open.
  bool open_text_decal() {
    if (!gui_test::show_tab("main_window", "sidebar", "Items")) return false;
    pump(100);
    const std::optional<int> row = row_where([](const OutlineSelection& s) {
      const auto* decal = std::get_if<OutlineSelection::Decal>(&s.row);
      return decal && decal->decal.kind == "text";
    });
    return row && gui_test::click_tree_row("main_window", "outline_tree", *row) &&
           wait_for([] { return gui_test::widget_enabled("main_window", "payload") == true; });
  }

  // The Export tab's CAM page with its tab size open to typing (holding
  // tabs ticked first when they are not).
  bool show_tab_size() {
    if (!gui_test::show_tab("main_window", "sidebar", "Export") ||
        !gui_test::show_tab("main_window", "export_tabs", "Quorvane"))
      return false;
    if (!wait_for([&] {
          std::lock_guard guard(model_->export_pane->lock);
          return model_->export_pane->cam_ready && !model_->export_pane->tools_fetch_in_flight;
        }, 30s))
      return false;
    pump(100);
    if (gui_test::widget_enabled("main_window", "tab_size") != true && !gui_test::click_button("main_window", "tabs"))
      return false;
    return wait_for([] { return gui_test::widget_enabled("main_window", "tab_size") == true; }, 30s) &&
           wait_for([&] { return no_edit_pending(); }, 30s);
  }

  bool no_edit_pending() {
    std::lock_guard guard(model_->editor->lock);
    return model_->editor->pending_item_edits.empty() && !model_->editor->item_edit_in_flight &&
           model_->gate->pending_count() == 0;
  }

  bool dirty() {
    std::lock_guard guard(model_->state_lock);
    return model_->state.dirty;
  }

  client::DesignView server_design() {
    client::ClientResult<client::DesignView> design =
        client::get_design(served_.client(), model_->context->current_design_id().value_or(""));
    EXPECT_TRUE(design) << (design ? "" : design.error().text());
    return design ? *design : client::DesignView{};
  }

  // The window's own handlers: what a menu entry or a button raises.
  widgets::WindowEvents& events() {
    if (!events_.shell) events_ = route_window_events(ui_thread_state().events_slot());
    return events_;
  }

  std::optional<client::DesignView> loaded_;
  widgets::WindowEvents events_;
  static inline std::unique_ptr<cam_client::testing::CamStandIn> cam_;
  static inline std::optional<test_support::ScopedEnv> cam_url_;
};

// Every kind of field, its value typed with no Return: Ctrl+S stores it, and
// the file holds it, read with sqlite3 (the CAM page's, kept among the
// design's own values, from the server, which says the design is saved).
TEST_F(TypedValueWindowTest, CtrlSSavesTheValueBeingTypedInEveryKindOfField) {
  const std::optional<std::filesystem::path> file = start();
  ASSERT_TRUE(file);
  // The project box's length is the user's to give (a tray at a size
  // preset shows no length).
  const std::string box = first_item_of("project_box");
  ASSERT_FALSE(box.empty());
  const std::string tray = first_item_of("tray");
  ASSERT_FALSE(tray.empty());
  const std::string box_params =
      "select coalesce(integer_value, real_value, text_value) from param where key = '%' and set_id = (select "
      "param_set from item where position = " +
      std::to_string(std::ranges::find(loaded_->items, client::ItemId(box), &client::DesignItemView::id) -
                     loaded_->items.begin()) +
      ")";
  const auto box_param = [&](const std::string& key) {
    std::string sql = box_params;
    return sql.replace(sql.find('%'), 1, key);
  };
  const auto tray_position = std::ranges::find(loaded_->items, client::ItemId(tray), &client::DesignItemView::id) -
                             loaded_->items.begin();
  const struct Row {
    const char* kind;
    std::function<bool()> reach;
    const char* field;
    const char* typed;
    std::function<std::string()> stored;
    const char* expected;
  } rows[] = {
      {"decimal number, Setup form", [] { return gui_test::show_tab("main_window", "sidebar", "Setup"); },
       "param_SHEET_L", "750.5", [&] { return query(*file, stock_param_sql("SHEET_L")); }, "750.5"},
      {"one-line text, Setup form", [] { return gui_test::show_tab("main_window", "sidebar", "Setup"); },
       "param_MATERIAL", "Walnut ply", [&] { return query(*file, stock_param_sql("MATERIAL")); }, "Walnut ply"},
      {"one-line text, stock name", [] { return gui_test::show_tab("main_window", "sidebar", "Setup"); },
       "stock_name", "Birch batch B", [&] { return query(*file, "select name from stock where position = 0"); },
       "Birch batch B"},
      {"whole number, item card", [&] { return open_item(tray); }, "quantity", "7",
       [&] { return query(*file, "select quantity from item where position = " + std::to_string(tray_position)); },
       "7"},
      {"decimal number, item card", [&] { return open_item(box); }, "param_L", "161.5",
       [&] { return query(*file, box_param("L")); }, "161.5"},
      {"multi-line text, decal card", [&] { return open_text_decal(); }, "payload", "HELLO",
       [&] { return query(*file, "select payload_text from decal where payload_text = 'HELLO'"); }, "HELLO"},
      {"decimal number, CAM page", [&] { return show_tab_size(); }, "tab_size", "7.5",
       [&] {
         const client::DesignView design = server_design();
         // Locale-free: std::to_string follows the process's LC_NUMERIC, which the window sets from the user's.
         return design.saved ? format_display(design.cam.tabs.size) : "not saved";
       },
       "7.5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    ASSERT_TRUE(row.reach());
    pump(100);
    ASSERT_TRUE(gui_test::type_over("main_window", row.field, row.typed));
    ASSERT_TRUE(gui_test::press_chord("main_window", "Ctrl+S"));
    ASSERT_TRUE(wait_for([&] { return !dirty() && no_edit_pending() && shows_label_starting("Saved "); }, 30s))
        << status_line();
    EXPECT_EQ(row.stored(), row.expected);
    // What the window shows is what was saved, a decimal number in the
    // window's locale ("750,5" under German): the user's, which the
    // application set as the C library's too.
    std::string shown_expected = row.expected;
    if (std::string_view(row.kind).starts_with("decimal number"))
      if (const std::size_t point = shown_expected.find('.'); point != std::string::npos)
        shown_expected.replace(point, 1, std::localeconv()->decimal_point);
    if (const std::optional<std::string> shown = gui_test::line_text("main_window", row.field)) {
      EXPECT_EQ(*shown, shown_expected);
    }
    model_->context->show_status("");
  }
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_typed_value_saved"));
}

// Each command that reads, saves or ends the design, pressed while a value
// is still being typed: the value is taken first. New and the opens then ask
// about the change it made; Quit and the close button too; Save As stores
// it; an export's request reaches the server after the edit.
TEST_F(TypedValueWindowTest, EveryCommandTakesTheValueBeingTypedFirst) {
  const std::optional<std::filesystem::path> file = start();
  ASSERT_TRUE(file);
  const std::filesystem::path other = copy_of_the_example("other.kolvo");
  const std::filesystem::path saved_as = std::filesystem::path(home_.path()) / "saved-as.kolvo";
  const auto answer_question = [](const char* button, bool& asked) {
    gui_test::run_in_modal_when(is_save_question, [&asked, button] {
      asked = true;
      EXPECT_TRUE(gui_test::click_modal_button(button));
    }, 20s);
  };
  const auto choose_file = [](const std::filesystem::path& path) {
    gui_test::run_in_modal_when([](const gui_test::ModalFacts& m) { return m.kind == "QFileDialog"; },
                                [path] { EXPECT_TRUE(gui_test::choose_in_file_dialog(path)); }, 20s);
  };
  const auto board_length = [&] { return server_design().stocks.front().params["SHEET_L"].get<double>(); };

  // Save As: the new file holds it.
  ASSERT_TRUE(gui_test::type_over("main_window", "param_SHEET_L", "701"));
  choose_file(saved_as);
  ASSERT_TRUE(gui_test::press_chord("main_window", "Ctrl+Shift+S"));
  ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(saved_as) && !dirty(); }, 30s)) << status_line();
  EXPECT_EQ(query(saved_as, stock_param_sql("SHEET_L")), "701");

  // Quit and the title bar's close button ask, as the typed value is a change.
  for (const char* how : {"Ctrl+Q", "close button"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(gui_test::type_over("main_window", "param_SHEET_L", std::string(how) == "Ctrl+Q" ? "702" : "703"));
    bool asked = false;
    answer_question("Cancel", asked);
    if (std::string(how) == "Ctrl+Q")
      ASSERT_TRUE(gui_test::press_chord("main_window", "Ctrl+Q"));
    else
      ASSERT_TRUE(gui_test::close_window("main_window"));
    ASSERT_TRUE(wait_for([&] { return asked; }, 20s)) << "no Save changes? question";
    ASSERT_TRUE(wait_for([&] { return no_edit_pending(); }, 30s));
    EXPECT_EQ(board_length(), std::string(how) == "Ctrl+Q" ? 702 : 703);
    EXPECT_TRUE(dirty());
    EXPECT_TRUE(gui_test::window_facts("main_window")->visible) << "Cancel keeps the window";
  }

  // Export: its request follows the edit's, an item's edit waiting for the
  // typing pause included, and the CAM page's.
  const std::filesystem::path job = std::filesystem::path(home_.path()) / "job";
  std::filesystem::create_directory(job);
  {
    // The panels alone: the guides and models take long and say nothing here.
    std::lock_guard guard(model_->export_pane->lock);
    model_->export_pane->include_models = model_->export_pane->include_printed = false;
    model_->export_pane->include_guides = false;
  }
  const std::string box = first_item_of("project_box");
  for (const auto& [field, typed] : {std::pair{"param_L", "170"}, std::pair{"tab_size", "8"}}) {
    SCOPED_TRACE(field);
    if (std::string(field) == "param_L") {
      ASSERT_TRUE(open_item(box));
    } else {
      ASSERT_TRUE(show_tab_size());
    }
    pump(100);
    served_.requests->clear();
    ASSERT_TRUE(gui_test::type_over("main_window", field, typed));
    gui_test::run_in_modal_when([](const gui_test::ModalFacts& m) { return m.kind == "QFileDialog"; },
                                [job] { EXPECT_TRUE(gui_test::choose_in_file_dialog(job)); }, 20s);
    bool reported = false;
    gui_test::run_in_modal_when(
        [](const gui_test::ModalFacts& m) { return m.kind == "QMessageBox" && m.text.starts_with("Exported "); },
        [&reported] { reported = true; }, 300s);
    // A button pressed without moving the focus, as its shortcut would.
    events().shell->action("export_files");
    ASSERT_TRUE(wait_for([&] { return reported; }, 300s)) << status_line();
    const std::vector<std::string> seen = served_.requests->seen();
    const auto edit = std::ranges::find_if(seen, [](const std::string& s) { return s.starts_with("PATCH "); });
    const auto exported =
        std::ranges::find_if(seen, [](const std::string& s) { return s.starts_with("POST ") && s.ends_with("/export-job"); });
    ASSERT_NE(edit, seen.end()) << ::testing::PrintToString(seen);
    ASSERT_NE(exported, seen.end()) << ::testing::PrintToString(seen);
    EXPECT_LT(edit - seen.begin(), exported - seen.begin()) << "the export was asked for before the edit";
  }
  EXPECT_EQ(server_design().cam.tabs.size, 8);
  EXPECT_EQ(held_item(box)->params["L"], 170);

  // New, saved first: the file holds the value, the new design has none of it.
  ASSERT_TRUE(gui_test::show_tab("main_window", "sidebar", "Setup"));
  pump(100);
  ASSERT_TRUE(gui_test::type_over("main_window", "param_SHEET_L", "704"));
  bool asked = false;
  answer_question("Save", asked);
  const std::optional<std::string> before = model_->context->current_design_id();
  ASSERT_TRUE(gui_test::press_chord("main_window", "Ctrl+N"));
  ASSERT_TRUE(wait_for([&] { return asked && model_->context->current_design_id() != before && no_edit_pending(); }, 60s));
  EXPECT_EQ(query(saved_as, stock_param_sql("SHEET_L")), "704") << "saved where the design was";
  pump(300);
  EXPECT_NE(board_length(), 704);
  EXPECT_NE(gui_test::number_value("main_window", "param_SHEET_L"), 704.0);

  // Open, changes discarded: the file opened gets nothing of the value.
  ASSERT_TRUE(gui_test::type_over("main_window", "param_SHEET_L", "705"));
  asked = false;
  answer_question("Discard", asked);
  choose_file(other);
  ASSERT_TRUE(gui_test::press_chord("main_window", "Ctrl+O"));
  ASSERT_TRUE(wait_for([&] {
    std::lock_guard guard(model_->state_lock);
    return asked && model_->state.file == other;
  }, 60s)) << status_line();
  ASSERT_TRUE(wait_for([&] { return no_edit_pending(); }, 30s));
  pump(300);
  EXPECT_EQ(board_length(), 600) << "the opened design has its own";
  EXPECT_EQ(gui_test::number_value("main_window", "param_SHEET_L"), 600.0);

  // Open Recent and the launch hand-off ask too; Cancel keeps the value.
  for (const char* how : {"Open Recent", "hand-off"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(gui_test::type_over("main_window", "param_SHEET_L", std::string(how) == "hand-off" ? "707" : "706"));
    asked = false;
    answer_question("Cancel", asked);
    if (std::string(how) == "hand-off")
      open_design_path(*model_, *file);
    else
      events().shell->open_recent(0);
    ASSERT_TRUE(wait_for([&] { return asked && no_edit_pending(); }, 30s));
    EXPECT_EQ(board_length(), std::string(how) == "hand-off" ? 707 : 706);
  }
}

// A text the field cannot take stops every command before it sends or asks
// anything: the text stays, the field says why, the status line names the
// command. The file is as it was.
TEST_F(TypedValueWindowTest, ARefusedTextStopsEveryCommand) {
  const std::optional<std::filesystem::path> file = start();
  ASSERT_TRUE(file);
  const std::string before = query(*file, stock_param_sql("SHEET_L"));
  const struct {
    const char* command;
    std::function<void()> press;
    const char* said;
  } commands[] = {
      {"Save", [] { gui_test::press_chord("main_window", "Ctrl+S"); }, "Not saved: "},
      {"Save As", [] { gui_test::press_chord("main_window", "Ctrl+Shift+S"); }, "Not saved: "},
      {"New", [] { gui_test::press_chord("main_window", "Ctrl+N"); }, "No new design: "},
      {"Open", [] { gui_test::press_chord("main_window", "Ctrl+O"); }, "Not opened: "},
      {"Open Recent", [&] { events().shell->open_recent(0); }, "Not opened: "},
      {"hand-off", [&] { open_design_path(*model_, *file); }, "Not opened: "},
      {"Quit", [] { gui_test::press_chord("main_window", "Ctrl+Q"); }, "Not closed: "},
      {"close button", [] { gui_test::close_window("main_window"); }, "Not closed: "},
      {"Export", [&] { events().shell->action("export_job"); }, "Not exported: "},
  };
  ASSERT_TRUE(gui_test::type_over("main_window", "param_SHEET_L", "12abc"));
  served_.requests->clear();
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    bool dialog = false;
    gui_test::run_in_modal_when([](const gui_test::ModalFacts&) { return true; }, [&dialog] { dialog = true; }, 1s);
    c.press();
    pump(50);
    EXPECT_FALSE(dialog) << "a question or chooser opened";
    EXPECT_TRUE(shows_label_starting(std::string(c.said) + "Board length: a number from ")) << status_line();
    EXPECT_EQ(gui_test::field_text("main_window", "param_SHEET_L"), "12abc");
    EXPECT_TRUE(gui_test::widget_left("main_window", "param_SHEET_L_refusal").has_value()) << "the field says why";
  }
  pump(1100);
  EXPECT_EQ(served_.requests->count("PATCH", ""), 0u);
  EXPECT_EQ(served_.requests->count("POST", ""), 0u);
  EXPECT_TRUE(gui_test::window_facts("main_window")->visible);
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_typed_value_refused"));
  EXPECT_EQ(query(*file, stock_param_sql("SHEET_L")), before);
  // Escape gives the text up; then the commands work again.
  ASSERT_TRUE(gui_test::press_chord("main_window", "Escape"));
  EXPECT_EQ(gui_test::field_text("main_window", "param_SHEET_L"), before);
}

// Another client replaces what a value was being typed for: the design,
// the stock shown (one it adds is shown) or the item (it removes it). The
// value is not given to what replaced it, now or at the next Tab, and the
// window says what was not applied.
TEST_F(TypedValueWindowTest, WhatReplacesTheDesignStockOrItemGetsNoneOfTheValueBeingTyped) {
  const std::optional<std::filesystem::path> file = start();
  ASSERT_TRUE(file);
  const client::Client client = served_.client();

  // A stock added elsewhere is shown in the form being typed in.
  ASSERT_TRUE(gui_test::type_over("main_window", "param_SHEET_L", "777"));
  const std::string design_id = *model_->context->current_design_id();
  client::ClientResult<client::DesignView> added =
      client::send_for_design(client, "POST", "/designs/" + design_id + "/stocks",
                              nlohmann::ordered_json{{"name", "Oak"}, {"params", nullptr}, {"copy", nullptr},
                                                     {"library", nullptr}});
  ASSERT_TRUE(added) << added.error().text();
  EXPECT_TRUE(wait_for([&] { return shows_label_starting("Board length 777 was not applied: another stock"); }, 30s))
      << status_line();
  ASSERT_TRUE(gui_test::press_chord("main_window", "Tab"));
  pump(500);
  ASSERT_TRUE(wait_for([&] { return no_edit_pending(); }, 30s));
  for (const client::StockView& stock : server_design().stocks)
    EXPECT_NE(stock.params["SHEET_L"].get<double>(), 777) << stock.name;

  // The item removed elsewhere: its card goes, the value with it.
  const std::string box = first_item_of("project_box");
  ASSERT_TRUE(open_item(box));
  ASSERT_TRUE(gui_test::type_over("main_window", "param_L", "333"));
  ASSERT_TRUE(client::delete_for_design(client, "/designs/" + design_id + "/items/" + box));
  EXPECT_TRUE(wait_for([] {
    return gui_test::label_text("main_window", "outline_warning").value_or("").starts_with("Length 333 was not applied");
  }, 30s));
  ASSERT_TRUE(gui_test::press_chord("main_window", "Tab"));
  pump(500);
  ASSERT_TRUE(wait_for([&] { return no_edit_pending(); }, 30s));
  for (const client::DesignItemView& item : server_design().items) {
    if (item.params.contains("L")) {
      EXPECT_NE(item.params["L"], 333) << item.product;
    }
  }

  // Another client opens another design.
  ASSERT_TRUE(gui_test::show_tab("main_window", "sidebar", "Setup"));
  pump(100);
  ASSERT_TRUE(gui_test::type_over("main_window", "param_SHEET_L", "778"));
  const std::filesystem::path other = copy_of_the_example("other.kolvo");
  ASSERT_TRUE(client::load_design(client, other.string(), client::UnsavedChanges::Discarded));
  EXPECT_TRUE(wait_for([&] { return shows_label_starting("Board length 778 was not applied: another design"); }, 30s))
      << status_line();
  EXPECT_EQ(gui_test::number_value("main_window", "param_SHEET_L"), 600.0);
  ASSERT_TRUE(gui_test::press_chord("main_window", "Tab"));
  pump(500);
  ASSERT_TRUE(wait_for([&] { return no_edit_pending(); }, 30s));
  EXPECT_EQ(server_design().stocks.front().params["SHEET_L"], 600);
  EXPECT_FALSE(dirty());
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_typed_value_replaced"));
}

// Over a field without the focus the wheel scrolls the form and changes
// nothing; the focused field takes it.
TEST_F(TypedValueWindowTest, TheWheelTurnsOnlyTheFocusedField) {
  const std::optional<std::filesystem::path> file = start();
  ASSERT_TRUE(file);
  const client::DesignView before = server_design();
  // The Setup form: a number field and a choice.
  for (const char* field : {"param_T", "param_SHEET_EDGE_STOCK"}) {
    SCOPED_TRACE(field);
    for (int notch = 0; notch < 3; ++notch) ASSERT_TRUE(gui_test::wheel_as_user("main_window", field, -120));
    EXPECT_NE(gui_test::focused_child("main_window"), field) << "the wheel gave it the focus";
  }
  // The item card: a tray's size and finish choices and its quantity, a
  // box's length; the card scrolls instead.
  for (const auto& [product, fields] : {std::pair{"tray", std::vector<const char*>{"param_SIZE", "quantity", "fill_finish"}},
                                        std::pair{"project_box", std::vector<const char*>{"param_L"}}}) {
    ASSERT_TRUE(open_item(first_item_of(product)));
    pump(200);
    const int scrolled = gui_test::scroll_value("main_window", "outline_edit_area").value_or(-1);
    for (const char* field : fields) {
      SCOPED_TRACE(field);
      ASSERT_TRUE(gui_test::widget_left("main_window", field).has_value()) << "shown";
      for (int notch = 0; notch < 3; ++notch) ASSERT_TRUE(gui_test::wheel_as_user("main_window", field, -120));
      EXPECT_NE(gui_test::focused_child("main_window"), field) << "the wheel gave it the focus";
    }
    pump(300);
    // The tray's card is taller than its area (the box's fits).
    if (std::string(product) == "tray") {
      EXPECT_GT(gui_test::scroll_value("main_window", "outline_edit_area").value_or(-1), scrolled) << "the card scrolled";
    }
  }
  const std::string tray = first_item_of("tray");
  ASSERT_TRUE(open_item(tray));
  ASSERT_TRUE(wait_for([&] { return no_edit_pending(); }, 30s));
  const client::DesignView after = server_design();
  EXPECT_EQ(after.stocks.front().params, before.stocks.front().params);
  EXPECT_EQ(after.items, before.items) << "no item changed";
  EXPECT_FALSE(dirty());
  // With the focus the quantity takes the wheel.
  ASSERT_TRUE(gui_test::press_key("main_window", "quantity", "End"));
  const double quantity = *gui_test::number_value("main_window", "quantity");
  ASSERT_TRUE(gui_test::wheel_as_user("main_window", "quantity", 120));
  EXPECT_EQ(gui_test::number_value("main_window", "quantity"), quantity + 1);
}

// Escape after another client changed what is being typed shows the other
// client's value, and sends nothing that would undo it.
TEST_F(TypedValueWindowTest, EscapeShowsWhatTheDesignHoldsNow) {
  const std::optional<std::filesystem::path> file = start();
  ASSERT_TRUE(file);
  const client::Client client = served_.client();
  const std::string design_id = *model_->context->current_design_id();
  const std::string tray = first_item_of("tray");
  const client::StockView stock = loaded_->stocks.front();
  const struct {
    const char* field;
    std::function<bool()> reach;
    const char* typed;
    std::function<void()> elsewhere;
    std::string shown;
    std::function<std::string()> held;
  } rows[] = {
      {"quantity", [&] { return open_item(tray); }, "5",
       [&] {
         client::ItemChange change;
         change.quantity = 8;
         ASSERT_TRUE(client::patch_item(client, design_id, client::ItemId(tray), change));
       },
       "8",
       [&] {
         for (const client::DesignItemView& item : server_design().items)
           if (item.id.text() == tray) return std::to_string(item.quantity);
         return std::string();
       }},
      {"param_SHEET_L", [] { return gui_test::show_tab("main_window", "sidebar", "Setup"); }, "777",
       [&] {
         nlohmann::ordered_json patch{{"SHEET_L", 650}};
         ASSERT_TRUE(client::set_design_stock(client, design_id, stock.id, std::nullopt, patch));
       },
       "650", [&] { return server_design().stocks.front().params["SHEET_L"].dump(); }},
      {"stock_name", [] { return gui_test::show_tab("main_window", "sidebar", "Setup"); }, "Mine",
       [&] { ASSERT_TRUE(client::set_design_stock(client, design_id, stock.id, std::string("Theirs"), std::nullopt)); },
       "Theirs", [&] { return server_design().stocks.front().name; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.field);
    ASSERT_TRUE(row.reach());
    pump(100);
    ASSERT_TRUE(gui_test::type_over("main_window", row.field, row.typed));
    ASSERT_TRUE(wait_for([&] { return no_edit_pending(); }, 30s));
    const std::int32_t revision = server_design().revision;
    row.elsewhere();
    ASSERT_TRUE(wait_for([&] {
      std::lock_guard guard(model_->state_lock);
      return model_->state.applied_revision > revision;
    }, 30s));
    pump(200);
    served_.requests->clear();
    ASSERT_TRUE(gui_test::press_chord("main_window", "Escape"));
    pump(500);
    ASSERT_TRUE(wait_for([&] { return no_edit_pending(); }, 30s));
    EXPECT_EQ(gui_test::line_text("main_window", row.field), row.shown);
    EXPECT_EQ(row.held(), row.shown) << "Escape undid the other client's value";
    EXPECT_EQ(served_.requests->count("PATCH", ""), 0u);
  }
}

// A refusal's sentence floats under its field: no row below it moves, so a
// click aimed at the next field still lands there. A one-line field takes
// a pasted line break as a space; the decal's text keeps it.
TEST_F(TypedValueWindowTest, ASentenceMovesNoRowAndAPastedLineBreakIsASpace) {
  const std::optional<std::filesystem::path> file = start();
  ASSERT_TRUE(file);
  const int below = *gui_test::widget_top("main_window", "param_SHEET_EDGE_STOCK");
  ASSERT_TRUE(gui_test::type_over("main_window", "param_SHEET_L", "12abc"));
  ASSERT_TRUE(gui_test::press_chord("main_window", "Return"));
  ASSERT_TRUE(gui_test::label_text("main_window", "param_SHEET_L_refusal").has_value());
  pump(100);
  EXPECT_EQ(gui_test::widget_top("main_window", "param_SHEET_EDGE_STOCK"), below);
  EXPECT_TRUE(gui_test::save_window_screenshot("main_window", "bridge_typed_value_sentence"));
  ASSERT_TRUE(gui_test::press_chord("main_window", "Escape"));

  ASSERT_TRUE(gui_test::paste_text("main_window", "stock_name", "Birch\nbatch B\r\nsecond"));
  EXPECT_EQ(gui_test::line_text("main_window", "stock_name"), "Birch batch B second");
  ASSERT_TRUE(gui_test::press_chord("main_window", "Return"));
  ASSERT_TRUE(wait_for([&] { return no_edit_pending() && server_design().stocks.front().name == "Birch batch B second"; }, 30s));

  ASSERT_TRUE(open_text_decal());
  ASSERT_TRUE(gui_test::paste_text("main_window", "payload", "Line one\nLine two"));
  ASSERT_TRUE(gui_test::press_chord("main_window", "Return"));
  ASSERT_TRUE(wait_for([&] {
    if (!no_edit_pending()) return false;
    for (const client::DesignItemView& item : server_design().items)
      for (const client::Decal& decal : item.decals)
        if (decal.payload == "Line one\nLine two") return true;
    return false;
  }, 30s)) << "a text decal's line breaks make a block of lines";
}

// A read-only file: the open says so in the title and the status line, and
// a save refused by it offers Save As, which keeps the change.
TEST_F(TypedValueWindowTest, AReadOnlyDesignSaysSoAtOpenAndItsSaveOffersSaveAs) {
  const std::optional<std::filesystem::path> file = start();
  ASSERT_TRUE(file);
  const std::filesystem::path locked = copy_of_the_example("ro.kolvo");
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  open_design_path(*model_, locked);
  ASSERT_TRUE(wait_for([] { return shows_label_starting("Opened ro.kolvo read-only"); }, 60s)) << status_line();
  EXPECT_NE(gui_test::window_facts("main_window")->title.find("ro.kolvo (read-only)"), std::string::npos);

  const std::filesystem::path elsewhere = std::filesystem::path(home_.path()) / "kept.kolvo";
  ASSERT_TRUE(gui_test::type_over("main_window", "param_SHEET_L", "720"));
  bool offered = false;
  gui_test::run_in_modal_when([](const gui_test::ModalFacts& m) { return m.title == "File is read-only"; },
                              [&offered] {
                                offered = true;
                                EXPECT_TRUE(gui_test::save_modal_screenshot("bridge_typed_value_read_only"));
                                EXPECT_TRUE(gui_test::click_modal_button("Save As\u2026"));
                              },
                              30s);
  gui_test::run_in_modal_when([](const gui_test::ModalFacts& m) { return m.kind == "QFileDialog"; },
                              [elsewhere] { EXPECT_TRUE(gui_test::choose_in_file_dialog(elsewhere)); }, 60s);
  ASSERT_TRUE(gui_test::press_chord("main_window", "Ctrl+S"));
  ASSERT_TRUE(wait_for([&] { return offered && std::filesystem::exists(elsewhere) && !dirty(); }, 60s)) << status_line();
  EXPECT_EQ(query(elsewhere, stock_param_sql("SHEET_L")), "720");
  EXPECT_EQ(query(locked, stock_param_sql("SHEET_L")), "600");
  EXPECT_EQ(gui_test::window_facts("main_window")->title.find("(read-only)"), std::string::npos);
}

}  // namespace typed_value_window_test
}  // namespace kolvo::ui::bridge
