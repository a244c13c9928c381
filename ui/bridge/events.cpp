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

namespace kolvo::ui::bridge {

namespace {

constexpr std::array<std::pair<std::string_view, WindowAction>, 20> kActionKeys{{
    {"new", WindowAction::New},
    {"open", WindowAction::Open},
    {"save", WindowAction::Save},
    {"save_as", WindowAction::SaveAs},
    {"drill_spoilboard", WindowAction::DrillSpoilboard},
    {"quit", WindowAction::Quit},
    {"preferences", WindowAction::Preferences},
    {"save_component", WindowAction::SaveComponent},
    {"add_component", WindowAction::AddComponent},
    {"documentation", WindowAction::Documentation},
    {"report_bug", WindowAction::ReportBug},
    {"about", WindowAction::About},
    {"packs", WindowAction::Packs},
    {"add_item", WindowAction::AddItem},
    {"add_order", WindowAction::AddOrder},
    {"sheet_front", WindowAction::SheetFront},
    {"sheet_back", WindowAction::SheetBack},
    {"cam_reload", WindowAction::CamReload},
    {"export_files", WindowAction::ExportFiles},
    {"export_job", WindowAction::ExportJob},
}};

// What an action does with the application. The operations behind the keys
// are joined here as they are built; a key whose operation is not built yet
// does nothing.
void run_window_action(AppModel& model, WindowAction action) {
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
      if (model.sheet) show_sheet_face(*model.sheet, false);
      return;
    case WindowAction::SheetBack:
      if (model.sheet) show_sheet_face(*model.sheet, true);
      return;
    case WindowAction::ExportJob:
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
    default:
      return;
  }
}

}  // namespace

std::optional<WindowAction> window_action(std::string_view key) {
  for (const auto& [name, action] : kActionKeys) {
    if (name == key) return action;
  }
  return std::nullopt;
}

void Events::action(std::string_view key) {
  frame("kolvo_qt::bridge::ffi::Events::action", [key](AppModel& model) {
    const std::optional<WindowAction> action = window_action(key);
    if (!action) {
      log::warn(kEventsLogTarget, std::string(kUnknownActionMessage) + std::string(key));
      return;
    }
    run_window_action(model, *action);
  });
}

// The frame refuses the window system's close; the application decides
// whether and when the window goes (the unsaved-changes question first).
void Events::close_requested() {
  frame("kolvo_qt::bridge::ffi::Events::close_requested", [](AppModel& model) { request_close(model); });
}

void Events::open_recent(std::size_t position) {
  frame("kolvo_qt::bridge::ffi::Events::open_recent",
        [position](AppModel& model) { open_recent_file(model, position); });
}
// The size is the sheet window's before anything else: it paints even with
// the application gone.
void Events::sheet_resized(double width, double height, double pixel_ratio) {
  log::catch_logged("kolvo_qt::bridge::ffi::Events::sheet_resized",
                    [&] { record_sheet_size(width, height, pixel_ratio); });
  frame("kolvo_qt::bridge::ffi::Events::sheet_resized", [&](AppModel& model) {
    if (model.sheet) sheet_viewport_resized(*model.sheet, width, height);
  });
}
void Events::sheet_press(double x, double y) {
  frame("kolvo_qt::bridge::ffi::Events::sheet_press", [&](AppModel& model) {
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
  frame("kolvo_qt::bridge::ffi::Events::sheet_stock", [index](AppModel& model) { choose_sheet_stock(model, index); });
}
void Events::sheet_exposed(bool exposed) {
  log::catch_logged("kolvo_qt::bridge::ffi::sheet_exposed", [&] { bridge::sheet_exposed(exposed); });
}
void Events::layout_action(std::string_view key) {
  frame("kolvo_qt::bridge::ffi::Events::layout_action", [key](AppModel& model) {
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
    if (model.layout) switch_layout_mode(*model.layout, on ? "manual" : "auto");
  });
}

}  // namespace kolvo::ui::bridge
