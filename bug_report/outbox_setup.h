// The process's bug-report outbox, made once when the window side starts:
// the reports folder in the per-user directory, the intake's address and key
// (the build's, or QUORVANE_REPORT_URL and QUORVANE_REPORT_KEY when set to
// valid UTF-8), and the UI executor.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "bug_report/outbox_entry.h"

namespace kolvo::bug_report {

inline constexpr std::string_view kSetupLog = "kolvo_ui_app::shell::bug_reports";

// None when the reports folder cannot be made (logged once as an error,
// "no bug reports: ..."). A URL that is not https, to a host other than the
// loopback one, is kept but logged as a warning.
std::optional<ReportOutbox> open_report_outbox(const std::string& per_user_dir,
                                               std::shared_ptr<const service::Executor> ui_executor);

}  // namespace kolvo::bug_report
