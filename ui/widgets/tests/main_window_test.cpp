/*
 * Drives the main window through its own interface and its real Qt widgets on the offscreen
 * platform. Each test builds a Window, which puts a recording handler behind the main window and
 * finds widgets by object name. Calls, clicks and keys go in; what comes out is read from the
 * widgets or from the log, which take() hands over and empties. Tests of modal dialogs plan their
 * answer with a timer before the call that blocks. The last ones cover a handler that throws, the
 * order of destruction and a sheet without OpenGL.
 */
#include "ui/widgets/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/captured_log.h"
#include "tests/support/gui/window_checks_qt.h"
#include "tests/support/temp_folder.h"
#include "ui/widgets/frame_qt.h"
#include "ui/widgets/testing/recording_events.h"

namespace kolvo::ui::widgets {
namespace main_window_test {

using gui_test::wait_until;
using testing::EventLog;
using testing::RecordingEvents;
using Lines = std::vector<std::string>;

// Returns null when no top-level widget has the name, which is also how the destruction test sees
// that the frame is gone.
QMainWindow* frame_named_main_window() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "main_window") return qobject_cast<QMainWindow*>(widget);
  }
  return nullptr;
}

// Holds one main window for a test. Only log and window own anything: events points into the
// handler that the window keeps, and frame to the Qt window behind it, so neither may be used
// after window.reset(). The log outlives the window because members are destroyed in reverse
// order.
struct Window {
  std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
  RecordingEvents* events = nullptr;
  std::unique_ptr<MainWindow> window;
  QMainWindow* frame = nullptr;

  explicit Window(bool show = true) {
    auto handler = std::make_shared<RecordingEvents>(log);
    // Taken before the move below, after which handler is empty.
    events = handler.get();
    window = make_main_window(testing::recording_window_events(std::move(handler)));
    frame = frame_named_main_window();
    // A constructor cannot use gtest's ASSERT macros, which return from the function, so this is
    // an EXPECT.
    EXPECT_NE(frame, nullptr);
    // With show set to false the window stays unshown, and a test can fill it before its first
    // layout.
    if (show) {
      window->show_sized(1040, 700);
      QApplication::setActiveWindow(frame);
      EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
    }
  }
  template <class W>
  W* child(const char* name) {
    // The type and the name must both match; otherwise the result is null.
    return frame->findChild<W*>(QString::fromLatin1(name));
  }
  QAction* action(const char* key) { return child<QAction>(key); }
  ElidedLabel* status_label() {
    // Page 0 of the stack is the status line and page 1 the progress row. The cast is unchecked,
    // so this holds only while page 0 is the label itself.
    return static_cast<ElidedLabel*>(child<QFrame>("status_panel")->findChild<QStackedWidget*>()->widget(0));
  }
  // The label beside the issues button (ElidedLabel has no meta-object of
  // its own, so it is found by place, not by type).
  ElidedLabel* message_label() {
    // Without a name, findChild() gives the first label below the button's parent, so another
    // label placed before it there would be taken instead.
    return static_cast<ElidedLabel*>(child<QToolButton>("issues")->parentWidget()->findChild<QLabel*>());
  }
};

// Each row gets a group of its own, and with it a tab of its own, so the long names add up to a
// wide form.
FormField wide_group_row(int i) {
  FormField field;
  field.key = "k" + std::to_string(i);
  field.group = "A rather long group name " + std::to_string(i);
  field.label = "Row";
  return field;
}

