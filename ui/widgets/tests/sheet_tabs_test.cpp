// The sheet's toolbar, the kept-aside banner, the Layout tab and the Export
// tab as the logic drives them through the main window: refreshes raise
// nothing, gestures raise one call each.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/gui/window_checks_qt.h"
#include "ui/widgets/layout_tab_qt.h"
#include "ui/widgets/main_window.h"
#include "ui/widgets/number_field_qt.h"
#include "ui/widgets/testing/recording_events.h"

namespace kolvo::ui::widgets {
namespace sheet_tabs_test {

using gui_test::wait_until;
using testing::EventLog;
using testing::RecordingEvents;
using Lines = std::vector<std::string>;

// A main window with a log behind its handlers. The members are set up in this order, and the
// window's initializer uses the log, so the log has to stay first. It is also destroyed last.
struct Window {
  std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
  std::unique_ptr<MainWindow> window = make_main_window(testing::recording_window_events(log));
  QMainWindow* frame = nullptr;

  Window() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "main_window") frame = qobject_cast<QMainWindow*>(widget);
    }
    EXPECT_NE(frame, nullptr);
    window->show_sized(1040, 700);
  }
  template <class W>
  W* child(const QString& name) {
    W* found = frame->findChild<W*>(name);
    // A missing widget is reported by name at once, so a renamed control is easy to tell from a
    // wrong state. Lookups that may find nothing go straight to findChild instead.
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  QTabWidget* sidebar() { return child<QTabWidget>("sidebar"); }
};

// Drives the toolbar by refreshes first and by gestures last, with one look at the log between
// them, so an echo from a refresh cannot be taken for a gesture.
TEST(SheetViewTest, FaceAndStockRefreshesShowWhatTheyAreGivenAndRaiseNothing) {
  Window w;
  auto* front = w.child<QToolButton>("sheet_front");
  auto* back = w.child<QToolButton>("sheet_back");
  auto* stock = w.child<QComboBox>("sheet_stock");
  EXPECT_TRUE(front->isChecked());
  EXPECT_FALSE(back->isEnabled());
  EXPECT_FALSE(stock->isVisible());
  EXPECT_EQ(w.child<QWidget>("sheet_canvas")->accessibleName(), "Sheet preview");

  // The first argument is the face, 0 for the front and 1 for the back. The second says whether
  // there is a back to show.
  w.window->sheet().set_sheet_face(1, true);
  EXPECT_TRUE(back->isChecked());
  EXPECT_FALSE(front->isChecked());
  QLabel* caption = nullptr;
  for (QLabel* label : w.child<QWidget>("sheet")->findChildren<QLabel*>()) {
    // The caption is found by how its text begins. The pointer is kept, so the next refresh can be
    // checked for hiding this very label.
    if (label->text().startsWith("Seen from behind")) caption = label;
  }
  ASSERT_NE(caption, nullptr);
  EXPECT_TRUE(caption->isVisible());
  w.window->sheet().set_sheet_face(0, true);
  EXPECT_TRUE(front->isChecked());
  EXPECT_FALSE(caption->isVisible());
  EXPECT_TRUE(back->isEnabled());
  EXPECT_EQ(back->toolTip(), "The boards turned over end for end, with their backs");
  // With no back to show, the tooltip changes from what the button does to why it cannot be used.
  w.window->sheet().set_sheet_face(0, false);
  EXPECT_EQ(back->toolTip(), "Only a board engraved on both faces has a back to show");

  // The stock box is there only when there is a choice: two stocks show it, and a single one hides
  // it again below.
  w.window->sheet().set_sheet_stocks({"Birch 3 mm", "Poplar 6 mm"}, 1);
  EXPECT_TRUE(stock->isVisible());
  EXPECT_EQ(stock->currentIndex(), 1);
  EXPECT_EQ(stock->count(), 2);
  w.window->sheet().set_sheet_stocks({"Birch 3 mm"}, 0);
  EXPECT_FALSE(stock->isVisible());
  EXPECT_EQ(w.log->take(), Lines{}) << "a refresh echoed back";

  w.window->sheet().set_sheet_stocks({"Birch 3 mm", "Poplar 6 mm", "MDF"}, 0);
  // Raises the signal of a user's choice directly. Position 2 is MDF, the third stock.
  stock->activated(2);
  // The last face refresh said that there is no back, and click() does nothing on a disabled
  // button, so it is enabled by hand.
  back->setEnabled(true);
  back->click();
  EXPECT_EQ(w.log->take(), (Lines{"sheet_stock(2)", "action(sheet_back)"}));
  EXPECT_GT(w.window->sheet().sheet_width(), 0);
  EXPECT_GT(w.window->sheet().sheet_height(), 0);
}

