// The whole main window on the X display: built, filled as the logic fills
// it, clicked through with the mouse and the keyboard, and grabbed.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/gui/window_checks_qt.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/main_window.h"
#include "ui/widgets/testing/recording_events.h"

namespace kolvo::ui::widgets {
namespace window_test {

using gui_test::wait_until;
using testing::EventLog;
using testing::RecordingEvents;

// Two tests drive a real window with synthetic mouse and key events and check two outputs: the
// strings that a recording handler writes to a shared event log, and images grabbed from the
// widgets. This helper and the two form builders make the rows that fill the forms, and the tests
// later find the row widgets by object name, "param_" plus the row key. Within a test the order
// matters: expose the window, bring up the tab holding a widget, then click or type, then take the
// log. Each take is compared with the full list of events since the one before, so an extra,
// missing or reordered report fails.
FormField field(const char* key, const char* group, const char* icon, const char* section, const char* label) {
  FormField f;
  f.key = key;
  f.group = group;
  f.icon = icon;
  f.section = section;
  f.label = label;
  f.help = std::string("What ") + label + " sets.";
  return f;
}

// A stock form with a row of every kind over three icon tabs.
std::vector<FormField> stock_form() {
  // The groups appear in the order Board, Machining, Joint fit, and the first test relies on it:
  // it expects three form tabs, with index 1 being Machining and index 2 holding the logo row.
  std::vector<FormField> rows;
  FormField width = field("SHEET_W", "Board", "board", "Sheet", "Sheet width (mm)");
  width.minimum = 10;
  width.maximum = 3000;
  width.number = 600;
  rows.push_back(width);
  FormField length = field("SHEET_L", "Board", "board", "Sheet", "Sheet length (mm)");
  length.minimum = 10;
  length.maximum = 3000;
  length.number = 450;
  rows.push_back(length);
  FormField material = field("MATERIAL", "Board", "board", "Material", "Material");
  material.kind = field_kind::choice;
  material.options = {"birch", "poplar", "mdf"};
  material.option_labels = {"Birch plywood", "Poplar plywood", "MDF"};
  // The choice is given by its option key, not by the label: "birch" stands for the entry labelled
  // "Birch plywood". Options and labels are matched by position, so keep both lists the same
  // length and order.
  material.text = "birch";
  rows.push_back(material);
  FormField kerf = field("KERF", "Machining", "machining", "Cut", "Kerf (mm)");
  kerf.minimum = 0;
  kerf.maximum = 5;
  // The test later types 0.2 here, so the starting value has to differ for the edit to be a real
  // change.
  kerf.number = 0.15;
  rows.push_back(kerf);
  FormField passes = field("PASSES", "Machining", "machining", "Cut", "Passes");
  passes.minimum = 0;
  passes.maximum = 20;
  passes.whole = true;
  // No number is set on this row. The first test expects the field to read "From the bit" in place
  // of a zero.
  passes.zero_label = "From the bit";
  rows.push_back(passes);
  FormField tool = field("TOOL", "Machining", "machining", "Tool", "Tool name");
  tool.kind = field_kind::text;
  tool.text = "3 mm flat end mill";
  rows.push_back(tool);
  FormField fit = field("JOINT_FIT", "Joint fit", "joint", "Joint fit", "Joint fit (mm)");
  fit.minimum = -1;
  fit.maximum = 1;
  fit.number = 0.05;
  rows.push_back(fit);
  FormField steps = field("FINGER_STEPS", "Joint fit", "joint", "Fingers", "Test steps (mm)");
  steps.kind = field_kind::list;
  steps.text = "10, 20, 30";
  rows.push_back(steps);
  FormField logo = field("LOGO", "Joint fit", "joint", "Fingers", "Engraved logo");
  logo.kind = field_kind::text;
  logo.file = true;
  logo.file_title = "Choose an SVG image";
  logo.file_filter = "SVG images (*.svg)";
  rows.push_back(logo);
  return rows;
}

// Finds the frame by object name among the application's top-level widgets, since the tests
// otherwise hold only the MainWindow interface. Gives null when no widget has that name or when it
// isn't a QMainWindow, so callers assert on the result before using it. The caller doesn't own the
// pointer.
QMainWindow* main_frame() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "main_window") return qobject_cast<QMainWindow*>(widget);
  }
  return nullptr;
}

