// The bug-report windows: one non-modal dialog per report, filled from the
// report's view, refreshed whenever the report changes, and forgotten when it
// closes; and the handler behind the dialog's controls.
//
// Threads: everything here runs on the Qt thread, except the report's change
// listener, which runs on whatever thread changed the report (the gathering
// thread included) and only posts a refresh. The window table lives in the
// thread's `UiThreadState`; an operation that finds it borrowed or is called
// elsewhere does nothing. The report's lock is held only while its view is
// taken, never across a call into a dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "bug_report/report_state.h"
#include "bug_report/report_view.h"
#include "ui/core/widget_records.h"
#include "ui/widgets/events.h"

namespace kolvo::ui::bridge {

class AppSlot;

// The key and label of the form's row, first in the dialog's list.
inline constexpr std::string_view kReportFormKey = "report";
inline constexpr std::string_view kReportFormLabel = "What happened";

// The next report window's id: 1 for the first of the run, never reused.
std::uint64_t next_report_window_id();

// The dialog's record of a report's view: the form's row, then one row per
// attachment (italic when left out); the row of the selected key current
// (-1 when none has it); the form page exactly for "report".
ReportView build_report_view(const bug_report::ReportView& view);

// Opens a window on the report, fills it, enters it in the table and makes
// it the one the report's changes refresh (a window opened on the same
// report before follows it no more). `slot` reaches the application's sends.
void open_report_window(const std::shared_ptr<bug_report::ReportController>& report, std::shared_ptr<AppSlot> slot);
// Fills window `id` from the report, if both are still there.
void refresh_report_window(const std::weak_ptr<bug_report::ReportController>& report, std::uint64_t id);
// Deletes window `id`; an id not in the table is ignored.
void close_report_window(std::uint64_t id);

// What the dialog calls back. It keeps its report alive; none of its calls
// touches the dialog (the report's change brings the refresh).
class ReportEventRouter final : public widgets::ReportEvents {
 public:
  ReportEventRouter(std::shared_ptr<bug_report::ReportController> report, std::uint64_t id,
                    std::shared_ptr<AppSlot> slot)
      : report_(std::move(report)), id_(id), slot_(std::move(slot)) {}

  void selected(std::string_view key) override;
  void edited(std::string_view key, std::string_view value) override;
  // Sends on the Qt thread (the window waits while the report is sealed and
  // stored); the upload itself runs on a thread of the application's sends.
  void send() override;
  // The report refreshes this window no more, and the window is deleted by a
  // posted task, after its close event has returned.
  void closed() override;

 private:
  std::shared_ptr<bug_report::ReportController> report_;
  std::uint64_t id_;
  std::shared_ptr<AppSlot> slot_;
};

}  // namespace kolvo::ui::bridge