// Works through three lists, of three rows, two rows and none, while the review stays open.
TEST(KeptAsideTest, RowsFollowTheLatestListAndAnEmptyOneHidesTheReview) {
  Window w;
  // isVisible() is true only if all the parents are shown too, so the tab has to be the current
  // one.
  w.sidebar()->setCurrentIndex(1);
  auto* banner = w.child<QWidget>("kept_aside");
  EXPECT_FALSE(banner->isVisible());
  // The first name contains markup on purpose, for the check on plain text further down.
  w.window->set_kept_aside("3 items kept aside", {"Shelf <b>A</b>", "Tray", "Box"});
  EXPECT_TRUE(banner->isVisible());
  w.child<QPushButton>("kept_review")->click();
  auto* review = banner->findChild<QDialog*>();
  ASSERT_NE(review, nullptr);
  EXPECT_TRUE(review->isVisible());
  EXPECT_EQ(review->windowTitle(), "Kept-aside items");
  ASSERT_NE(review->findChild<QPushButton*>("kept_remove_2"), nullptr);
  // Rows count from 0, so button 1 belongs to Tray. The click only reports; the row goes when the
  // next list arrives.
  review->findChild<QPushButton*>("kept_remove_1")->click();
  EXPECT_EQ(w.log->take(), Lines{"kept_aside_remove(1)"});

  // The logic answers with the two left: positions count from 0 again.
  w.window->set_kept_aside("2 items kept aside", {"Shelf <b>A</b>", "Box"});
  // Checked before the event loop runs: a button of the old rows that waits for deletion must not
  // be found by its name any more.
  EXPECT_EQ(review->findChild<QPushButton*>("kept_remove_2"), nullptr);
  ASSERT_NE(review->findChild<QPushButton*>("kept_remove_1"), nullptr);
  // After the new list, position 1 is Box, which was at 2 before. A button that kept its old
  // number would report the wrong item.
  review->findChild<QPushButton*>("kept_remove_1")->click();
  EXPECT_EQ(w.log->take(), Lines{"kept_aside_remove(1)"});
  // Two remove buttons and one further button of the dialog make three.
  ASSERT_TRUE(wait_until([&] { return review->findChildren<QPushButton*>().size() == 2 + 1; }))
      << "old rows were not deleted";
  bool shown_as_written = false;
  for (QLabel* label : review->findChildren<QLabel*>()) {
    // The text alone proves little, since a label in its default mode guesses the format and would
    // draw this name in bold. The format has to be plain text.
    if (label->text() == "Shelf <b>A</b>") shown_as_written = label->textFormat() == Qt::PlainText;
  }
  EXPECT_TRUE(shown_as_written) << "a name is shown as markup";

  // An empty list closes the review as well as the banner, and neither may be reported as an
  // action of the user.
  w.window->set_kept_aside("", {});
  EXPECT_FALSE(banner->isVisible());
  EXPECT_FALSE(review->isVisible());
  EXPECT_EQ(w.log->take(), Lines{});
}

// The points are a flat list of x and y in turn, so six numbers make three corners. An empty list
// is allowed and gives a shape without points.
FlatShape ring(std::vector<double> points) {
  FlatShape shape;
  shape.points = std::move(points);
  return shape;
}