TEST(MainWindowOnTheDisplayTest, OpensWithMenusSidebarStatusAndStockFormEachReportingToTheHandler) {
  // Stops at once on another Qt platform plugin, where exposure, activation and focus could behave
  // differently from a real X display.
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  register_icons();
  // The test keeps its own share of the log because the handler is moved into the window below;
  // from then on the log is how the test sees what was reported. Handler options must be set
  // before that move.
  auto log = std::make_shared<EventLog>();
  auto handler = std::make_shared<RecordingEvents>(log);
  handler->ignore_canvas_reports = true;  // the sheet's own size reports are not this test's gestures
  std::unique_ptr<MainWindow> window = make_main_window(testing::recording_window_events(std::move(handler)));
  window->set_title("Kolvo — shelf.kolvo");
  window->stocks().set_stock_form(stock_form());
  window->stocks().set_stocks({"Birch 3 mm (default)", "Poplar 6 mm", "MDF 3 mm"}, 0, {"Shelf ply", "Drawer bottoms"});
  // Twelve entries, which the issues button must later sum up as "12 issues".
  std::vector<std::string> issues;
  for (int i = 1; i <= 12; ++i) issues.push_back("Shelf " + std::to_string(i) + ": the span sags more than 1 mm");
  window->set_issues(issues);
  window->set_label_text(
      "Nested 42 parts on 3 boards of Birch 3 mm; 2 parts did not fit and wait in the Layout tab for a place by hand");
  window->sheet().set_message("Error: the nest failed unexpectedly", false);
  window->set_recent_files({"/home/maker/shelf.kolvo", "/home/maker/tray.kolvo"});
  window->show_sized(1040, 700);
  QMainWindow* frame = main_frame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 10000));
  frame->activateWindow();
  // Being exposed isn't enough: a widget has keyboard focus only in the active window, and the
  // typing below waits on hasFocus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 10000));

  // The sidebar's and the stock form's tabs, clicked.
  auto* sidebar = frame->findChild<QTabWidget*>("sidebar");
  QTabBar* sidebar_tabs = sidebar->tabBar();
  // tabRect is in the tab bar's own coordinates, so the click goes to the bar and not to the
  // QTabWidget around it.
  QTest::mouseClick(sidebar_tabs, Qt::LeftButton, {}, sidebar_tabs->tabRect(1).center());
  EXPECT_EQ(sidebar->currentIndex(), 1);
  // Back to the first tab, which holds the stock form and the stock list used next.
  QTest::mouseClick(sidebar_tabs, Qt::LeftButton, {}, sidebar_tabs->tabRect(0).center());
  EXPECT_EQ(sidebar->currentIndex(), 0);
  auto* form_tabs = frame->findChild<QTabWidget*>("param_tabs");
  ASSERT_EQ(form_tabs->count(), 3);
  // The kerf and tool rows live on the Machining page, and a widget on a hidden page can't take
  // focus.
  QTest::mouseClick(form_tabs->tabBar(), Qt::LeftButton, {}, form_tabs->tabBar()->tabRect(1).center());
  EXPECT_EQ(form_tabs->tabToolTip(form_tabs->currentIndex()), "Machining");

  // A number field typed into and committed, a text field, a stock row.
  auto* kerf = frame->findChild<QAbstractSpinBox*>("param_KERF");
  ASSERT_NE(kerf, nullptr);
  QTest::mouseClick(kerf, Qt::LeftButton);
  ASSERT_TRUE(wait_until([kerf] { return kerf->hasFocus(); }));
  // Selecting everything makes the typed text replace the old value; otherwise the keys would be
  // inserted into "0.15".
  kerf->selectAll();
  QTest::keyClicks(kerf, "0.2");
  QTest::keyClick(kerf, Qt::Key_Return);
  auto* tool = frame->findChild<QLineEdit*>("param_TOOL");
  QTest::mouseClick(tool, Qt::LeftButton);
  tool->selectAll();
  QTest::keyClicks(tool, "2 mm bit");
  QTest::keyClick(tool, Qt::Key_Return);
  auto* stocks = frame->findChild<QListWidget*>("stock_list");
  // An item view takes its mouse events on the viewport, and visualItemRect is in viewport
  // coordinates. Row 1 is "Poplar 6 mm"; row 0 is already current, so clicking that one would
  // select nothing new.
  QTest::mouseClick(stocks->viewport(), Qt::LeftButton, {}, stocks->visualItemRect(stocks->item(1)).center());
  // An edit is logged as key, kind, text, number. The number row leaves the text empty and carries
  // 0.2, while the text row carries its text and a zero. The exact match also shows that the tab
  // clicks reported nothing and that a field didn't report a second time when it lost focus.
  EXPECT_EQ(log->take(), (std::vector<std::string>{"stock_edit(KERF, 0, , 0.2)", "stock_edit(TOOL, 2, 2 mm bit, 0)",
                                                   "stock_action(select, 1, )"}));
  QTest::mouseClick(form_tabs->tabBar(), Qt::LeftButton, {}, form_tabs->tabBar()->tabRect(0).center());

  // The Help menu by the mouse; Save by its shortcut.
  QMenuBar* bar = frame->menuBar();
  // The Help menu is picked by position, the fourth on the bar, so adding or moving a menu before
  // it changes this index.
  QAction* help = bar->actions().at(3);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help).center());
  ASSERT_TRUE(wait_until([help] { return help->menu()->isVisible(); }));
  QAction* about = help->menu()->findChild<QAction*>("about");
  QTest::mouseClick(help->menu(), Qt::LeftButton, {}, help->menu()->actionGeometry(about).center());
  // Waits for the About report before sending the shortcut, so the two events are logged in a
  // fixed order and the key press doesn't arrive while the menu is still handling the click.
  ASSERT_TRUE(wait_until([&] { return !log->lines.empty(); }));
  QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(log->take(), (std::vector<std::string>{"action(about)", "action(save)"}));

  // What the user sees.
  ASSERT_TRUE(wait_until([&] { return QApplication::activePopupWidget() == nullptr; }));
  gui_test::pump_events(std::chrono::milliseconds(100));
  const QImage picture = frame->grab().toImage();
  gui_test::save_screenshot(picture, "main-window");
  EXPECT_TRUE(gui_test::not_blank(picture));
  EXPECT_GE(sidebar->width(), 280);
  auto* message_row = frame->findChild<QWidget*>("status_panel");
  // The panel's position is relative to its parent, so its origin is mapped to the frame, whose
  // picture is being cropped.
  const QRect panel(message_row->mapTo(frame, QPoint(0, 0)), message_row->size());
  // The share is low, 0.2 percent of the panel, because thin letter strokes cover little of it: in
  // a panel of 30,000 pixels, more than 60 must match.
  EXPECT_GT(gui_test::fraction_near(picture.copy(panel), QColor(0xd3, 0x2f, 0x2f), 40), 0.002)
      << "the failed message is drawn in red";
  EXPECT_TRUE(frame->findChild<QToolButton*>("issues")->isVisible());
  EXPECT_EQ(frame->findChild<QToolButton*>("issues")->text(), "12 issues");

  // The other two tabs of the stock form: the zero label, a text, a list and a file row.
  for (const int tab : {1, 2}) {
    QTest::mouseClick(form_tabs->tabBar(), Qt::LeftButton, {}, form_tabs->tabBar()->tabRect(tab).center());
    gui_test::pump_events(std::chrono::milliseconds(50));
    const QImage page = sidebar->grab().toImage();
    gui_test::save_screenshot(page, tab == 1 ? "main-window-machining" : "main-window-joint");
    EXPECT_TRUE(gui_test::not_blank(page));
  }
  auto* passes = frame->findChild<QAbstractSpinBox*>("param_PASSES");
  EXPECT_EQ(passes->text(), "From the bit");
  // isVisible is true only for a widget on the current page, so this depends on the loop having
  // ended on tab 2.
  EXPECT_TRUE(frame->findChild<QWidget*>("param_LOGO")->isVisible());
}

