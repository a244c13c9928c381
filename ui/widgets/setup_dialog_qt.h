// The paged setup wizard: a form per page, a summary page last. It decides
// nothing: the logic gives each step's page, title, summary and buttons;
// edits and presses go to `SettingsEvents`. Made on first use and kept for
// later runs. Qt thread only.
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

  // Replaces every form page (the summary stays last), then shows and raises.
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
