// The bug-report dialog on the X display, filled from a real gathered report
// whose screenshot is the main window's own picture; typed into and ticked
// through a handler that applies the edits to the report and redraws, as the
// logic does, and grabbed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "bug_report/report_state.h"
#include "bug_report/report_view.h"
#include "tests/support/gui/window_checks_qt.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/main_window.h"
#include "ui/widgets/report_dialog.h"
#include "ui/widgets/testing/recording_events.h"

namespace kolvo::ui::widgets {
namespace report_dialog_window_test {

using bug_report::ReportController;

// The report's own view as the dialog's record (the bridge's conversion,
// reduced to what this test shows).
ReportView dialog_view(ReportController& report, bool editing) {
  // Takes one snapshot of the report and copies everything from it, so the list, the form and the
  // preview in one redraw belong to the same state. The caller supplies editing because the
  // report's view has no such field copied here.
  const bug_report::ReportView source = bug_report::report_view(report);
  ReportView view;
  view.entries.push_back({"report", "The report", false});
  // The third value of an entry is the reverse of included: a row that is left out of the report
  // gives true, and the form's own entry above is fixed at false.
  for (const bug_report::AttachmentRow& row : source.rows) view.entries.push_back({row.name, row.label, !row.included});
  view.current = 0;
  // Turns the selected id into a position. With one row named screenshot.png the entries are
  // report at 0 and the picture at 1, so selecting the picture gives 1. An id that matches no
  // entry leaves 0, the form.
  for (std::size_t i = 0; i < view.entries.size(); ++i) {
    if (view.entries[i].id == source.selected) view.current = static_cast<std::int32_t>(i);
  }
  view.editing = editing;
  view.editable = source.editable;
  view.title = source.form.title;
  view.happened = source.form.happened;
  view.expected = source.form.expected;
  view.steps = source.form.steps;
  view.categories = source.categories;
  view.category = static_cast<std::int32_t>(source.category_index);
  view.damaged = source.form.damaged;
  view.damaged_label = source.damaged_label;
  view.keep = source.form.keep;
  view.keep_label = source.keep_label;
  view.test_case = source.form.test_case;
  view.test_case_label = source.test_case_label;
  // Without a preview the heading, summary, details and screenshot keep their defaults. The image
  // is tested separately because a preview of a text has none to copy.
  if (source.preview) {
    view.heading = source.preview->name;
    view.include = source.preview->included;
    view.include_enabled = source.preview->can_toggle;
    view.summary = source.preview->caption;
    view.details = source.preview->text;
    if (source.preview->image) view.screenshot = *source.preview->image;
  }
  view.can_send = source.can_send;
  view.status = source.status_line;
  return view;
}

// Applies each edit to the report, as the bridge's handler does; the
// report's listener redraws the dialog.
class ApplyingEvents final : public ReportEvents {
 public:
  // Shares ownership of the report, so it outlives the handler even if the test's own pointer went
  // first.
  explicit ApplyingEvents(std::shared_ptr<ReportController> report) : report_(std::move(report)) {}
  void selected(std::string_view id) override { bug_report::selected(*report_, id); }
  void edited(std::string_view key, std::string_view value) override { bug_report::edited(*report_, key, value); }
  // Sending and closing do nothing here, since the test checks neither.
  void send() override {}
  void closed() override {}