// A form of every kind of row: number, whole number with a zero label,
// choice, text, list and file.
std::vector<FormField> every_kind(const std::string& prefix) {
  // The prefix keeps keys apart when several of these forms exist under one window: "M" gives the
  // key "M_W" and the widget "param_M_W", which findChild can then tell from "param_D_W".
  std::vector<FormField> rows;
  // The joined string is a temporary that lives to the end of this statement, long enough for the
  // call; don't keep its c_str pointer in a variable.
  FormField width = field((prefix + "_W").c_str(), "", "", "Size", "Width (mm)");
  width.minimum = 10;
  width.maximum = 3000;
  width.number = 600;
  rows.push_back(width);
  FormField passes = field((prefix + "_PASSES").c_str(), "", "", "Size", "Passes");
  passes.minimum = 0;
  passes.maximum = 20;
  passes.whole = true;
  passes.zero_label = "From the bit";
  rows.push_back(passes);
  FormField material = field((prefix + "_MAT").c_str(), "", "", "Material", "Material");
  material.kind = field_kind::choice;
  material.options = {"birch", "mdf"};
  material.option_labels = {"Birch plywood", "MDF"};
  material.text = "mdf";
  rows.push_back(material);
  FormField name = field((prefix + "_NAME").c_str(), "", "", "Material", "Name");
  name.kind = field_kind::text;
  name.text = "Shop & stock";
  rows.push_back(name);
  FormField steps = field((prefix + "_STEPS").c_str(), "", "", "Material", "Steps (mm)");
  steps.kind = field_kind::list;
  steps.text = "10, 20, 30";
  rows.push_back(steps);
  FormField logo = field((prefix + "_LOGO").c_str(), "", "", "Material", "Logo");
  logo.kind = field_kind::text;
  logo.file = true;
  logo.file_title = "Choose an SVG image";
  logo.file_filter = "SVG images (*.svg)";
  rows.push_back(logo);
  return rows;
}

