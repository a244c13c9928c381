/*
 * Turns what the window, the sheet and the layout tab report into calls on the application. A
 * window action arrives as a text key, is looked up in a constant table and then run by a switch,
 * while the other handlers pass their arguments to one operation each. Nearly all of them go
 * through `frame`, which supplies the model; `sheet_exposed` needs no model and uses the logging
 * guard alone. The sheet, layout and cam panes may be absent from the model, so they are tested
 * before being dereferenced, and an event for an absent pane is dropped.
 */
#include "ui/bridge/events.h"

#include <array>
#include <string>
#include <utility>

#include "base/log.h"
#include "ui/app/app_model.h"
#include "ui/app/bug_report.h"
#include "ui/app/shell/about_guide.h"
#include "ui/app/shell/needed_packs.h"
#include "ui/app/shell/preferences_window.h"
#include "ui/app/edits/item_events.h"
#include "ui/app/cam_tools.h"
#include "ui/app/edits/components.h"
#include "ui/app/panes/cam_pane.h"
#include "ui/app/panes/layout_pane.h"
#include "ui/app/panes/sheet_pane.h"
#include "ui/app/shell/design_files.h"
#include "ui/app/shell/recent_files.h"
#include "ui/app/shell/shut_down.h"
#include "ui/bridge/events_frame.h"
#include "ui/bridge/picker.h"
#include "ui/bridge/sheet/sheet_events.h"
#include "ui/bridge/sheet/sheet_window.h"
#include "ui/core/action_keys.h"

