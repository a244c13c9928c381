/*
 * Drives the About box and its notices window as real widgets and checks what they show, what
 * their buttons report, which parent they get and when they and their handlers are destroyed. A
 * test fills a box with sample_box, passes it to show_about_box with a handler that records key
 * presses, then finds the dialog by window title and its children by object name. about_box_text
 * describes whichever of the two windows is open, so most content is compared as one string. No
 * test creates the QApplication: it must exist already, and the tests must run on its thread.
 */
#include "ui/shell/about.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/captured_log.h"
#include "tests/support/gui/window_checks_qt.h"
#include "ui/shell/application.h"

namespace kolvo::ui::shell::about {
namespace about_test {

using gui_test::wait_until;

// A row is key, label, text: the key "a" ends up in the object names about-label-a and
// about-line-a, the label shows as "A:" and the text as "b". Only the title varies, which lets a
// test tell two boxes apart.
AboutBox sample_box(std::string title = "About Kolvo") {
  AboutBox box;
  box.title = std::move(title);
  box.heading = "Kolvo 0.1.0";
  box.rows = {{"a", "A", "b"}, {"version", "Version", "0.1.0 (build 7)"}, {"server", "Server", "http://127.0.0.1:8788"}};
  box.buttons = {{"k", "Copy Details"}, {"guide", "Open the Guide"}};
  box.notices = "Third-party components of Kolvo\n\nQt 6 — LGPL-3.0\n";
  return box;
}

// The handler's presses, and a token whose expiry shows the handler is gone.
struct Presses {
  std::vector<std::string> keys;
};
AboutEvents recording(std::shared_ptr<Presses> into, std::weak_ptr<int>* alive = nullptr) {
  // Once this function returns, the lambda and its copies are the token's only owners, so the weak
  // pointer expires exactly when the last copy of the handler is destroyed.
  auto token = std::make_shared<int>(0);
  if (alive != nullptr) *alive = token;
  return AboutEvents([into, token](std::string_view key) { into->keys.emplace_back(key); });
}

// Hidden dialogs are skipped, so a closed box that still awaits deletion is not returned. The
// title must match exactly; null when nothing does.
QDialog* open_dialog(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog != nullptr && dialog->isVisible() && dialog->windowTitle() == title) return dialog;
  }
  return nullptr;
}

// The box and the notices window are one each per process, and a test's
// windows would otherwise still be open in the next test of the suite.
class AboutBoxTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (QWidget* widget : QApplication::topLevelWidgets()) widget->close();
    // close() may only schedule a deletion, and no event loop runs between tests, so the pending
    // deletions are carried out here. A test's own locals are already gone by now, since its body
    // has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

// Counts instead of stopping at the first match as open_dialog does, so a second window with the
// same title is noticed.
int visible_dialogs(const QString& title) {
  int n = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<QDialog*>(widget) != nullptr && widget->isVisible() && widget->windowTitle() == title) ++n;
  }
  return n;
}

// The keys "close" and "notices" work here too, although sample_box does not list them: the box
// adds those buttons itself. Null when the box has no button of that key.
QPushButton* button(QWidget* box, const char* key) {
  return box->findChild<QPushButton*>(QStringLiteral("about-button-") + QLatin1String(key));
}