TEST(MainWindowTest, TheFrameHoldsTheSidebarTabsTheStatusPanelAndTheSheetsPlace) {
  Window w;
  // The start size, within the screen's available area less room for a
  // window manager's frame (the offscreen screen is 800 × 600), never below
  // the frame's own minimum.
  const QRect room = w.frame->screen()->availableGeometry();
  // On the 800 × 600 screen the width is min(1040, 784) = 784 and the height min(700, 552) = 552,
  // unless the frame's minimum is larger.
  EXPECT_EQ(w.frame->width(), std::max(std::min(1040, room.width() - 16), w.frame->minimumWidth()));
  EXPECT_EQ(w.frame->height(), std::max(std::min(700, room.height() - 48), w.frame->minimumHeight()));
  EXPECT_LT(w.frame->width(), 1040) << "the start width was not fitted to the screen";
  auto* sidebar = w.child<QTabWidget>("sidebar");
  ASSERT_NE(sidebar, nullptr);
  ASSERT_EQ(sidebar->count(), 4);
  EXPECT_EQ(sidebar->tabText(0), "Setup");
  EXPECT_EQ(sidebar->tabText(1), "Items");
  EXPECT_EQ(sidebar->tabText(2), "Layout");
  EXPECT_EQ(sidebar->tabText(3), "Export");
  EXPECT_FALSE(sidebar->isTabVisible(2)) << "the Layout tab waits for manual layout";
  EXPECT_GE(sidebar->minimumWidth(), 280);
  EXPECT_GE(sidebar->width(), 280);
  EXPECT_NE(w.child<QWidget>("sheet"), nullptr);
  EXPECT_NE(w.child<QWidget>("stock"), nullptr);
  EXPECT_NE(w.child<QWidget>("stocks"), nullptr);
  EXPECT_FALSE(w.child<QToolButton>("issues")->isVisible());
  EXPECT_EQ(w.child<QFrame>("status_panel")->findChild<QStackedWidget*>()->currentIndex(), 0);

  w.window->set_title("Kolvo — shelf.kolvo");
  EXPECT_EQ(w.frame->windowTitle(), "Kolvo — shelf.kolvo");
  w.child<QPushButton>("add_item")->click();
  w.child<QPushButton>("add_order")->click();
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(w.log->take(), (Lines{"action(add_item)", "action(add_order)"}));
}

TEST(MainWindowTest, ClosingTheFrameOnlyTellsTheLogic) {
  Window w;
  // The frame turns the close into a report and stays open. What happens next is up to the
  // handler; the window goes away when the MainWindow is dropped.
  w.frame->close();
  EXPECT_TRUE(w.frame->isVisible());
  EXPECT_EQ(w.log->take(), Lines{"close_requested()"});
}

TEST(MainWindowTest, TheStatusLineIsElidedWithItsFullTextAsTooltipOnlyWhenShortened) {
  Window w;
  const std::string long_text(400, 'x');
  w.window->set_label_text(long_text);
  ElidedLabel* label = w.status_label();
  // 0x2026 is the ellipsis character. 400 letters cannot fit, so the label shows a shortened text
  // and keeps the whole one in its tooltip.
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
  EXPECT_EQ(label->toolTip().toStdString(), long_text);

  w.window->set_label_text("Nested 12 parts");
  EXPECT_EQ(label->text(), "Nested 12 parts");
  EXPECT_EQ(label->toolTip(), "");

  // Wider, the same text shows in full.
  const std::string medium = "Placing the parts of the second order onto the remaining boards of birch, then of poplar";
  w.window->set_label_text(medium);
  auto* splitter = w.frame->findChild<QSplitter*>();
  splitter->setSizes({300, 740});
  // The tooltip tells whether the text is cut: it is set while the sidebar is narrow and empty
  // once the sidebar has most of the width. Both are waited for, since the label learns its new
  // width through the event loop.
  ASSERT_TRUE(wait_until([&] { return !label->toolTip().isEmpty(); }));
  splitter->setSizes({900, 140});
  EXPECT_TRUE(wait_until([&] { return label->toolTip().isEmpty(); }));
  EXPECT_EQ(label->text().toStdString(), medium);

  w.window->set_label_text("<b>Shelf & tray</b>");
  EXPECT_EQ(label->textFormat(), Qt::PlainText) << "names from designs are not markup";
}