namespace kolvo::ui::bridge {

namespace {

// Rows follow the order of `kActionKeys`, whose size fixes the array's length. One row too many
// fails to compile, but a forgotten one would only leave a value-initialised pair at the end, with
// an empty name and `New`; the names are therefore compared below.
constexpr std::array<std::pair<std::string_view, WindowAction>, kActionKeys.size()> kWindowActions{{
    {action_keys::kNew, WindowAction::New},
    {action_keys::kOpen, WindowAction::Open},
    {action_keys::kSave, WindowAction::Save},
    {action_keys::kSaveAs, WindowAction::SaveAs},
    {action_keys::kDrillSpoilboard, WindowAction::DrillSpoilboard},
    {action_keys::kQuit, WindowAction::Quit},
    {action_keys::kPreferences, WindowAction::Preferences},
    {action_keys::kSaveComponent, WindowAction::SaveComponent},
    {action_keys::kAddComponent, WindowAction::AddComponent},
    {action_keys::kDocumentation, WindowAction::Documentation},
    {action_keys::kReportBug, WindowAction::ReportBug},
    {action_keys::kAbout, WindowAction::About},
    {action_keys::kPacks, WindowAction::Packs},
    {action_keys::kAddItem, WindowAction::AddItem},
    {action_keys::kAddOrder, WindowAction::AddOrder},
    {action_keys::kSheetFront, WindowAction::SheetFront},
    {action_keys::kSheetBack, WindowAction::SheetBack},
    {action_keys::kCamReload, WindowAction::CamReload},
    {action_keys::kExportFiles, WindowAction::ExportFiles},
    {action_keys::kExportJob, WindowAction::ExportJob},
}};
// Runs at compile time and compares names, not actions. A name paired with another action's value
// still compiles, so check the right-hand column by eye when editing the table.
static_assert(
    [] {
      // Position by position: with the Save row placed before the Open row, the names would differ
      // at i = 1 and the build would stop.
      for (std::size_t i = 0; i < kActionKeys.size(); ++i)
        if (kWindowActions[i].first != kActionKeys[i]) return false;
      return true;
    }(),
    "every action key has its action, in the keys' order");

// What an action does with the application.
void run_window_action(AppModel& model, WindowAction action) {
  // There is no default branch on purpose of coverage: compilers that warn about unhandled
  // enumerators can then point at a value added without a case.
  switch (action) {
    case WindowAction::New:
      start_new_design(model);
      return;
    case WindowAction::Open:
      open_design(model);
      return;
    case WindowAction::Save:
      save_design(model);
      return;
    case WindowAction::SaveAs:
      save_design_as(model);
      return;
    case WindowAction::Quit:
      request_close(model);
      return;
    case WindowAction::SheetFront:
      // The flag means the back face: false here, true for `SheetBack`. Without a sheet pane the
      // action does nothing.
      if (model.sheet) show_sheet_face(*model.sheet, false);
      return;
    case WindowAction::SheetBack:
      if (model.sheet) show_sheet_face(*model.sheet, true);
      return;
    case WindowAction::ExportJob:
      // The flag tells the two exports apart: true for the job, false for the files.
      start_export(model, true);
      return;
    case WindowAction::ExportFiles:
      start_export(model, false);
      return;
    case WindowAction::DrillSpoilboard:
      start_spoilboard_pins(model);
      return;
    case WindowAction::AddOrder:
      ask_and_add_order(model);
      return;
    case WindowAction::CamReload:
      // The pane is reloaded with the model's own hooks, and only if it exists.
      if (model.cam) reload_cam_pane(*model.cam, model.hooks);
      return;
    case WindowAction::AddItem:
      add_item_from_picker(model);
      return;
    case WindowAction::AddComponent:
      start_add_component(model);
      return;
    case WindowAction::SaveComponent:
      start_save_component(model);
      return;
    case WindowAction::Preferences:
      open_preferences_window(model);
      return;
    case WindowAction::Documentation:
      open_guide(model);
      return;
    case WindowAction::About:
      show_about_window(model);
      return;
    case WindowAction::Packs:
      show_packs_chooser(model);
      return;
    case WindowAction::ReportBug:
      start_bug_report(model);
      return;
  }
}

}  // namespace

// A linear scan that needs the whole key to match. "save_as" passes the first three rows and
// returns `SaveAs` from the fourth; "save_as " with a trailing space matches no row and gives
// none.
std::optional<WindowAction> window_action(std::string_view key) {
  for (const auto& [name, action] : kWindowActions) {
    if (name == key) return action;
  }
  return std::nullopt;
}

void Events::action(std::string_view key) {
  // Capturing the view is enough, as the body runs before `frame` returns.
  frame("kolvo_qt::bridge::ffi::Events::action", [key](AppModel& model) {
    const std::optional<WindowAction> action = window_action(key);
    if (!action) {
      // An unknown key is logged and otherwise ignored. Both parts become strings first because
      // the constant is a view, which has no `+` with a string in C++20 and earlier.
      log::warn(kEventsLogTarget, std::string(kUnknownActionMessage) + std::string(key));
      return;
    }
    run_window_action(model, *action);
  });
}

// The frame refuses the window system's close; the application decides
// whether and when the window goes (the unsaved-changes question first).
void Events::close_requested() {
  // The same operation as the Quit action, so closing the window and quitting from the menu can't
  // drift apart.
  frame("kolvo_qt::bridge::ffi::Events::close_requested", [](AppModel& model) { request_close(model); });
}

void Events::open_recent(std::size_t position) {
  frame("kolvo_qt::bridge::ffi::Events::open_recent",
        [position](AppModel& model) { open_recent_file(model, position); });
}
// The size is the sheet window's before anything else: it paints even with
// the application gone.
void Events::sheet_resized(double width, double height, double pixel_ratio) {
  // A guard of its own, outside `frame`: the size is recorded without a model, and a failure here
  // is logged without keeping the pane from being told below.
  log::catch_logged("kolvo_qt::bridge::ffi::Events::sheet_resized",
                    [&] { record_sheet_size(width, height, pixel_ratio); });
  frame("kolvo_qt::bridge::ffi::Events::sheet_resized", [&](AppModel& model) {
    // The pane gets width and height; the pixel ratio goes to `record_sheet_size` alone.
    if (model.sheet) sheet_viewport_resized(*model.sheet, width, height);
  });
}
void Events::sheet_press(double x, double y) {
  frame("kolvo_qt::bridge::ffi::Events::sheet_press", [&](AppModel& model) {
    // The `bridge::` prefix is needed: inside the member function a bare `sheet_press` would find
    // the member itself, which takes no sheet. The release, pan and wheel handlers depend on it
    // too.
    if (model.sheet) bridge::sheet_press(*model.sheet, x, y);
  });
}
void Events::sheet_release(double x, double y) {
  frame("kolvo_qt::bridge::ffi::Events::sheet_release", [&](AppModel& model) {
    if (model.sheet) bridge::sheet_release(*model.sheet, x, y);
  });
}
void Events::sheet_pan(double dx, double dy) {
  frame("kolvo_qt::bridge::ffi::Events::sheet_pan", [&](AppModel& model) {
    if (model.sheet) bridge::sheet_pan(*model.sheet, dx, dy);
  });
}
void Events::sheet_wheel(double x, double y, double delta) {
  frame("kolvo_qt::bridge::ffi::Events::sheet_wheel", [&](AppModel& model) {
    if (model.sheet) bridge::sheet_wheel(*model.sheet, x, y, delta);
  });
}
void Events::sheet_stock(std::int32_t index) {
  // Takes the whole model rather than the sheet pane, so a missing pane is not filtered out at
  // this point.
  frame("kolvo_qt::bridge::ffi::Events::sheet_stock", [index](AppModel& model) { choose_sheet_stock(model, index); });
}
void Events::sheet_exposed(bool exposed) {
  // No slot and no model are involved, so exposure is reported even before the application is
  // published or after it is gone.
  log::catch_logged("kolvo_qt::bridge::ffi::sheet_exposed", [&] { bridge::sheet_exposed(exposed); });
}
void Events::layout_action(std::string_view key) {
  frame("kolvo_qt::bridge::ffi::Events::layout_action", [key](AppModel& model) {
    // The order of the test matters: without a layout pane the action isn't tried and no warning
    // is logged. The warning means that the pane was there and returned false for the key. `ui::`
    // selects the free function over this member.
    if (model.layout && !ui::layout_action(*model.layout, key))
      log::warn("kolvo_qt::events::layout", "the layout tab reported an unknown action: " + std::string(key));
  });
}
void Events::layout_arm(std::int32_t index) {
  frame("kolvo_qt::bridge::ffi::Events::layout_arm", [index](AppModel& model) {
    if (model.layout) arm_palette_row(*model.layout, index);
  });
}
void Events::layout_snap(bool on) {
  frame("kolvo_qt::bridge::ffi::Events::layout_snap", [on](AppModel& model) {
    if (model.layout) set_layout_snap(*model.layout, on);
  });
}
void Events::layout_toggle(bool on) {
  frame("kolvo_qt::bridge::ffi::Events::layout_toggle", [on](AppModel& model) {
    // The switch becomes a mode name: on gives "manual", off gives "auto".
    if (model.layout) switch_layout_mode(*model.layout, on ? "manual" : "auto");
  });
}

}  // namespace kolvo::ui::bridge