// Arms a row, then sends one longer and one shorter list. The selection is kept by position as
// long as that position exists.
TEST(LayoutTabTest, ARefreshKeepsTheArmedRowOnlyWhileItExistsAndRaisesNothing) {
  Window w;
  QTabWidget* sidebar = w.sidebar();
  w.window->layout().set_layout(false, {}, "", {}, false);
  EXPECT_FALSE(sidebar->isTabVisible(2));
  // isVisibleTo() asks whether the widget would be seen if the sidebar were shown, so the answer
  // does not depend on the state of the main window.
  EXPECT_FALSE(w.child<QWidget>("palette")->isVisibleTo(sidebar));
  // The switch into manual layout stays reachable while the tab is hidden.
  auto* manual = w.child<QCheckBox>("manual_layout");
  EXPECT_TRUE(manual->isVisibleTo(w.child<QWidget>("sheet")));
  EXPECT_FALSE(manual->isChecked());
  // The click ticks the box by itself and reports it. The refresh that follows still says false,
  // so the box has to go back.
  manual->click();
  EXPECT_EQ(w.log->take(), Lines{"layout_toggle(true)"});
  w.window->layout().set_layout(false, {}, "", {}, false);
  EXPECT_FALSE(manual->isChecked()) << "the logic's answer decides the tick";
  EXPECT_EQ(w.log->take(), Lines{});

  w.window->layout().set_layout(true, {"Side ×2", "Shelf", "Back"}, "3 parts to place", {}, true);
  EXPECT_TRUE(sidebar->isTabVisible(2));
  sidebar->setCurrentIndex(2);
  auto* palette = w.child<QListWidget>("palette");
  EXPECT_TRUE(palette->isVisible());
  EXPECT_TRUE(w.child<QCheckBox>("manual_layout")->isChecked());
  EXPECT_TRUE(w.child<QCheckBox>("snap")->isChecked());
  // The label holds two ampersands, because a single one would be taken as a shortcut mark.
  EXPECT_EQ(w.child<QCheckBox>("snap")->text(), "Snap to parts && walls") << "the & would mark a shortcut";
  EXPECT_EQ(w.log->take(), Lines{}) << "a refresh echoed back";

  // Changing the current row arms it, and it is reported by position: 2 is Back.
  palette->setCurrentRow(2);
  EXPECT_EQ(w.log->take(), Lines{"layout_arm(2)"});
  w.window->layout().set_layout(true, {"Side ×2", "Shelf", "Back", "Door"}, "4 parts to place", {}, true);
  // The list has grown to four, row 2 still exists, and it stays armed without a second report.
  EXPECT_EQ(palette->currentRow(), 2);
  w.window->layout().set_layout(true, {"Side ×2", "Shelf"}, "2 parts to place", {}, false);
  // Two rows have the positions 0 and 1, so the armed 2 is gone and nothing is selected. The empty
  // log below shows that this is not reported as arming -1.
  EXPECT_EQ(palette->currentRow(), -1);
  EXPECT_FALSE(w.child<QCheckBox>("snap")->isChecked());
  EXPECT_EQ(w.log->take(), Lines{});

  w.child<QPushButton>("unplace")->click();
  w.child<QPushButton>("rotate_left")->click();
  w.child<QCheckBox>("snap")->click();
  w.child<QCheckBox>("manual_layout")->click();
  // The two ticks report the state after the click: the last refresh had snap off, so it gives
  // true, and manual layout on, so it gives false.
  EXPECT_EQ(w.log->take(),
            (Lines{"layout_action(unplace)", "layout_action(rotate_left)", "layout_snap(true)", "layout_toggle(false)"}));
}