TEST(MainWindowTest, TheIssuesButtonCountsAndListsTheIssues) {
  Window w;
  auto* button = w.child<QToolButton>("issues");
  // The order of the cases matters: 12 must replace the single entry, 0 must hide the button and
  // empty the menu, and 2 must bring both back.
  const struct {
    int count;
    bool visible;
    const char* text;
  } cases[] = {{1, true, "1 issue"}, {12, true, "12 issues"}, {0, false, nullptr}, {2, true, "2 issues"}};
  for (const auto& c : cases) {
    std::vector<std::string> issues;
    for (int i = 0; i < c.count; ++i) issues.push_back("Shelf " + std::to_string(i) + ": too wide & deep");
    w.window->set_issues(issues);
    EXPECT_EQ(button->isVisible(), c.visible) << c.count;
    if (c.text != nullptr) {
      EXPECT_EQ(button->text().toStdString(), c.text);
    }
    // The count must match exactly, so entries left over from the case before would fail here.
    EXPECT_TRUE(wait_until([&] { return button->menu()->actions().size() == c.count; })) << c.count;
    for (int i = 0; i < c.count; ++i) {
      QAction* entry = button->menu()->actions().at(i);
      // The entries are there to be read, not chosen. Their ampersand is doubled because Qt takes
      // a single one in an action's text as the mark of a shortcut letter.
      EXPECT_FALSE(entry->isEnabled());
      EXPECT_EQ(entry->text().toStdString(), "Shelf " + std::to_string(i) + ": too wide && deep");
    }
  }
  EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
}

TEST(MainWindowTest, ProgressSetsTheBarInThousandthsAndSwapsTheRow) {
  Window w;
  auto* stack = w.child<QFrame>("status_panel")->findChild<QStackedWidget*>();
  auto* bar = w.child<QFrame>("status_panel")->findChild<QProgressBar*>();
  // The fraction is cut, not rounded: 456.7 thousandths give 456, and the 999.9 below give 999, so
  // the bar is not full before the work is.
  w.window->set_progress(true, "Nesting", 0.4567);
  EXPECT_EQ(bar->value(), 456);
  EXPECT_EQ(stack->currentIndex(), 1);
  w.window->set_progress(false, "Done", 0.9999);
  EXPECT_EQ(bar->value(), 999) << "set even when the status line shows";
  EXPECT_EQ(stack->currentIndex(), 0);
  // NaN fails every comparison, so a plain range check can let it through, and converting it to an
  // integer is undefined in C++. The bar must show 0 instead.
  w.window->set_progress(true, "Odd", std::nan(""));
  EXPECT_EQ(bar->value(), 0);
  // Values above 1 are held at the full 1000.
  w.window->set_progress(true, "Over", 3.0);
  EXPECT_EQ(bar->value(), 1000);
}

// The label grows with its count: "Rendering sheet… 10/25" after "9/25",
// set while the status line showed or while the progress row did.
TEST(MainWindowTest, TheProgressLabelTakesTheRoomItsTextNeeds) {
  Window w;
  auto* label = w.child<QLabel>("progress_label");
  ASSERT_NE(label, nullptr);
  w.window->set_progress(true, "Rendering sheet\u2026 9/25", 0.3);
  // The layout is redone in the event loop; before that the label still has the width of the old
  // text.
  QApplication::processEvents();
  for (const char* text : {"Rendering sheet\u2026 10/25", "Rendering sheet\u2026 114/122"}) {
    w.window->set_progress(true, text, 0.4);
    QApplication::processEvents();
    EXPECT_GE(label->width(), label->sizeHint().width()) << text;

  }
  // The progress row is hidden first, so the next, longer text arrives in the same call that
  // brings the row back.
  w.window->set_progress(false, "", 1.0);
  QApplication::processEvents();
  w.window->set_progress(true, "Rendering sheet\u2026 1114/1122", 0.1);
  QApplication::processEvents();
  EXPECT_GE(label->width(), label->sizeHint().width()) << "set while the status line showed";
  // A large font in a narrow sidebar: the bar gives way, not the words.
  QFont large = label->font();
  large.setPointSizeF(large.pointSizeF() * 1.8);
  label->setFont(large);
  w.frame->findChild<QSplitter*>()->setSizes({280, 760});
  QApplication::processEvents();
  EXPECT_GE(label->width(), label->sizeHint().width()) << "in a narrow sidebar";
}

