// The paged setup wizard: one parameter form per page and a summary page
// last. It decides nothing: the logic says which page, title, summary and
// button states each step shows, and every edit and button press goes to the
// setup handlers of `SettingsEvents`. Made by the main window on first use and kept
// for later runs. Qt thread only.
#pragma once

#include <QDialog>
#include <vector>

#include "ui/core/widget_records.h"
#include "ui/widgets/events.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace kolvo::ui::widgets {

class SetupDialog : public QDialog {
 public:
  SetupDialog(SettingsEvents& events, QWidget* parent);
  ~SetupDialog() override;

  // Replaces every form page with `pages` (the summary page stays last),
  // then shows and raises the dialog.
  void open_pages(const std::vector<SetupPageRow>& pages);
  // A `page` outside the stack leaves the current page as it is.
  void show_step(const SetupStepView& step);

 private:
  SettingsEvents& events_;
  QLabel* title_;
  QStackedWidget* pages_;
  QLabel* summary_;
  QScrollArea* summary_page_;
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* save_;
  QPushButton* leave_;
};

}  // namespace kolvo::ui::widgets