TEST(MainWindowOnTheDisplayTest, ThePreferencesTheWizardAndTheSettingsFormAreDrawnAndReport) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  // With native dialogs off, Qt draws its standard dialogs as widgets of this process. The
  // attribute is application-wide and stays set for tests that run afterwards.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  register_icons();
  auto log = std::make_shared<EventLog>();
  auto handler = std::make_shared<RecordingEvents>(log);
  handler->ignore_canvas_reports = true;  // the sheet's own size reports are not this test's gestures
  std::unique_ptr<MainWindow> window = make_main_window(testing::recording_window_events(std::move(handler)));
  window->show_sized(1040, 700);
  QMainWindow* frame = main_frame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 10000));

  PreferencesView view;
  view.defaults = every_kind("D");
  view.machine = every_kind("M");
  view.maker = every_kind("P");
  // The starting states decide the expected log: toys is off, so one click reports true, and the
  // export offer below starts on, so one click reports false.
  view.packs = {{"core", "Core furniture", true}, {"toys", "Toys & games", false}};
  view.theme = 2;
  view.quorvane_export = true;
  window->settings().open_preferences(view);
  auto* preferences = frame->findChild<QDialog*>("preferences");
  ASSERT_NE(preferences, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(preferences, 10000));
  ASSERT_TRUE(QTest::qWaitForWindowActive(preferences, 10000));
  auto* tabs = preferences->findChild<QTabWidget*>("preferences_tabs");
  // One screenshot name for each tab, in tab order. The loop indexes this array by tab number, so
  // a new preferences tab needs a name here, and the tab numbers tested inside the loop must
  // follow any reordering.
  const char* shots[] = {"preferences-defaults", "preferences-machine", "preferences-maker",
                         "preferences-packs",    "preferences-theme",   "preferences-quorvane"};
  for (int tab = 0; tab < tabs->count(); ++tab) {
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
    ASSERT_EQ(tabs->currentIndex(), tab);
    gui_test::pump_events(std::chrono::milliseconds(50));
    const QImage picture = preferences->grab().toImage();
    gui_test::save_screenshot(picture, shots[tab]);
    EXPECT_TRUE(gui_test::not_blank(picture)) << shots[tab];
    if (tab == 1) {
      // A Machine edit typed and committed by the keyboard.
      auto* width = preferences->findChild<QAbstractSpinBox*>("param_M_W");
      QTest::mouseClick(width, Qt::LeftButton);
      ASSERT_TRUE(wait_until([width] { return width->hasFocus(); }));
      width->selectAll();
      // 1200 lies within the row's range of 10 to 3000, so it can be committed as typed.
      QTest::keyClicks(width, "1200");
      QTest::keyClick(width, Qt::Key_Return);
    }
    if (tab == 3) {
      auto* toys = preferences->findChild<QCheckBox*>("pack_toys");
      // Clicks near the left edge, on the box itself. A check box reacts only over its box and
      // label, and the centre of a widget stretched wide may lie beyond both.
      QTest::mouseClick(toys, Qt::LeftButton, {}, QPoint(8, toys->height() / 2));
    }
    if (tab == 5) {
      auto* offer = preferences->findChild<QCheckBox*>("quorvane_export");
      QTest::mouseClick(offer, Qt::LeftButton, {}, QPoint(8, offer->height() / 2));
    }
  }
  // The leading 1 is the page that the edit came from, Machine, matching its tab index. The other
  // two form pages were only shown, so they report nothing.
  EXPECT_EQ(log->take(), (std::vector<std::string>{"preference_edit(1, {M_W, 0, , 1200})", "pack_ticked(toys, true)",
                                                   "quorvane_export(false)"}));
  preferences->hide();

  // The wizard on its summary page.
  std::vector<SetupPageRow> pages = {{"Machine", every_kind("S")}, {"Maker", every_kind("T")}};
  window->settings().open_setup(pages);
  SetupStepView step;
  // The setup has two form pages, 0 and 1, so page 2, one past the last, is the summary.
  step.page = 2;
  step.title = "Check and save";
  step.summary = {"Machine: router", "Bed: 600 × 400", "Maker: Kolvo shop"};
  step.back_enabled = true;
  step.save_enabled = true;
  step.leave_text = "Skip";
  window->settings().update_setup(step);
  auto* setup = frame->findChild<QDialog*>("setup");
  ASSERT_NE(setup, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(setup, 10000));
  gui_test::pump_events(std::chrono::milliseconds(50));
  QImage picture = setup->grab().toImage();
  gui_test::save_screenshot(picture, "setup-summary");
  EXPECT_TRUE(gui_test::not_blank(picture));
  auto* save = setup->findChild<QPushButton*>("setup_save");
  QTest::mouseClick(save, Qt::LeftButton);
  // The same step object is reused, so the summary, button states and leave text carry over; only
  // the page and title change. Page 0 is the Machine form built with prefix "S". The dialog is
  // still up here, since clicking save only reports and leaves closing to the caller.
  step.page = 0;
  step.title = "Your machine";
  window->settings().update_setup(step);
  gui_test::pump_events(std::chrono::milliseconds(50));
  picture = setup->grab().toImage();
  gui_test::save_screenshot(picture, "setup-page");
  EXPECT_TRUE(gui_test::not_blank(picture));
  window->settings().close_setup();
  // One entry only: it comes from the save click, and closing the setup from code adds no second
  // finish.
  EXPECT_EQ(log->take(), (std::vector<std::string>{"setup_finish(true)"}));

  // The settings form, grabbed while it runs, then accepted by the mouse.
  bool shown = false;
  // edit_form returns only once its dialog is closed, so the clicks must be queued before the
  // call; the timer then fires inside the dialog's event loop. The lambda captures locals by
  // reference, which holds because they outlive that loop.
  QTimer::singleShot(0, [&] {
    shown = wait_until([] { return qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr; });
    if (!shown) return;
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    gui_test::pump_events(std::chrono::milliseconds(50));
    const QImage form = dialog->grab().toImage();
    gui_test::save_screenshot(form, "settings-form");
    EXPECT_TRUE(gui_test::not_blank(form));
    auto* name = dialog->findChild<QLineEdit*>("param_F_NAME");
    QTest::mouseClick(name, Qt::LeftButton);
    name->selectAll();
    QTest::keyClicks(name, "Birch stock");
    auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  bool accepted = false;
  const std::vector<FormEdit> edits =
      edit_form("Stock", "The stock this design is cut from; every new board starts from it.", every_kind("F"),
                accepted);
  // Tells a dialog that never became the active modal widget from one that was shown but gave
  // wrong edits.
  ASSERT_TRUE(shown);
  EXPECT_TRUE(accepted);
  // Of the six rows only the changed one comes back; the untouched ones, such as the width of 600,
  // are left out.
  EXPECT_EQ(edits, (std::vector<FormEdit>{{"F_NAME", field_kind::text, "Birch stock", 0}}))
      << "the typed text is committed as OK takes the focus";
}

}  // namespace window_test
}  // namespace kolvo::ui::widgets