// The Export tab's page scrolls only when the page shown needs the room:
// the taller Quorvane page behind it does not count.
TEST(MainWindowTest, TheExportTabScrollsOnlyWhenItsShownPageNeedsIt) {
  Window w;
  ExportPanel panel;
  panel.cam_available = true;
  w.window->export_pane().set_export(panel);
  auto* sidebar = w.child<QTabWidget>("sidebar");
  auto* tab = w.child<QWidget>("export_tab");
  ASSERT_NE(tab, nullptr);
  // count() includes the hidden Layout tab, so the last index is 3, the Export tab.
  sidebar->setCurrentIndex(sidebar->count() - 1);
  QApplication::processEvents();
  QScrollArea* scroll = nullptr;
  // Climbs to the nearest scroll area around the page. The direct parent will not do, because a
  // QScrollArea holds its widget inside a viewport.
  for (QWidget* up = tab->parentWidget(); up != nullptr && scroll == nullptr; up = up->parentWidget())
    scroll = qobject_cast<QScrollArea*>(up);
  ASSERT_NE(scroll, nullptr);
  EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "the Export page fits";
  // A page that has grown past the window scrolls.
  for (int i = 0; i < 40; ++i) panel.export_warnings.push_back("Warning " + std::to_string(i) + " of a long list.");
  w.window->export_pane().set_export(panel);
  QApplication::processEvents();
  EXPECT_TRUE(scroll->verticalScrollBar()->isVisible()) << "a page that does not fit scrolls";

  // The Quorvane page shown, then the application gone: the Export page
  // comes forward, not the disabled Quorvane page under the Export tab.
  auto* tabs = w.child<QTabWidget>("export_tabs");
  tabs->setCurrentIndex(1);
  // The same panel is sent again with one flag changed, while the second page is the one in front.
  panel.cam_available = false;
  w.window->export_pane().set_export(panel);
  QApplication::processEvents();
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_TRUE(tabs->widget(0)->isVisible());
  EXPECT_FALSE(tabs->widget(1)->isVisible());
}

TEST(MainWindowTest, AFailedMessageIsRedAndBoldUntilTheNextGoodOne) {
  Window w;
  w.window->sheet().set_message("Error: the nest failed unexpectedly", false);
  ElidedLabel* label = w.message_label();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->styleSheet(), "color: #d32f2f; font-weight: bold;");
  // full_text() is compared because text() may be shortened to fit the label.
  EXPECT_EQ(label->full_text(), "Error: the nest failed unexpectedly");
  w.window->sheet().set_message("3 boards, 82% used", true);
  // An empty style sheet gives the label back its ordinary look, so nothing of the red stays
  // behind.
  EXPECT_EQ(label->styleSheet(), "");
}

TEST(MainWindowTest, AWideStockFormWidensTheSidebarWhichNeverNarrowsAgain) {
  Window w;
  auto* sidebar = w.child<QTabWidget>("sidebar");
  const int before = sidebar->minimumWidth();
  std::vector<FormField> rows;
  for (int i = 0; i < 8; ++i) rows.push_back(wide_group_row(i));
  // Nothing else is called: filling the form must by itself raise the sidebar's minimum width.
  w.window->stocks().set_stock_form(rows);
  const int widened = sidebar->minimumWidth();
  EXPECT_GT(widened, before);
  auto* scroll = qobject_cast<QScrollArea*>(sidebar->widget(0));
  ASSERT_NE(scroll, nullptr);
  // Tab 0 holds the form inside a scroll area. The minimum is compared with the page in it, since
  // a scroll area can be much narrower than its content.
  EXPECT_GE(widened, scroll->widget()->minimumSizeHint().width()) << "the page's whole minimum fits";

  // Row 0 stays visible, so one of the eight tabs is left and the form needs far less room.
  for (std::size_t i = 1; i < rows.size(); ++i) rows[i].visible = false;  // seven tabs hide: narrower
  w.window->stocks().set_stock_form(rows);
  // The minimum stays as it was, so the sidebar does not jump as the tabs of a form come and go.
  EXPECT_EQ(sidebar->minimumWidth(), widened);
}

