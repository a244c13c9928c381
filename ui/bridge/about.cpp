// The About box and the bug-report window as the window view opens them.
#include <string>
#include <utility>

#include "ui/bridge/notices.h"
#include "ui/bridge/reports.h"
#include "ui/bridge/ui_thread.h"
#include "ui/bridge/window.h"
#include "ui/shell/about.h"

namespace kolvo::ui::bridge {

void ShellPresenter::show_about(const AboutView& about) {
  if (!ui_thread_state().on_bound_thread()) return;
  shell::about::AboutBox box;
  box.title = about.title;
  box.heading = about.heading;
  box.rows = about.rows;
  box.notices = std::string(notices_text());
  // The box has no button of the application's own; the handler keeps the
  // application's slot for one, and ignores any key.
  shell::about::AboutEvents events([slot = ui_thread_state().events_slot()](std::string_view) { (void)slot; });
  shell::about::show_about_box(std::move(box), std::move(events));
}

void ShellPresenter::open_report_window(std::shared_ptr<bug_report::ReportController> report) {
  bridge::open_report_window(report, ui_thread_state().events_slot());
}

}  // namespace kolvo::ui::bridge