TEST_F(AboutBoxTest, ShowsTheDescriptionAndDescribesItselfAsText) {
  // Holds only if the tests before this one left neither window open, which the fixture's TearDown
  // sees to.
  EXPECT_EQ(about_box_text(), "") << "nothing open";
  auto presses = std::make_shared<Presses>();
  show_about_box(sample_box(), recording(presses));
  QDialog* box = open_dialog("About Kolvo");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->objectName(), "about-box");
  EXPECT_EQ(box->parentWidget(), nullptr) << "no main window, no active window: no parent";
  EXPECT_FALSE(box->isModal());

  auto* label = box->findChild<QLabel*>("about-label-a");
  auto* line = box->findChild<QLabel*>("about-line-a");
  ASSERT_NE(label, nullptr);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(label->text(), "A:");
  EXPECT_EQ(line->text(), "b");
  EXPECT_EQ(label->buddy(), line);
  EXPECT_EQ(line->accessibleName(), "A");
  EXPECT_TRUE(line->wordWrap());
  EXPECT_TRUE(line->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
  auto* heading = box->findChild<QLabel*>("about-heading");
  ASSERT_NE(heading, nullptr);
  EXPECT_TRUE(heading->font().bold());
  // Measured against a row's label, not in fixed points, so the check does not depend on the
  // platform's default font size.
  EXPECT_GT(heading->font().pointSizeF(), label->font().pointSizeF() * 1.3);
  EXPECT_TRUE(button(box, "close")->isDefault());

  // Fixes the order: title, heading, rows, the caller's buttons, then the two built-in ones. No
  // line with the notices' text appears, because their window has not been opened.
  EXPECT_EQ(about_box_text(),
            "about About Kolvo\n"
            "heading Kolvo 0.1.0\n"
            "line a A: b\n"
            "line version Version: 0.1.0 (build 7)\n"
            "line server Server: http://127.0.0.1:8788\n"
            "button k Copy Details\n"
            "button guide Open the Guide\n"
            "button notices Third-Party Notices...\n"
            "button close Close");
}

// The box is as wide as its lines need: a version is one line, a long
// description wraps at a reading width, not in a column of a few words.
TEST_F(AboutBoxTest, TheLinesAreNotWrappedIntoNarrowColumns) {
  AboutBox described = sample_box();
  described.rows.push_back({"description", "Description",
                            "A desktop design application for flat-pack goods cut from sheet stock on a laser cutter "
                            "or CNC router: parametric products, their joinery and nested boards."});
  show_about_box(std::move(described), recording(std::make_shared<Presses>()));
  QDialog* box = open_dialog("About Kolvo");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box, 10000));
  // Sizes are read below, so layout work still queued after the window is exposed has to run
  // first.
  QApplication::processEvents();
  for (const char* key : {"version", "server"}) {
    auto* line = box->findChild<QLabel*>(QStringLiteral("about-line-") + QLatin1String(key));
    ASSERT_NE(line, nullptr);
    // Anything under two line spacings is one line with room for margins: at a spacing of 15
    // pixels, a height of up to 29 passes.
    EXPECT_LT(line->height(), line->fontMetrics().lineSpacing() * 2) << key << " on one line";
  }
  auto* description = box->findChild<QLabel*>("about-line-description");
  ASSERT_NE(description, nullptr);
  // The description has 156 characters, so at 50 to a line it takes about four lines, the most the
  // next check allows.
  EXPECT_GE(description->width(), description->fontMetrics().averageCharWidth() * 50);
  EXPECT_LE(description->height(), description->fontMetrics().lineSpacing() * 4) << "a few lines, not a column";
}

TEST_F(AboutBoxTest, ButtonsReportTheirKeysAndAThrowingHandlerLeavesTheBoxOpen) {
  test_support::CapturedLog log;
  std::vector<std::string> keys;
  // The key is recorded before the throw, so "guide" counts as reported even though its handler
  // fails. Capturing keys by reference is fine because the box is closed before the test ends.
  show_about_box(sample_box(), AboutEvents([&keys](std::string_view key) {
                   keys.emplace_back(key);
                   if (key == "guide") throw std::runtime_error("no guide installed");
                 }));
  QDialog* box = open_dialog("About Kolvo");
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(button(box, "k"), Qt::LeftButton);
  QTest::mouseClick(button(box, "guide"), Qt::LeftButton);
  // A press after the failure shows that the handler is still connected, not just that the box is
  // still visible.
  QTest::mouseClick(button(box, "k"), Qt::LeftButton);
  EXPECT_EQ(keys, (std::vector<std::string>{"k", "guide", "k"}));
  EXPECT_TRUE(log.contains("the About box's button handler panicked: no guide installed")) << log.text();
  EXPECT_TRUE(about_box_text().starts_with("about "));

  QTest::mouseClick(button(box, "close"), Qt::LeftButton);
  EXPECT_TRUE(wait_until([] { return about_box_text().empty(); }));
}