TEST(MainWindowTest, AStockFormFilledBeforeTheWindowShowsIsFittedOnceItIsLaidOut) {
  // The window is not shown yet, so its widgets have no final sizes while the form is filled.
  Window w(false);
  FormField kerf;
  kerf.key = "KERF";
  kerf.group = "Machining";
  w.window->stocks().set_stock_form(std::vector{kerf});
  w.window->show_sized(1040, 700);
  auto* sidebar = w.child<QTabWidget>("sidebar");
  const int page = qobject_cast<QScrollArea*>(sidebar->widget(0))->widget()->minimumSizeHint().width();
  EXPECT_GE(sidebar->minimumWidth(), page);
  // The upper bound matters as much as the lower one: a width guessed too large before the first
  // layout would stay, because the sidebar does not narrow again.
  EXPECT_LT(sidebar->minimumWidth(), page + 60) << "the frame around the page, not Qt's sizes of an unshown window";
}

TEST(MainWindowTest, TheStockFormAndStockListReportToTheHandler) {
  Window w;
  FormField kerf;
  kerf.key = "KERF";
  kerf.group = "Machining";
  kerf.label = "Kerf (mm)";
  kerf.minimum = 0;
  kerf.maximum = 5;
  kerf.number = 0.2;
  w.window->stocks().set_stock_form(std::vector{kerf});
  w.window->stocks().set_stocks({"Birch 3 mm (default)", "Poplar 6 mm"}, 0, {});
  auto* field = w.frame->findChild<QDoubleSpinBox*>("param_KERF");
  ASSERT_NE(field, nullptr);
  // A spin box signals only a changed value, hence 0.25 against the 0.2 the form was filled with.
  field->setValue(0.25);
  w.child<QToolButton>("stock_remove")->click();
  EXPECT_EQ(w.log->take(), (Lines{"stock_edit(KERF, 0, , 0.25)", "stock_action(remove, 0, )"}));
}

