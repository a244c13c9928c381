// The bug-report dialog: reports on the left, the form or the ready view on
// the right. No report data held: `update` fills it whole; each change comes
// back as one `ReportEvents` call. Not modal. Qt thread only.
#pragma once

#include <memory>

#include "ui/core/widget_records.h"
#include "ui/widgets/events.h"

namespace kolvo::ui::widgets {

class ReportDialog {
 public:
  // Deletes the dialog (unless its parent did), then the handler. Drop it
  // outside the dialog's callbacks: a control must not be deleted inside its
  // own signal.
  ~ReportDialog();
  ReportDialog(const ReportDialog&) = delete;
  ReportDialog& operator=(const ReportDialog&) = delete;

  // Raises nothing. Texts are set only where they differ, so a refresh after
  // the user's keystroke keeps the cursor.
  void update(const ReportView& view);

  // Defined with the widgets.
  struct Widgets;

 private:
  friend std::unique_ptr<ReportDialog> open_report_dialog(std::unique_ptr<ReportEvents> events);
  explicit ReportDialog(std::unique_ptr<ReportEvents> events);

  // Declared first, destroyed last: every control below refers to it.
  std::unique_ptr<ReportEvents> events_;
  std::unique_ptr<Widgets> widgets_;
};

// A child of the main window if there is one. Needs the Qt application.
std::unique_ptr<ReportDialog> open_report_dialog(std::unique_ptr<ReportEvents> events);

}  // namespace kolvo::ui::widgets