// Reads single pixels of a grabbed view, first empty and then with one triangle.
TEST(StagingViewTest, RingsAreDrawnClosedOnAFramedWhiteSquare) {
  StagingView view(nullptr);
  const QImage empty = view.grab().toImage();
  ASSERT_EQ(empty.size(), QSize(150, 150));
  EXPECT_EQ(empty.pixelColor(0, 0), QColor("#cccccc"));
  EXPECT_EQ(empty.pixelColor(149, 149), QColor("#cccccc"));
  // The two shares add up to 1 with no tolerance in the colours, so an empty view holds nothing
  // but white and the frame's grey.
  EXPECT_DOUBLE_EQ(gui_test::fraction_near(empty, Qt::white, 0) + gui_test::fraction_near(empty, QColor("#cccccc"), 0),
                   1.0);

  // Three points only: the closing edge from (20, 120) back to (20, 20) must be stroked.
  view.set_shapes({ring({20, 20, 120, 120, 20, 120}), ring({})});
  const QImage drawn = view.grab().toImage();
  // Halfway down the closing edge, where x is 20 and y runs from 120 back to 20.
  const QColor closing = drawn.pixelColor(20, 70);
  // The outline is bluish, so a stroked pixel is low in red and still high in blue, while white or
  // the fill would be high in both.
  EXPECT_LT(closing.red(), 160) << "the third point is not joined to the first";
  EXPECT_GT(closing.blue(), 150);
  // In this triangle y is at least as large as x. So (40, 100) lies inside and has the fill, and
  // (100, 40) lies outside and stays white.
  const QColor inside = drawn.pixelColor(40, 100);
  EXPECT_EQ(inside, QColor("#eeeeee"));
  EXPECT_EQ(drawn.pixelColor(100, 40), Qt::white);
}

// An export panel with everything available and nothing running. The tests take a copy and change
// single values, so the numbers here are the ones they expect to see unchanged.
ExportPanel base_panel() {
  ExportPanel p;
  p.cam_available = true;
  p.materials = {"Birch ply", "MDF"};
  p.material_index = 0;
  p.material_enabled = true;
  // A choice is a list with the selected position. The cut tools below select 1, the 6 mm flat,
  // and the veneer tools select -1, which is no tool at all.
  p.machines = {{"Router 1", "Laser 1"}, 0};
  p.machine_enabled = true;
  p.router_available = true;
  p.laser_available = true;
  p.engrave_tools = {{"V-bit 60°"}, 0};
  p.fill_tools = {{"3 mm flat"}, 0};
  p.cut_tools = {{"3 mm flat", "6 mm flat"}, 1};
  p.veneer_tools = {{"1 mm"}, -1};
  p.fill_depth = 0.5;
  p.score_depth = 0.2;
  // The passes go by position: veneer, engrave, fill and cut. Each holds power, speed and whether
  // it is on, so the third sets fill to power 40 and speed 900.
  p.laser_passes = {{0, 0, true}, {0, 0, true}, {40, 900, true}, {90, 300, true}};
  p.tab_size = 6;
  p.cut_pass = 1.5;
  p.ramp = 15;
  p.router_cut = true;
  p.pocket_threshold = 200;
  p.panels = {"All panels", "Shelf"};
  p.panel_index = 0;
  p.panel_enabled = true;
  p.export_note = "Sends the job to Quorvane with G-code.";
  return p;
}