TEST(MainWindowTest, MenuActionsRaiseTheirKeyByClickAndByShortcut) {
  Window w;
  // These are the object names of the actions, and each must come back unchanged in the report.
  const char* keys[] = {"new",           "open",          "save",          "save_as", "drill_spoilboard",
                        "quit",          "preferences",   "save_component", "add_component",
                        "documentation", "report_bug",    "about"};
  for (const char* key : keys) {
    QAction* action = w.action(key);
    ASSERT_NE(action, nullptr) << key;
    action->trigger();
    EXPECT_EQ(w.log->take(), Lines{std::string("action(") + key + ")"});
    EXPECT_TRUE(action->statusTip().isEmpty()) << key;
  }
  EXPECT_EQ(w.action("save_as")->shortcut(), QKeySequence("Ctrl+Shift+S"));
  // The roles let Qt move these two entries into the application menu on macOS.
  EXPECT_EQ(w.action("about")->menuRole(), QAction::AboutRole);
  EXPECT_EQ(w.action("preferences")->menuRole(), QAction::PreferencesRole);

  // The same key from the menu bar by the mouse and from the keyboard.
  QMenuBar* bar = w.frame->menuBar();
  QMenu* file = bar->actions().at(0)->menu();
  // actionGeometry() is in the coordinates of the bar or menu it is asked of, so each click goes
  // to that same widget. The menu must be visible before the second click can land in it.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().at(0)).center());
  ASSERT_TRUE(wait_until([file] { return file->isVisible(); }));
  QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(w.action("save")).center());
  EXPECT_TRUE(wait_until([&] { return !w.log->lines.empty(); }));
  // Shortcuts work only in the active window, which the Window constructor has seen to.
  QTest::keyClick(w.frame, Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(w.frame, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(w.log->take(), (Lines{"action(save)", "action(save)", "action(save_as)"}));

  // The key is the object name the action has when it fires.
  w.action("about")->setObjectName("about_renamed");
  w.child<QAction>("about_renamed")->trigger();
  EXPECT_EQ(w.log->take(), Lines{"action(about_renamed)"});
}

TEST(MainWindowTest, OpenRecentListsThePathsInOrderAndIsDisabledWhenEmpty) {
  Window w;
  auto* recent = w.child<QMenu>("recent_files");
  ASSERT_NE(recent, nullptr);
  // A submenu is disabled through its menuAction(), the entry that stands for it in the parent
  // menu.
  EXPECT_FALSE(recent->menuAction()->isEnabled());
  EXPECT_TRUE(recent->actions().isEmpty());
  w.window->set_recent_files({"/home/m/a.kolvo", "/home/m/b & c.kolvo", "/home/m/c.kolvo"});
  EXPECT_TRUE(recent->menuAction()->isEnabled());
  ASSERT_EQ(recent->actions().size(), 3);
  EXPECT_EQ(recent->actions().at(1)->text(), "/home/m/b && c.kolvo");
  // The report carries the place in the list, not the path: 2 is c.kolvo. Triggering the last
  // entry first shows that the number belongs to the entry and not to the order of the clicks.
  recent->actions().at(2)->trigger();
  recent->actions().at(0)->trigger();
  EXPECT_EQ(w.log->take(), (Lines{"open_recent(2)", "open_recent(0)"}));

  QAction* old_entry = recent->actions().at(0);
  // A QPointer becomes null when its object is deleted, so it can still be asked when old_entry
  // may no longer be used. The check below waits, as the deletion may come later through the event
  // loop.
  QPointer<QAction> gone = old_entry;
  w.window->set_recent_files({});
  EXPECT_FALSE(recent->menuAction()->isEnabled());
  EXPECT_TRUE(recent->actions().isEmpty());
  EXPECT_TRUE(wait_until([&] { return gone.isNull(); })) << "the old entries are deleted";
}

TEST(MainWindowTest, TheClosePromptAnswersSaveDiscardOrCancel) {
  // A native dialog is no Qt widget, and activeModalWidget() could not find it.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  Window w;
  // Save answers 0, discard 1 and cancel 2. Escape must count as cancel, so leaving the prompt by
  // the keyboard neither saves nor loses anything.
  const struct {
    const char* how;
    std::uint8_t answer;
  } cases[] = {{"save", 0}, {"discard", 1}, {"cancel", 2}, {"escape", 2}};
  for (const auto& c : cases) {
    QString text;
    // ask_save_changes() blocks until the box is closed, so the answer is planned first and runs
    // inside the box's own event loop. The references it captures stay valid, because the call
    // returns within the same round.
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(wait_until([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }));
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // The texts are copied out while the box is open and compared after it has gone.
      text = box->windowTitle() + "|" + box->text() + "|" + box->informativeText();
      // Enter therefore saves, the answer that keeps the changes.
      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Save));
      EXPECT_EQ(box->parentWidget(), w.frame);
      const std::string how = c.how;
      if (how == "escape") {
        QTest::keyClick(box, Qt::Key_Escape);
      } else {
        box->button(how == "save" ? QMessageBox::Save : how == "discard" ? QMessageBox::Discard : QMessageBox::Cancel)
            ->click();
      }
    });
    EXPECT_EQ(ask_save_changes(), c.answer) << c.how;
    EXPECT_EQ(text.toStdString(),
              "Kolvo|Save changes to this design before closing?|Your changes are lost if you don't save them.");
  }
}

TEST(MainWindowTest, TheDesignFileDialogsAnswerThePathOrNothing) {
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  Window w;
  const test_support::TempFolder folder;
  QString seen;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(wait_until([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; }));
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    seen = dialog->windowTitle() + "|" + dialog->nameFilters().join(";;") + "|" + dialog->directory().absolutePath();
    dialog->selectFile("shelf");
    // QFileDialog makes accept() protected, while QDialog has it public. Through the cast it can
    // be called, and as it is virtual the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
  });
  const std::string saved = save_design_dialog(folder.path(), "shelf.kolvo");
  // Saving offers two filters, one for each form of the design file; opening, below, offers a
  // single one that covers all the patterns.
  EXPECT_EQ(seen.toStdString(), "Save design|Kolvo design (*.kolvo);;Kolvo design, YAML (*.kolvo.yaml *.yaml)|" +
                                    QDir(QString::fromStdString(folder.path())).absolutePath().toStdString());
  EXPECT_EQ(saved, folder.file("shelf")) << "no suffix is added";

  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(wait_until([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; }));
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    seen = dialog->windowTitle() + "|" + dialog->nameFilters().join(";;");
    dialog->reject();
  });
  // A rejected dialog answers with an empty path, which callers must take as no choice.
  EXPECT_EQ(open_design_dialog(folder.path()), "");
  EXPECT_EQ(seen.toStdString(), "Open design|Kolvo design (*.kolvo *.kolvo.yaml *.yaml)");
}