TEST_F(AboutBoxTest, ANewBoxTakesTheOldOnesPlaceAndTheOldEventsExpire) {
  auto first_presses = std::make_shared<Presses>();
  auto second_presses = std::make_shared<Presses>();
  std::weak_ptr<int> first_alive, second_alive;
  show_about_box(sample_box("First"), recording(first_presses, &first_alive));
  // A QPointer turns null when its dialog is deleted; the waits below rely on that, where a plain
  // pointer would be left dangling.
  QPointer<QDialog> first = open_dialog("First");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(first.data(), 10000));
  first->move(210, 170);
  // The window system may apply a move late. Waiting makes sure the old box really is at this spot
  // before its successor is expected to take it over.
  ASSERT_TRUE(wait_until([&] { return first->pos() == QPoint(210, 170); }));
  // The box being replaced is the active window: it must not become the
  // new box's parent, which would go when it goes.
  first->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(first.data(), 10000));
  EXPECT_FALSE(first_alive.expired());

  show_about_box(sample_box("Second"), recording(second_presses, &second_alive));
  EXPECT_TRUE(wait_until([&] { return first.isNull(); })) << "the old box is deleted";
  EXPECT_TRUE(wait_until([&] { return first_alive.expired(); })) << "and its events with it";
  // The sum covers both mistakes at once: an old box still showing and a new one shown twice.
  EXPECT_EQ(visible_dialogs("First") + visible_dialogs("Second"), 1);
  QDialog* second = open_dialog("Second");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->pos(), QPoint(210, 170));
  EXPECT_EQ(second->parentWidget(), nullptr) << "never the box it replaces";
  EXPECT_TRUE(about_box_text().starts_with("about Second\n"));
  QTest::mouseClick(button(second, "k"), Qt::LeftButton);
  EXPECT_TRUE(first_presses->keys.empty());
  EXPECT_EQ(second_presses->keys, std::vector<std::string>{"k"});

  // A box without application buttons holds no share: its events go at once.
  AboutBox bare = sample_box("Bare");
  bare.buttons.clear();
  bare.rows.clear();
  // recording points first_alive at a fresh token, so the next check is about this box's handler
  // and not the first box's, which has already expired.
  show_about_box(std::move(bare), recording(second_presses, &first_alive));
  // Checked without waiting, unlike the replaced box above: the handler must be gone by the time
  // show_about_box has returned.
  EXPECT_TRUE(first_alive.expired());
  EXPECT_EQ(about_box_text(),
            "about Bare\nheading Kolvo 0.1.0\nbutton notices Third-Party Notices...\nbutton close Close");

  // Escape closes it like Close does, and the closed box is deleted.
  QPointer<QDialog> bare_box = open_dialog("Bare");
  ASSERT_NE(bare_box, nullptr);
  QTest::keyClick(bare_box.data(), Qt::Key_Escape);
  EXPECT_TRUE(wait_until([&] { return bare_box.isNull(); }));
  EXPECT_EQ(about_box_text(), "");
}

TEST_F(AboutBoxTest, NoticesTwiceGiveOneWindowThatOutlivesTheBox) {
  show_about_box(sample_box(), recording(std::make_shared<Presses>()));
  QDialog* box = open_dialog("About Kolvo");
  ASSERT_NE(box, nullptr);
  // Opened from the active box, the notices must still not be its child:
  // they stay open when it closes.
  box->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(box, 10000));
  QTest::mouseClick(button(box, "notices"), Qt::LeftButton);
  // The second press must bring back the window already open; the count below would be 2 if each
  // press made its own.
  QTest::mouseClick(button(box, "notices"), Qt::LeftButton);
  EXPECT_EQ(visible_dialogs("Third-Party Notices"), 1);
  QDialog* notices = open_dialog("Third-Party Notices");
  ASSERT_NE(notices, nullptr);
  EXPECT_EQ(notices->size(), QSize(760, 600));
  EXPECT_EQ(notices->parentWidget(), nullptr) << "no main window: no parent, not even the active box";
  auto* text = notices->findChild<QPlainTextEdit*>("about-notices");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);
  // The length is counted in QString's UTF-16 units, not in bytes: the dash is one unit but three
  // bytes in UTF-8, so this text gives 49 where the std::string holds 51.
  const QString notices_text = QString::fromUtf8("Third-party components of Kolvo\n\nQt 6 — LGPL-3.0\n");
  // With both windows open the notices come after the box's lines, as their first line and total
  // length only, not the full text.
  EXPECT_TRUE(about_box_text().ends_with("\nnotices Third-party components of Kolvo\nnotices-length " +
                                         std::to_string(notices_text.size())))
      << about_box_text();

  QPointer<QDialog> closed = box;
  box->close();
  EXPECT_TRUE(wait_until([&] { return closed.isNull(); })) << "the box is deleted";
  EXPECT_FALSE(about_box_text().starts_with("about "));
  EXPECT_NE(open_dialog("Third-Party Notices"), nullptr) << "closing the box leaves the notices open";
  // With the box gone the description starts directly with the notices, without the line break
  // that set them off from the box's lines.
  EXPECT_EQ(about_box_text(),
            "notices Third-party components of Kolvo\nnotices-length " + std::to_string(notices_text.size()));
}