// Goes through a table of panel states first, then through single values on the same window, which
// also shows that each refresh replaces what the last one left.
TEST(ExportTabTest, SetViewShowsEachCaseOfThePanel) {
  Window w;
  w.sidebar()->setCurrentIndex(3);
  auto* tabs = w.child<QTabWidget>("export_tabs");
  EXPECT_FALSE(tabs->isTabEnabled(1)) << "the CAM page starts disabled";
  auto* files = w.child<QPushButton>("export_files");
  auto* job = w.child<QPushButton>("export_job");
  const auto grey_of = [&](int page) {
    for (QLabel* label : tabs->widget(page)->findChildren<QLabel*>()) {
      // The note has no name to look up, so it is found by its grey style on the given page. It is
      // searched for again on each call.
      if (label->styleSheet() == "color: #888888;") return label;
    }
    // The cast is needed because the return types of a lambda must agree, and a bare nullptr has a
    // type of its own.
    return static_cast<QLabel*>(nullptr);
  };

  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*change)(ExportPanel&);
    bool cam_page, files_on, job_on, beam_on;
    const char* grey_text;
  };
  // Busy and unavailable differ: a running export turns both buttons off but leaves the CAM page
  // open, while a missing CAM closes that page and still lets files be written.
  const Case cases[] = {
      {"available", [](ExportPanel&) {}, true, true, true, false, "Sends the job to Quorvane with G-code."},
      {"CAM unavailable",
       [](ExportPanel& p) {
         p.cam_available = false;
         p.cam_note = "Quorvane isn't running.";
       },
       false, true, false, false, "Quorvane isn't running."},
      {"busy", [](ExportPanel& p) { p.busy = true; }, true, false, false, false,
       "Sends the job to Quorvane with G-code."},
      {"laser engraving", [](ExportPanel& p) { p.engrave_on = 1; }, true, true, true, true,
       "Sends the job to Quorvane with G-code."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from a new panel for each case, so a change such as busy does not carry over into the
    // next one.
    ExportPanel p = base_panel();
    c.change(p);
    w.window->export_pane().set_export(p);
    EXPECT_EQ(tabs->isTabEnabled(1), c.cam_page);
    // The reason is put on the tab itself, where it can be read while the page cannot be opened.
    // An open page must have no such tooltip.
    EXPECT_EQ(tabs->tabToolTip(1).toStdString(), c.cam_page ? "" : p.cam_note);
    EXPECT_EQ(files->isEnabled(), c.files_on);
    EXPECT_EQ(job->isEnabled(), c.job_on);
    EXPECT_EQ(w.child<QCheckBox>("fill_beam_compensation")->isEnabled(), c.beam_on);
    ASSERT_NE(grey_of(0), nullptr);
    EXPECT_EQ(grey_of(0)->text().toStdString(), c.grey_text);
  }
  EXPECT_EQ(w.log->take(), Lines{}) << "a refresh echoed back";

  // Router engraving: no beam compensation; combos filled, -1 selects nothing.
  ExportPanel p = base_panel();
  p.cam_warnings = {"No V-bit in the library", "Material unknown"};
  w.window->export_pane().set_export(p);
  EXPECT_EQ(w.child<QComboBox>("cut_tool")->currentIndex(), 1);
  EXPECT_EQ(w.child<QComboBox>("veneer_tool")->currentIndex(), -1);
  // Selecting nothing is not the same as having nothing: the one veneer tool is still in the list.
  EXPECT_EQ(w.child<QComboBox>("veneer_tool")->count(), 1);
  EXPECT_EQ(w.child<QComboBox>("panel")->count(), 2);
  QLabel* amber = nullptr;
  for (QLabel* label : tabs->widget(1)->findChildren<QLabel*>()) {
    // The warnings are found by their amber style, and the pointer is kept to see the same label
    // hidden later.
    if (label->styleSheet() == "color: #b45309;") amber = label;
  }
  ASSERT_NE(amber, nullptr);
  EXPECT_EQ(amber->text(), "No V-bit in the library\nMaterial unknown");
  // isHidden() is used because the CAM page is not the current one here, so isVisible() would be
  // false in both cases.
  EXPECT_FALSE(amber->isHidden());
  p.cam_warnings.clear();
  w.window->export_pane().set_export(p);
  EXPECT_TRUE(amber->isHidden()) << "an empty warnings list left the old text shown";

  // Two laser passes touch only the first two blocks.
  p.laser_passes = {{10, 1000, true}, {20, 2000, false}};
  w.window->export_pane().set_export(p);
  EXPECT_EQ(w.child<QSpinBox>("veneer_power")->value(), 10);
  EXPECT_EQ(w.child<QSpinBox>("engrave_power")->value(), 20);
  // The block is two parents above the spin box. The second pass is off, which disables the whole
  // block, though its power of 20 is still filled in.
  EXPECT_FALSE(w.child<QSpinBox>("engrave_power")->parentWidget()->parentWidget()->isEnabled());
  // Fill and cut have no pass in the short list, so they keep the 40 and the 300 from the panel
  // before.
  EXPECT_EQ(w.child<QSpinBox>("fill_power")->value(), 40);
  EXPECT_EQ(w.child<QDoubleSpinBox>("cut_speed")->value(), 300);

  p.cut_pass = 0;
  w.window->export_pane().set_export(p);
  // A depth of 0 is the lowest value of this field and is shown as words instead of a number.
  EXPECT_EQ(w.child<QDoubleSpinBox>("cut_pass")->text(), "From the bit");
  EXPECT_EQ(w.log->take(), Lines{});
}

