/*
 * Turns the window's commands into calls on the application. An action arrives as a text key, is
 * looked up in a table for its WindowAction and run by one switch; closing, recent files and
 * kept-aside items have handlers of their own. These handlers run inside frame, which hands them
 * the model. route_window_events builds the full set of routers for a window on one shared slot.
 */
#include "ui/bridge/event_routers.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "base/log.h"
#include "ui/app/app_model.h"
#include "ui/app/bug_report.h"
#include "ui/app/design_answer.h"
#include "ui/app/shell/about_guide.h"
#include "ui/app/shell/needed_packs.h"
#include "ui/app/shell/preferences_window.h"
#include "ui/app/edits/item_events.h"
#include "ui/app/cam_tools.h"
#include "ui/app/edits/components.h"
#include "ui/app/panes/export_pane.h"
#include "ui/app/panes/layout_pane.h"
#include "ui/app/panes/sheet_pane.h"
#include "ui/app/shell/design_files.h"
#include "ui/app/shell/recent_files.h"
#include "ui/app/shell/shut_down.h"
#include "ui/bridge/event_router.h"
#include "ui/bridge/picker.h"
#include "ui/bridge/sheet/sheet_events.h"
#include "ui/bridge/sheet/sheet_window.h"
#include "ui/core/action_keys.h"

namespace kolvo::ui::bridge {

namespace {

// The array is sized by kActionKeys. A row too many does not compile, and a missing one leaves an
// empty pair at the end, which the check below compares with the last key.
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
static_assert(
    [] {
      // Compares position by position, so two rows swapped fail the build even though a lookup
      // would still find both.
      for (std::size_t i = 0; i < kActionKeys.size(); ++i)
        if (kWindowActions[i].first != kActionKeys[i]) return false;
      return true;
    }(),
    "every action key has its action, in the keys' order");

// What an action does with the application.
void run_window_action(AppModel& model, WindowAction action) {
  // There is no default branch, so a compiler that warns about unhandled enumerators can point out
  // a new action without a case here.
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
      // The pane may not be there, in which case the command does nothing. The flag tells whether
      // the back face is shown.
      if (model.sheet) show_sheet_face(*model.sheet, false);
      return;
    case WindowAction::SheetBack:
      if (model.sheet) show_sheet_face(*model.sheet, true);
      return;
    case WindowAction::ExportJob:
      // Both exports share one entry point, and the flag alone tells the job from the files.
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
      if (model.export_pane) reload_export_pane(*model.export_pane, model.hooks);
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

// Matches the whole key exactly, case included. An unknown key gives no action, and the caller
// decides what to do about it.
std::optional<WindowAction> window_action(std::string_view key) {
  for (const auto& [name, action] : kWindowActions) {
    if (name == key) return action;
  }
  return std::nullopt;
}

// The lambda holds a view and not a copy, so the key's text has to last until the lambda has run.
void ShellEventRouter::action(std::string_view key) {
  frame("kolvo_qt::bridge::ShellEventRouter::action", [key](AppModel& model) {
    const std::optional<WindowAction> action = window_action(key);
    if (!action) {
      // An unknown key is logged with its text and otherwise ignored.
      log::warn(kEventsLogTarget, std::string(kUnknownActionMessage) + std::string(key));
      return;
    }
    run_window_action(model, *action);
  });
}

// The frame refuses the window system's close; the application decides
// whether and when the window goes (the unsaved-changes question first).
void ShellEventRouter::close_requested() {
  // The same call as the Quit action, so both ways out ask the same question.
  frame("kolvo_qt::bridge::ShellEventRouter::close_requested", [](AppModel& model) { request_close(model); });
}

void ShellEventRouter::open_recent(std::size_t position) {
  frame("kolvo_qt::bridge::ShellEventRouter::open_recent",
        [position](AppModel& model) { open_recent_file(model, position); });
}

// Kept-aside items are named by their place in the list, which a removal
// shifts: a second removal sent before the first is answered would take
// another item, so it is refused until the answer has been applied.
void ShellEventRouter::kept_aside_remove(std::int32_t row) {
  if (row < 0) return;
  frame("kolvo_qt::bridge::ShellEventRouter::kept_aside_remove", [row](AppModel& model) {
    // Without an open design there is nothing to remove from, and this is settled before the lock
    // is taken.
    if (!model.context || !model.context->current_design_id()) return;
    std::int32_t index = -1;
    {
      std::lock_guard guard(model.state_lock);
      // The flag is tested here and set below under one hold of the lock, so two requests cannot
      // both find it clear.
      if (model.state.kept_aside_removing || !model.state.design) return;
      const auto& kept = model.state.design->kept_aside;
      // The list may have become shorter since the row was shown, so the row is checked against
      // the list as it is now.
      if (static_cast<std::size_t>(row) >= kept.size()) return;
      // The request uses the index stored in the entry instead of taking the row for it. A
      // negative index cannot be sent as the unsigned number the call takes.
      index = kept[static_cast<std::size_t>(row)].index;
      if (index < 0) return;
      // Set after the last early return, so a refused request never leaves the flag standing. The
      // lock ends with this block, before the calls below, and the callback takes it again to
      // clear the flag.
      model.state.kept_aside_removing = true;
    }
    mark_design_changed(model);
    // Taken off in the turn that applies the answer: once the list shows
    // the removal, the next one goes.
    remove_kept_aside(model, static_cast<std::uint32_t>(index), [weak = model.self_ref] {
      // The callback holds the model weakly, so a pending answer does not keep a closed
      // application alive. If the model is gone there is no flag left to clear.
      if (const std::shared_ptr<AppModel> live = weak.lock()) {
        std::lock_guard guard(live->state_lock);
        live->state.kept_aside_removing = false;
      }
    });
  });
}

// Each router gets the same slot, so they all reach one application, and the caller owns them
// through the returned events.
widgets::WindowEvents route_window_events(const std::shared_ptr<AppSlot>& slot) {
  widgets::WindowEvents events;
  events.shell = std::make_unique<ShellEventRouter>(slot);
  events.sheet = std::make_unique<SheetEventRouter>(slot);
  events.layout = std::make_unique<LayoutEventRouter>(slot);
  events.outline = std::make_unique<OutlineEventRouter>(slot);
  events.cards = std::make_unique<CardEventRouter>(slot);
  events.decals = std::make_unique<DecalEventRouter>(slot);
  events.stocks = std::make_unique<StockEventRouter>(slot);
  events.export_pane = std::make_unique<ExportEventRouter>(slot);
  events.settings = std::make_unique<SettingsEventRouter>(slot);
  return events;
}

}  // namespace kolvo::ui::bridge
