// The bug-report dialog on the offscreen platform: what a refresh shows and
// what it must never echo back, and which gestures reach the handler.
#include "ui/widgets/report_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/gui/window_checks_qt.h"
#include "ui/widgets/testing/recording_events.h"

namespace kolvo::ui::widgets {
namespace report_dialog_test {

using testing::EventLog;
using testing::RecordingReportEvents;
using Lines = std::vector<std::string>;

// Encodes a plain picture in memory, so the dialog has real PNG bytes to decode without a file.
// The buffer writes into bytes and has to be open before save.
std::vector<std::uint8_t> png_of(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The common starting view; tests change single fields of a copy. can_send is not set here, and
// the Send button is expected to be disabled with it.
ReportView form_view() {
  ReportView view;
  // The first value is the key, stored as the list item's user data and reported on selection; the
  // second is the caption. The flag at the end puts the entry in italics.
  view.entries = {{"report", "The report", false}, {"report.json", "report.json \u00b7 700 B", true},
                  {"screenshot.png", "screenshot.png \u00b7 53 KB", false}};
  view.current = 0;
  view.editing = true;
  view.editable = true;
  view.title = "Sheet goes blank";
  view.happened = "The sheet went white.";
  view.expected = "The boards.";
  view.steps = "Open a design.";
  view.categories = {"Kolvo crashed", "Toolpath", "Layout", "Window", "Something else"};
  // A zero-based index into categories, so 4 selects "Something else".
  view.category = 4;
  view.damaged_label = "It damaged a part, a tool or a machine";
  view.keep_label = "Keep this report";
  view.test_case_label = "My project may become a test case";
  view.details = "no picture";
  view.status = "Gathering the report\u2026";
  return view;
}

struct Dialog {
  std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
  // The handler is given away to the dialog, while the shared log stays readable here. It needs
  // log, which is why log is declared first.
  std::unique_ptr<ReportDialog> dialog = open_report_dialog(std::make_unique<RecordingReportEvents>(log));
  QDialog* frame = nullptr;

  Dialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      // The interface does not hand out its window, so it is searched for by object name.
      // Requiring it to be visible passes over a hidden dialog of the same name.
      if (widget->objectName() == QStringLiteral("report_dialog") && widget->isVisible()) {
        frame = qobject_cast<QDialog*>(widget);
      }
    }
    EXPECT_NE(frame, nullptr);
  }
  // Matches object name and widget type together; a miss is reported with the name that was asked
  // for.
  template <class W>
  W* child(const char* name) {
    W* found = frame->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
};

TEST(ReportDialog, OpensUnmodalWithItsTitleAndBothPages) {
  Dialog d;
  ASSERT_NE(d.frame, nullptr);
  // Unlike a modal dialog this one runs no loop of its own, so the tests can call update() and
  // read the widgets directly.
  EXPECT_FALSE(d.frame->isModal());
  EXPECT_EQ(d.frame->windowTitle(), QStringLiteral("Report a Bug"));
  EXPECT_EQ(d.frame->size(), QSize(860, 600));
  EXPECT_EQ(d.child<QLineEdit>("title")->placeholderText(), QStringLiteral("One line about the bug"));
  EXPECT_EQ(d.child<QStackedWidget>("report-pages")->count(), 2);
}

TEST(ReportDialog, UpdateShowsTheViewAndEchoesNothing) {
  Dialog d;
  ReportView view = form_view();
  view.damaged = true;
  d.dialog->update(view);
  auto* list = d.child<QListWidget>("report-list");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(list->item(1)->data(Qt::UserRole).toString(), QStringLiteral("report.json"));
  EXPECT_TRUE(list->item(1)->font().italic());
  EXPECT_FALSE(list->item(0)->font().italic());
  EXPECT_EQ(d.child<QLineEdit>("title")->text(), QStringLiteral("Sheet goes blank"));
  EXPECT_EQ(d.child<QPlainTextEdit>("steps")->toPlainText(), QStringLiteral("Open a design."));
  EXPECT_EQ(d.child<QComboBox>("category")->currentText(), QStringLiteral("Something else"));
  EXPECT_TRUE(d.child<QCheckBox>("damaged")->isChecked());
  EXPECT_EQ(d.child<QCheckBox>("keep")->text(), QStringLiteral("Keep this report"));
  // Page 0 holds the form and belongs to editing = true; the second update turns editing off and
  // expects page 1.
  EXPECT_EQ(d.child<QStackedWidget>("report-pages")->currentIndex(), 0);
  EXPECT_FALSE(d.child<QPushButton>("send")->isEnabled());
  EXPECT_EQ(d.child<QLabel>("report-status")->text(), QStringLiteral("Gathering the report\u2026"));

  // A new current row, refilled categories, other flags: still nothing back.
  view.current = 2;
  // As many categories as before but other names, so comparing counts would not be enough to
  // notice the change.
  view.categories = {"A", "B", "C", "D", "E"};
  view.category = 1;
  view.damaged = false;
  // editable and editing are separate flags: the first enables the input fields, the second picks
  // the page.
  view.editable = false;
  view.editing = false;
  view.can_send = true;
  d.dialog->update(view);
  EXPECT_EQ(list->currentRow(), 2);
  EXPECT_EQ(d.child<QComboBox>("category")->currentText(), QStringLiteral("B"));
  EXPECT_EQ(d.child<QStackedWidget>("report-pages")->currentIndex(), 1);
  for (const char* name : {"title", "happened", "expected", "steps", "category", "damaged", "keep", "test_case"}) {
    EXPECT_FALSE(d.child<QWidget>(name)->isEnabled()) << name;
  }
  EXPECT_TRUE(d.child<QPushButton>("send")->isEnabled());
  // The log is read just once, so this covers both updates, including the moves of row, category
  // and check box that would normally raise calls.
  EXPECT_EQ(d.log->take(), Lines{});
}

TEST(ReportDialog, AnUpdateThatChangesNothingKeepsTheCursors) {
  Dialog d;
  const ReportView view = form_view();
  d.dialog->update(view);
  auto* title = d.child<QLineEdit>("title");
  auto* happened = d.child<QPlainTextEdit>("happened");
  // Writing a text into either widget moves its cursor, even if the text is the same. A kept
  // position therefore shows that update() compares before it writes.
  title->setCursorPosition(3);
  QTextCursor cursor = happened->textCursor();
  cursor.setPosition(5);
  happened->setTextCursor(cursor);
  d.dialog->update(view);
  EXPECT_EQ(title->cursorPosition(), 3);
  EXPECT_EQ(happened->textCursor().position(), 5);
  // A changed text is replaced.
  ReportView other = view;
  other.happened = "Something else.";
  d.dialog->update(other);
  EXPECT_EQ(happened->toPlainText(), QStringLiteral("Something else."));
  // Only happened differed, so the comparison is made per field and the title was left alone.
  EXPECT_EQ(title->cursorPosition(), 3);
  EXPECT_EQ(d.log->take(), Lines{});
}

TEST(ReportDialog, GesturesRaiseOneCallEach) {
  Dialog d;
  ReportView view = form_view();
  // A click on a disabled button or check box does nothing in Qt, so Include and Send have to be
  // enabled for their clicks further down to count.
  view.include_enabled = true;
  view.can_send = true;
  d.dialog->update(view);
  auto* title = d.child<QLineEdit>("title");
  title->clear();
  // Clearing the title is an edit in itself; emptying the log keeps it out of the expected list.
  d.log->take();
  QTest::keyClicks(title, "ab");
  auto* damaged = d.child<QCheckBox>("damaged");
  damaged->click();
  damaged->click();
  // This and the next two changes are made from code, yet the handler hears them as edits. A
  // refresh changes the same widgets, which is why update() has to hold its own changes back.
  d.child<QPlainTextEdit>("expected")->setPlainText("x");
  d.child<QComboBox>("category")->setCurrentIndex(1);
  d.child<QListWidget>("report-list")->setCurrentRow(2);
  d.child<QCheckBox>("include")->click();
  d.child<QPushButton>("send")->click();
  d.child<QPushButton>("report-close")->click();
  // Typing reports the whole text after each key. The category is reported by its name, not its
  // index, and the list by the entry's key.
  EXPECT_EQ(d.log->take(), (Lines{"edited(title, a)", "edited(title, ab)", "edited(damaged, true)",
                                  "edited(damaged, false)", "edited(expected, x)", "edited(category, Toolpath)",
                                  "selected(screenshot.png)", "edited(include, true)", "send()", "closed()"}));
  EXPECT_FALSE(d.frame->isVisible());
}

TEST(ReportDialog, TheScreenshotShowsOnlyWhenItIsAPicture) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool picture;
  };
  // All cases run on one dialog in this order, so the two without a picture also prove that the
  // earlier PNG is taken away again.
  const Case cases[] = {
      {"a PNG", png_of(840, 210), true},
      {"not an image", {'n', 'o', 't', ' ', 'P', 'N', 'G'}, false},
      {"none", {}, false},
  };
  Dialog d;
  for (const Case& c : cases) {
    ReportView view = form_view();
    view.editing = false;
    view.screenshot = c.bytes;
    d.dialog->update(view);
    auto* shot = d.child<QLabel>("report-screenshot");
    auto* details = d.child<QPlainTextEdit>("report-details");
    // Asks about visibility relative to the frame, so the answer concerns the label and its page
    // and not the window's own state.
    EXPECT_EQ(shot->isVisibleTo(d.frame), c.picture) << c.what;
    EXPECT_EQ(details->isVisibleTo(d.frame), !c.picture) << c.what;
    EXPECT_EQ(details->toPlainText(), QStringLiteral("no picture")) << c.what;
    if (c.picture) {
      // Scaled into 420 x 420 with its aspect ratio kept.
      EXPECT_EQ(shot->pixmap().size(), QSize(420, 105)) << c.what;
      // With no text below, the lines keep to the top of a tall page
      // instead of spreading over its height.
      d.frame->resize(d.frame->width(), 900);
      // The new height reaches the layout through events, so they have to run before any geometry
      // is read.
      QApplication::processEvents();
      auto* heading = d.child<QLabel>("report-heading");
      auto* summary = d.child<QLabel>("report-summary");
      // From the top of the heading to the bottom of the summary must take less than six lines of
      // heading text; rows stretched over a height of 900 would exceed that.
      EXPECT_LT(summary->geometry().bottom() - heading->geometry().top(), heading->fontMetrics().lineSpacing() * 6)
          << c.what;
      EXPECT_LT(shot->geometry().bottom(), 600) << c.what;
    }
  }
  EXPECT_EQ(d.log->take(), Lines{});
}

TEST(ReportDialog, DroppingTheDialogDeletesItAndItsHandler) {
  auto log = std::make_shared<EventLog>();
  std::unique_ptr<ReportDialog> dialog = open_report_dialog(std::make_unique<RecordingReportEvents>(log));
  dialog->update(form_view());
  dialog.reset();
  // Lets any deletion that waits for the event loop finish before the windows are searched.
  gui_test::pump_events(std::chrono::milliseconds(20));
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // Visibility is not asked here: a dialog that is merely hidden counts as a failure too.
    EXPECT_NE(widget->objectName(), QStringLiteral("report_dialog"));
  }
  // The test's own pointer keeps the log alive past the dialog. Dropping the dialog reports
  // nothing, unlike its close button, which raises closed().
  EXPECT_EQ(log->take(), Lines{});
}

}  // namespace report_dialog_test
}  // namespace kolvo::ui::widgets