// Uses each kind of control once. The tab is never opened, since setting a value or calling
// click() needs an enabled control but not a visible one.
TEST(ExportTabTest, EachControlReportsUnderItsKey) {
  Window w;
  w.window->export_pane().set_export(base_panel());
  // A laser pass is reported whole: the new power 80 goes out together with the speed 900 that the
  // panel had set.
  w.child<QSpinBox>("fill_power")->setValue(80);
  w.child<QCheckBox>("pocket")->click();
  w.child<QComboBox>("material")->activated(1);
  w.child<QDoubleSpinBox>("ramp")->setValue(30);
  w.child<QPushButton>("cam_reload")->click();
  w.child<QPushButton>("export_files")->click();
  w.child<QPushButton>("export_job")->click();
  EXPECT_EQ(w.log->take(), (Lines{"cam_laser(fill, 80, 900)", "cam_flag(pocket, true)", "cam_choice(material, 1)",
                                  "cam_number(ramp, 30)", "action(cam_reload)", "action(export_files)",
                                  "action(export_job)"}));
}

TEST(ExportTabTest, ARefreshKeepsWhatTheUserIsTypingIntoAField) {
  Window w;
  QApplication::setActiveWindow(w.frame);
  // A field takes the focus only in an active window, so the test waits until the window system
  // has made it so.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.frame));
  w.sidebar()->setCurrentIndex(3);
  // The page has to be the current one too, as a hidden field cannot have the focus.
  w.child<QTabWidget>("export_tabs")->setCurrentIndex(1);
  w.window->export_pane().set_export(base_panel());
  auto* ramp = w.child<QDoubleSpinBox>("ramp");
  ramp->setFocus();
  ASSERT_TRUE(wait_until([&] { return ramp->hasFocus(); }));
  ramp->selectAll();
  QTest::keyClicks(ramp, "45");
  ExportPanel p = base_panel();
  p.ramp = 20;
  // A second field changes in the same refresh. Its new value shows that the refresh was applied
  // and passed over only the field being typed into.
  p.fill_depth = 1.5;
  w.window->export_pane().set_export(p);
  EXPECT_EQ(ramp->text(), "45") << "the refresh replaced an uncommitted edit";
  EXPECT_EQ(w.child<QDoubleSpinBox>("fill_depth")->value(), 1.5);
  QTest::keyClick(ramp, Qt::Key_Return);
  // Return commits the typed 45, not the 20 that the refresh brought, and it is reported once.
  EXPECT_EQ(w.log->take(), Lines{"cam_number(ramp, 45)"});
}

