/*
 * Opens, refreshes and closes bug report windows, and carries their events to the report
 * controller. Each window has an id, under which its dialog is kept in the UI thread state's
 * table. A change in the report calls its listener, which posts a refresh; that rebuilds the whole
 * view from the controller and updates the dialog found under the id. Refresh and close both
 * accept an id that is no longer in the table, so a task arriving late does nothing.
 */
#include "ui/bridge/reports.h"

#include <atomic>
#include <limits>
#include <utility>

#include "base/log.h"
#include "bug_report/send_report.h"
#include "ui/app/app_model.h"
#include "ui/bridge/ui_thread.h"
#include "ui/bridge/window.h"
#include "ui/core/ui_tasks.h"
#include "ui/widgets/report_dialog.h"

namespace kolvo::ui::bridge {

namespace {

// Counts up from 1 and is atomic, so two threads asking at once get different ids.
std::atomic<std::uint64_t> next_id{1};

// The listener a window leaves in its report: it holds the report weakly and
// only posts the refresh, so it can run on any thread.
bug_report::ReportController::Listener window_listener(const std::shared_ptr<bug_report::ReportController>& report,
                                                       std::uint64_t id) {
  // The report stores this listener, so a shared pointer here would make the report keep itself
  // alive.
  return [weak = std::weak_ptr<bug_report::ReportController>(report), id] {
    post_ui_task([weak, id] { refresh_report_window(weak, id); });
  };
}

}  // namespace

std::uint64_t next_report_window_id() { return next_id.fetch_add(1); }

// Builds the complete state of the dialog from nothing, so an update never depends on what was
// shown before. The form is put in as entry 0, which moves each attachment down by one: row 0
// becomes entry 1.
ReportView build_report_view(const bug_report::ReportView& view) {
  ReportView shown;
  shown.entries.push_back(ReportEntry{std::string(kReportFormKey), std::string(kReportFormLabel), false});
  // The flag is turned round: it is true for an attachment that is left out of the report.
  for (const bug_report::AttachmentRow& row : view.rows) shown.entries.push_back(ReportEntry{row.name, row.label, !row.included});
  shown.current = -1;
  // The first entry with the selected id wins; when none has it, current stays -1.
  for (std::size_t i = 0; i < shown.entries.size(); ++i) {
    if (shown.entries[i].id != view.selected) continue;
    shown.current = widget_index(i, -1);
    break;
  }
  shown.editing = view.selected == kReportFormKey;
  shown.editable = view.editable;
  shown.title = view.form.title;
  shown.happened = view.form.happened;
  shown.expected = view.form.expected;
  shown.steps = view.form.steps;
  shown.categories = view.categories;
  shown.category = view.category_index < 0 ? -1 : view.category_index;
  shown.damaged = view.form.damaged;
  shown.damaged_label = view.damaged_label;
  shown.keep = view.form.keep;
  shown.keep_label = view.keep_label;
  shown.test_case = view.form.test_case;
  shown.test_case_label = view.test_case_label;
  // Without a preview, the heading, summary, details and screenshot keep the values of a fresh
  // view.
  if (view.preview) {
    shown.heading = view.preview->name;
    shown.include = view.preview->included;
    shown.include_enabled = view.preview->can_toggle;
    shown.summary = view.preview->caption;
    shown.details = view.preview->text;
    if (view.preview->image) shown.screenshot = *view.preview->image;
  } else {
    shown.include = false;
    shown.include_enabled = false;
  }
  shown.can_send = view.can_send;
  shown.status = view.status_line;
  return shown;
}

// Does nothing without a report or off the bound thread. The dialog is filled and entered in the
// table before the listener is set, so a refresh posted by that listener finds it under its id.
void open_report_window(const std::shared_ptr<bug_report::ReportController>& report, std::shared_ptr<AppSlot> slot) {
  if (!report || !ui_thread_state().on_bound_thread()) return;
  const std::uint64_t id = next_report_window_id();
  std::unique_ptr<widgets::ReportDialog> dialog =
      widgets::open_report_dialog(std::make_unique<ReportEventRouter>(report, id, std::move(slot)));
  if (dialog) dialog->update(build_report_view(bug_report::report_view(*report)));
  ui_thread_state().with_report_windows([&](ReportWindows& windows) { windows[id] = std::move(dialog); });
  // Replaces the listener of a window opened on this report before.
  report->set_listener(window_listener(report, id));
}

// Does nothing once the report is gone. The view is built before the table is borrowed, which
// keeps the borrow down to the lookup and the update.
void refresh_report_window(const std::weak_ptr<bug_report::ReportController>& weak, std::uint64_t id) {
  const std::shared_ptr<bug_report::ReportController> report = weak.lock();
  if (!report) return;
  const ReportView view = build_report_view(bug_report::report_view(*report));
  ui_thread_state().with_report_windows([&](ReportWindows& windows) {
    const auto found = windows.find(id);
    if (found != windows.end() && found->second) found->second->update(view);
  });
}

void close_report_window(std::uint64_t id) {
  std::unique_ptr<widgets::ReportDialog> closing;
  ui_thread_state().with_report_windows([&](ReportWindows& windows) {
    const auto found = windows.find(id);
    if (found == windows.end()) return;
    closing = std::move(found->second);
    windows.erase(found);
  });
  // Deleted outside the table's borrow: whatever the dialog does as it goes
  // finds the table free.
  closing.reset();
}

void ReportEventRouter::selected(std::string_view key) {
  log::catch_logged("kolvo_qt::bridge::ReportEventRouter::selected",
                    [&] { bug_report::selected(*report_, key); });
}

void ReportEventRouter::edited(std::string_view key, std::string_view value) {
  log::catch_logged("kolvo_qt::bridge::ReportEventRouter::edited",
                    [&] { bug_report::edited(*report_, key, value); });
}

void ReportEventRouter::send() {
  log::catch_logged("kolvo_qt::bridge::ReportEventRouter::send", [&] {
    // Holds the application for the length of the call. Without a slot, a live application or its
    // report_sends, nothing is sent.
    const std::shared_ptr<AppModel> model = slot_ ? slot_->upgrade() : nullptr;
    if (!model || !model->report_sends) return;
    bug_report::send_report(*report_, *model->report_sends);
  });
}

void ReportEventRouter::closed() {
  log::catch_logged("kolvo_qt::bridge::ReportEventRouter::closed", [&] {
    // Cleared first, so later changes to the report post no refresh for a closing window. The
    // removal is posted rather than done here, so that the dialog is not deleted inside its own
    // call; the task carries a copy of the id and needs nothing from this router.
    report_->set_listener(std::nullopt);
    post_ui_task([id = id_] { close_report_window(id); });
  });
}

}  // namespace kolvo::ui::bridge
