// The bug-report dialog as the logic drives it: the reports on the left, on
// the right the form of the one being written or the view of one ready to
// send. It holds no report data: `update` fills it whole, and every user
// change comes back as one `ReportEvents` call. Not modal. Qt thread only.
#pragma once

#include <memory>

#include "ui/core/widget_records.h"
#include "ui/widgets/events.h"

namespace kolvo::ui::widgets {

class ReportDialog {
 public:
  // Deletes the dialog (if its parent has not already), then the handler.
  // Drop it outside the dialog's own callbacks, as a control must not be
  // deleted inside its own signal.
  ~ReportDialog();
  ReportDialog(const ReportDialog&) = delete;
  ReportDialog& operator=(const ReportDialog&) = delete;

  // Raises nothing. Texts are set only where they differ from what is
  // shown, so a refresh after the user's own keystroke keeps the cursor.
  void update(const ReportView& view);

  // The Qt side, defined with the widgets.
  struct Widgets;

 private:
  friend std::unique_ptr<ReportDialog> open_report_dialog(std::unique_ptr<ReportEvents> events);
  explicit ReportDialog(std::unique_ptr<ReportEvents> events);

  // Declared first, destroyed last: every control below refers to it.
  std::unique_ptr<ReportEvents> events_;
  std::unique_ptr<Widgets> widgets_;
};

// Builds and shows the dialog (not modal) as a child of the main window, if
// there is one; the dialog takes the handler. Needs the Qt application.
std::unique_ptr<ReportDialog> open_report_dialog(std::unique_ptr<ReportEvents> events);

}  // namespace kolvo::ui::widgets
