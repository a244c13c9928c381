// The bug-report windows: one non-modal dialog per report, refreshed on each
// change, forgotten on close; and the handler behind its controls.
//
// Qt thread, except the report's change listener, which runs on whatever
// thread changed it (the gathering one too) and only posts a refresh. The
// window table lives in `UiThreadState`; an operation that finds it borrowed
// or runs elsewhere does nothing. The report's lock is held only while its
// view is taken, never across a dialog call.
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

// The form's row, first in the dialog's list.
inline constexpr std::string_view kReportFormKey = "report";
inline constexpr std::string_view kReportFormLabel = "What happened";

// 1 for the first of the run, never reused.
std::uint64_t next_report_window_id();

// The form's row, then one per attachment (italic when left out); the
// selected key's row current (-1 when none); the form page exactly for "report".
ReportView build_report_view(const bug_report::ReportView& view);

// The report's changes then refresh this window only. `slot` reaches the
// application's sends.
void open_report_window(const std::shared_ptr<bug_report::ReportController>& report, std::shared_ptr<AppSlot> slot);
// If both are still there.
void refresh_report_window(const std::weak_ptr<bug_report::ReportController>& report, std::uint64_t id);
// An id not in the table is ignored.
void close_report_window(std::uint64_t id);

// Keeps its report alive; no call touches the dialog (the report's change
// brings the refresh).
class ReportEventRouter final : public widgets::ReportEvents {
 public:
  ReportEventRouter(std::shared_ptr<bug_report::ReportController> report, std::uint64_t id,
                    std::shared_ptr<AppSlot> slot)
      : report_(std::move(report)), id_(id), slot_(std::move(slot)) {}

  void selected(std::string_view key) override;
  void edited(std::string_view key, std::string_view value) override;
  // Seals and stores on the Qt thread (the window waits); the upload runs on
  // a thread of the application's sends.
  void send() override;
  // Unhooks the window; a posted task deletes it after its close event
  // returned.
  void closed() override;

 private:
  std::shared_ptr<bug_report::ReportController> report_;
  std::uint64_t id_;
  std::shared_ptr<AppSlot> slot_;
};

}  // namespace kolvo::ui::bridge