TEST(MainWindowTest, TheDialogParentIsTheActiveWindowElseTheMainWindow) {
  Window w;
  EXPECT_EQ(dialog_parent(), w.frame);
  QApplication::setActiveWindow(nullptr);
  EXPECT_EQ(dialog_parent(), w.frame) << "no active window: the first main window";
  // From here w.frame points to a deleted window, so only dialog_parent() is asked.
  w.window.reset();
  EXPECT_EQ(dialog_parent(), nullptr) << "no window at all: no parent";
}

TEST(MainWindowTest, AFailingHandlerIsLoggedAndTheWindowCarriesOn) {
  // Starts capturing before the window exists, so that errors from its whole life are counted.
  test_support::CapturedLog captured(log::LevelFilter::error, "lib_mirrow");
  Window w;
  FormField kerf;
  kerf.key = "KERF";
  w.window->stocks().set_stock_form(std::vector{kerf});
  w.window->stocks().set_stocks({"Birch 3 mm (default)", "Poplar 6 mm"}, 0, {});
  // From here the handler writes its line to the log and then throws, so the log still shows every
  // event that reached it.
  w.events->throw_after_recording = true;
  w.child<QPushButton>("add_item")->click();
  w.action("save")->trigger();
  w.frame->close();
  w.frame->findChild<QDoubleSpinBox*>("param_KERF")->setValue(3);
  // click() does nothing on a disabled button, so the button is enabled by hand first.
  w.child<QToolButton>("stock_up")->setEnabled(true);
  w.child<QToolButton>("stock_up")->click();
  w.window->set_recent_files({"/a.kolvo"});
  w.child<QMenu>("recent_files")->actions().at(0)->trigger();
  EXPECT_EQ(w.log->take(), (Lines{"action(add_item)", "action(save)", "close_requested()", "stock_edit(KERF, 0, , 3)",
                                  "stock_action(up, 0, )", "open_recent(0)"}));
  // Six events, six logged errors: each exception is stopped before it gets back into Qt, whose
  // signals and event loop are not made for exceptions passing through. An event after a failed
  // one still arrives.
  EXPECT_EQ(captured.count("a window event handler panicked: the handler failed on purpose"), 6u);
  EXPECT_TRUE(w.frame->isVisible());
}

TEST(MainWindowTest, DroppingTheWindowDeletesEveryWidgetBeforeTheHandler) {
  Window w;
  // QPointers, since these are asked after the widgets have been deleted.
  QPointer<QMainWindow> frame = w.frame;
  QPointer<QWidget> form = w.child<QWidget>("stock");
  // As a child of the frame the dialog is deleted with it, even while it is open.
  auto* dialog = new QDialog(w.frame);  // a dialog made on first use and kept
  dialog->show();
  QPointer<QDialog> kept = dialog;
  bool widgets_gone_first = false;
  // Runs while the handler is being destroyed, when all three widgets must already be gone. In the
  // other order a living widget could still call a dead handler. The flag starts false, so the
  // test also fails if the handler is not destroyed at all.
  w.events->on_destroyed = [&] { widgets_gone_first = frame.isNull() && form.isNull() && kept.isNull(); };
  w.window.reset();
  EXPECT_TRUE(widgets_gone_first);
  EXPECT_EQ(frame_named_main_window(), nullptr);
}

// Where no GL canvas can be made the sheet says why, and a call that needs
// its context is skipped.
TEST(MainWindowTest, AnOffscreenSheetSaysWhyItCannotDraw) {
  Window w;
  EXPECT_EQ(w.window->sheet().sheet_canvas_failure(),
            "OpenGL has no context for the canvas: the offscreen platform shows no OpenGL widget");
  bool called = false;
  // The function is dropped without an error, so a caller must not count on it having run.
  w.window->sheet().with_sheet_context([&] { called = true; });
  EXPECT_FALSE(called);
}

}  // namespace main_window_test
}  // namespace kolvo::ui::widgets