// Every number field of the Quorvane tab says whose range a refused text
// misses, as the other tabs' fields do, and the design is not changed.
TEST(ExportTabTest, ARefusedTextNamesItsFieldAndCommitsNothing) {
  // The sentences below write their ranges with a point, so the tab is read
  // under the C locale whatever locale the process was started in.
  struct CLocale {
    // A QLocale made without arguments is a copy of the current default, so this holds what has to
    // be put back.
    QLocale before;
    CLocale() { QLocale::setDefault(QLocale::c()); }
    // Restores the locale on each way out of the test, including an ASSERT that returns early, so
    // later tests are not affected.
    ~CLocale() { QLocale::setDefault(before); }
  } c_locale;
  // Made after the C locale is set, because widgets take up the default locale when they are
  // created. It is also destroyed before the old locale returns.
  Window w;
  QApplication::setActiveWindow(w.frame);
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.frame));
  w.sidebar()->setCurrentIndex(3);
  w.child<QTabWidget>("export_tabs")->setCurrentIndex(1);
  ExportPanel p = base_panel();
  // The options are switched on so that the fields below can take the focus. A disabled field
  // never would, and the wait for it would fail.
  p.router_marking = p.router_cut = p.tabs = true;
  w.window->export_pane().set_export(p);
  // Each text is a number outside its field's range: 30, 26, 95 and 20000 are too high, 0 and 2
  // are too low. A 0 is refused for the score depth but would be allowed for the depth per pass.
  const struct {
    const char* key;
    const char* typed;
    const char* sentence;
  } cases[] = {
      {"fill_depth", "30", "Fill depth: a number from 0.1 to 25 mm"},
      {"score_depth", "0", "Score depth: a number from 0.1 to 25 mm"},
      {"cut_pass", "26", "Depth per pass: a number from 0 to 25 mm"},
      {"ramp", "95", "Ramp: a number from 5 to 90\u00B0"},
      {"tab_size", "2", "Tab size: a number from 3 to 50 mm"},
      {"pocket_threshold", "20000", "Clear slugs up to: a number from 1 to 10000 mm\u00B2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto* field = w.child<NumberField>(QString::fromLatin1(c.key));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    ASSERT_TRUE(wait_until([&] { return field->hasFocus(); }));
    // Selects the old value, so that the typed text stands alone and is not joined to it.
    field->selectAll();
    QTest::keyClicks(field, QString::fromLatin1(c.typed));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->shown_refusal().toStdString(), c.sentence);
    // The log is read once per field, so something saved on moving from a refused field to the
    // next would show up in the next round.
    EXPECT_EQ(w.log->take(), Lines{});
  }
}

// Sends running, busy and finished states to one dialog, then tries to close it in both ways open
// to a user.
TEST(ExportProgressTest, TheBarShowsThousandthsOrBusyAndEscapeCannotCloseIt) {
  Window w;
  w.window->export_pane().set_export_progress(true, "Writing SVGs…", 0.4567);
  QDialog* dialog = w.frame->findChild<QDialog*>("export_progress");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  auto* bar = dialog->findChild<QProgressBar*>();
  EXPECT_EQ(bar->maximum(), 1000);
  // The fraction is cut, not rounded: 0.4567 of 1000 is 456.7 and shows as 456.
  EXPECT_EQ(bar->value(), 456);
  EXPECT_EQ(dialog->findChild<QLabel*>()->text(), "Writing SVGs…");
  w.window->export_pane().set_export_progress(true, "Sending", -1);
  // A progress bar whose minimum and maximum are both 0 shows Qt's moving busy display. A negative
  // fraction asks for it.
  EXPECT_EQ(bar->maximum(), 0);
  EXPECT_EQ(bar->minimum(), 0);
  // A fraction that is no number shows busy rather than a random value.
  w.window->export_pane().set_export_progress(true, "Sending", std::nan(""));
  EXPECT_EQ(bar->maximum(), 0);
  w.window->export_pane().set_export_progress(true, "Done", 7);
  // A fraction above 1 is held at the end: 7 gives 1000, and the bar also has its full range back
  // after being busy.
  EXPECT_EQ(bar->value(), 1000);

  QTest::keyClick(dialog, Qt::Key_Escape);
  dialog->close();
  EXPECT_TRUE(dialog->isVisible()) << "Escape or close ended the export's dialog";
  // The dialog goes only when the logic says that the export is over; the text and fraction do not
  // matter then.
  w.window->export_pane().set_export_progress(false, "", 0);
  EXPECT_FALSE(dialog->isVisible());
  // Showing it a second time must use the hidden dialog again, which the count by name confirms.
  w.window->export_pane().set_export_progress(true, "Again", 0.5);
  EXPECT_EQ(w.frame->findChildren<QDialog*>("export_progress").size(), 1) << "the dialog is made once";
}

}  // namespace sheet_tabs_test
}  // namespace kolvo::ui::widgets