TEST_F(AboutBoxTest, BothWindowsTakeTheMainWindowAsParent) {
  // Lives on the stack, so it is destroyed when the test body ends and takes both dialogs, its
  // children, with it before TearDown runs.
  QMainWindow main_window;
  // Named and shown before the box opens, so that it is there to be found when the box's parent is
  // chosen.
  main_window.setObjectName("main_window");
  main_window.resize(400, 300);
  main_window.show();
  show_about_box(sample_box(), recording(std::make_shared<Presses>()));
  QDialog* box = open_dialog("About Kolvo");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->parentWidget(), &main_window);
  QTest::mouseClick(button(box, "notices"), Qt::LeftButton);
  QDialog* notices = open_dialog("Third-Party Notices");
  ASSERT_NE(notices, nullptr);
  EXPECT_EQ(notices->parentWidget(), &main_window);
}

TEST_F(AboutBoxTest, BothWindowsAreDrawnWithTheirText) {
  AboutBox described = sample_box();
  // Notices long enough to fill the window, as the program's are.
  std::string notices = "Third-party components of Kolvo\n\n";
  // 200 lines are far more than a window 600 pixels high can show, so the text area is filled from
  // top to bottom.
  for (int i = 0; i < 200; ++i) {
    notices += "Component " + std::to_string(i) + " — distributed under its licence, reproduced in full.\n";
  }
  described.notices = notices;
  show_about_box(std::move(described), recording(std::make_shared<Presses>()));
  QDialog* box = open_dialog("About Kolvo");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box, 10000));

  const std::vector<std::uint8_t> png = grab_window_png("about-box");
  // An empty result means that no visible window has this object name or that encoding failed;
  // stopping here keeps the picture checks from running on nothing.
  ASSERT_FALSE(png.empty());
  const QImage picture = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
  gui_test::save_screenshot(picture, "about-box");
  EXPECT_TRUE(gui_test::not_blank(picture));
  auto* heading = box->findChild<QLabel*>("about-heading");
  // The label's corner is converted to the box's coordinates because the picture covers the whole
  // box.
  const QRect heading_area(heading->mapTo(box, QPoint(0, 0)), heading->size());
  EXPECT_GT(gui_test::dark_pixels_in(picture, heading_area), 80) << "the heading is drawn in dark ink";
  auto* line = box->findChild<QLabel*>("about-line-server");
  // The threshold is half the heading's, as a row is set in smaller, lighter type.
  EXPECT_GT(gui_test::dark_pixels_in(picture, QRect(line->mapTo(box, QPoint(0, 0)), line->size())), 40);

  QTest::mouseClick(button(box, "notices"), Qt::LeftButton);
  QDialog* window = open_dialog("Third-Party Notices");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 10000));
  const QImage notices_picture = window->grab().toImage();
  gui_test::save_screenshot(notices_picture, "about-notices");
  auto* text = window->findChild<QPlainTextEdit*>("about-notices");
  const QRect text_area(text->mapTo(window, QPoint(0, 0)), text->size());
  // Counts only inside the text area, so the window's frame and buttons cannot make up for missing
  // text.
  EXPECT_GT(gui_test::dark_pixels_in(notices_picture, text_area), 2000) << "the notices fill their window";
}

}  // namespace about_test
}  // namespace kolvo::ui::shell::about