 private:
  std::shared_ptr<ReportController> report_;
};

// Encodes the picture in memory as PNG, the form in which an attachment carries its bytes.
std::vector<std::uint8_t> png_of(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "PNG"));
  // The range constructor converts byte by byte. The first byte of a PNG is 0x89, which reads as
  // -119 where char is signed and becomes 137 again as an unsigned byte.
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Runs a full round trip: a key press in the dialog reaches the handler, the handler edits the
// report, the report calls its listener, and the listener updates the same dialog while the user
// is still typing.
TEST(ReportDialogOnTheDisplayTest, ShowsAGatheredReportWithTheWindowsScreenshotAndTakesEdits) {
  register_icons();
  auto log = std::make_shared<testing::EventLog>();
  std::unique_ptr<MainWindow> window = make_main_window(testing::recording_window_events(log));
  window->show_sized(1040, 700);
  QMainWindow* frame = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* main = qobject_cast<QMainWindow*>(widget)) frame = main;
  }
  ASSERT_NE(frame, nullptr);
  // The window must be on the display before it is grabbed, as its picture becomes the attachment
  // that the dialog shows later.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
  const std::vector<std::uint8_t> screenshot = png_of(frame->grab().toImage());

  std::shared_ptr<ReportController> report = ReportController::create(bug_report::ReportOutbox{}, "Kolvo");
  bug_report::GatheredReport gathered;
  gathered.app = "kolvo";
  gathered.version = "test";
  ASSERT_TRUE(bug_report::write_report_json(gathered, {}));
  bug_report::put_attachment(gathered, "screenshot.png", screenshot, false);
  // The gathered data is moved into the report, so it must be complete by now; the screenshot has
  // to be attached before this call.
  bug_report::gather_finished(*report, std::move(gathered));

  std::unique_ptr<ReportDialog> dialog = open_report_dialog(std::make_unique<ApplyingEvents>(report));
  bool editing = true;
  // The listener captures dialog and editing by reference. It therefore sees a later change of
  // editing, and it must be removed before the dialog goes.
  report->set_listener([&] { dialog->update(dialog_view(*report, editing)); });
  // Draws the first view by hand, since the listener was set after the gathering had finished.
  dialog->update(dialog_view(*report, editing));
  QDialog* shown = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QStringLiteral("report_dialog")) shown = qobject_cast<QDialog*>(widget);
  }
  ASSERT_NE(shown, nullptr);
  // The dialog was opened without being told of a parent, yet it has to belong to the main window.
  EXPECT_EQ(shown->parentWidget(), frame);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));

  auto* title = shown->findChild<QLineEdit*>(QStringLiteral("title"));
  auto* keep = shown->findChild<QCheckBox*>(QStringLiteral("keep"));
  ASSERT_TRUE(title && keep);
  title->setFocus();
  QTest::keyClicks(title, "Sheet goes blank");
  // Clicks near the left end at half the height, where the tick box itself is drawn.
  QTest::mouseClick(keep, Qt::LeftButton, {}, QPoint(8, keep->height() / 2));
  {
    // The state is read under its lock, and the inner block releases the lock before the dialog is
    // used again.
    std::lock_guard<std::mutex> hold(report->state_lock());
    EXPECT_EQ(report->state().form.title, "Sheet goes blank");
    EXPECT_TRUE(report->state().form.keep);
  }
  EXPECT_EQ(title->text(), QStringLiteral("Sheet goes blank"));
  // All 16 characters are in and the cursor stands at 16, so the redraws made during typing did
  // not leave it in the middle of the text.
  EXPECT_EQ(title->cursorPosition(), title->text().size());
  EXPECT_TRUE(keep->isChecked());
  const QImage form = shown->grab().toImage();
  gui_test::save_screenshot(form, "report-dialog-form");
  EXPECT_TRUE(gui_test::not_blank(form));

  // The screenshot attachment on the view page: the window's picture.
  editing = false;
  // The selection triggers the redraw, so editing has to be false already; in the other order the
  // listener would draw the form once more.
  bug_report::selected(*report, "screenshot.png");
  auto* picture = shown->findChild<QLabel*>(QStringLiteral("report-screenshot"));
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(gui_test::wait_until([&] { return picture->isVisible(); }));
  const QImage page = shown->grab().toImage();
  gui_test::save_screenshot(page, "report-dialog-screenshot");
  const QImage area = picture->grab().toImage();
  EXPECT_TRUE(gui_test::not_blank(area));
  // The window was shown at 1040 by 700, so a picture within 420 by 420 has been scaled down.
  EXPECT_LE(picture->pixmap().width(), 420);
  EXPECT_LE(picture->pixmap().height(), 420);

  // The listener goes first because it calls through dialog; a change reported after the reset
  // would reach a null pointer.
  report->set_listener(std::nullopt);
  dialog.reset();
}

}  // namespace report_dialog_window_test
}  // namespace kolvo::ui::widgets
