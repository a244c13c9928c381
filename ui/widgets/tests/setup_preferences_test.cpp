// The setup wizard and the preferences window as the main window makes and
// keeps them, each gesture checked against what reaches the handler.
#include <gtest/gtest.h>

#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/gui/window_checks_qt.h"
#include "ui/widgets/main_window.h"
#include "ui/widgets/number_field_qt.h"
#include "ui/widgets/testing/recording_events.h"

namespace kolvo::ui::widgets {
namespace setup_preferences_test {

using gui_test::wait_until;
using testing::EventLog;
using testing::RecordingEvents;
using Lines = std::vector<std::string>;

// Leaves the kind at its default, which the log prints as 0. The values that the tests set, up to
// 1500, lie inside 0 to 5000, so a spin box with this range does not clamp them.
FormField number_row(const char* key, double value) {
  FormField field;
  field.key = key;
  field.label = key;
  field.minimum = 0;
  field.maximum = 5000;
  field.number = value;
  return field;
}

// Leaves the number alone, so an edit of such a row is logged with its text and a 0, as in NAME2,
// 2, Röuter, 0.
FormField text_row(const char* key, const char* value) {
  FormField field;
  field.key = key;
  field.label = key;
  field.kind = field_kind::text;
  field.text = value;
  return field;
}

// A main window with a log behind its handlers. The log is declared before the window, so it is
// destroyed after it. The frame is only a borrowed pointer and dangles once the window is dropped.
struct Window {
  std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
  std::unique_ptr<MainWindow> window;
  QMainWindow* frame = nullptr;

  Window() {
    window = make_main_window(testing::recording_window_events(log));
    window->show_sized(1040, 700);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      // The frame is found by object name because MainWindow does not hand out its widget here.
      if (widget->objectName() == "main_window") frame = qobject_cast<QMainWindow*>(widget);
    }
    // EXPECT rather than ASSERT, since the fatal form returns from the function and cannot be used
    // in a constructor.
    EXPECT_NE(frame, nullptr);
  }
  template <class W>
  W* child(const char* name) {
    // Searches the whole tree below the frame and gives null when nothing matches, which is how a
    // test sees that a dialog has not been made yet.
    return frame->findChild<W*>(QString::fromLatin1(name));
  }
  QDialog* setup() { return child<QDialog>("setup"); }
  // Looked up anew on each call. It goes through the wizard, so it may only be used after
  // open_setup.
  QStackedWidget* pages() { return setup()->findChild<QStackedWidget*>(); }
  QDialog* preferences() { return child<QDialog>("preferences"); }
};

// Builds count form pages, each with one number row and one text row. The page number is part of
// the keys, so page 1 holds BED_W1 and NAME1 and a lookup by param_BED_W1 can only hit that page.
// The tests also rely on there being exactly one spin box a page.
std::vector<SetupPageRow> wizard_pages(int count) {
  std::vector<SetupPageRow> pages;
  for (int p = 0; p < count; ++p) {
    const std::string n = std::to_string(p);
    // The joined strings are temporaries, but they live until this whole declaration is done, so
    // the pointers stay valid while the rows are built.
    SetupPageRow page{"Page " + n, {number_row(("BED_W" + n).c_str(), 600), text_row(("NAME" + n).c_str(), "")}};
    pages.push_back(page);
  }
  return pages;
}

// A plain step of the wizard: Back works from page 1 on, Next is on and Save is off. A test that
// needs another state changes the returned copy.
SetupStepView step(std::int32_t page) {
  SetupStepView view;
  view.page = page;
  view.title = "Your machine";
  view.summary = {"Machine: router", "Bed: 600 × 400"};
  view.back_enabled = page > 0;
  view.next_enabled = true;
  view.save_enabled = false;
  view.leave_text = "Cancel";
  return view;
}

// Follows one dialog through two runs of different length, since pages from the first run could
// otherwise stay behind in the stack.
TEST(SetupWizardTest, EachRunReplacesTheFormPagesAndKeepsTheSummaryLast) {
  Window w;
  // No wizard exists yet, so both calls must come through without creating one.
  w.window->settings().update_setup(step(0));
  w.window->settings().close_setup();
  EXPECT_EQ(w.setup(), nullptr) << "steps before the first run do nothing";

  w.window->settings().open_setup(wizard_pages(3));
  QDialog* setup = w.setup();
  ASSERT_NE(setup, nullptr);
  EXPECT_TRUE(setup->isVisible());
  EXPECT_EQ(setup->windowTitle(), "Setup");
  EXPECT_EQ(setup->windowModality(), Qt::WindowModal);
  // Three form pages and the summary make four, at positions 0 to 3.
  ASSERT_EQ(w.pages()->count(), 4);
  // Kept so that the second run can be checked for the same widget, not just for an equal one.
  QWidget* summary_page = w.pages()->widget(3);
  w.window->settings().update_setup(step(3));
  EXPECT_EQ(w.pages()->currentIndex(), 3) << "page n is the summary";

  w.window->settings().open_setup(wizard_pages(2));
  EXPECT_EQ(w.child<QDialog>("setup"), setup) << "one wizard, kept";
  ASSERT_EQ(w.pages()->count(), 3);
  EXPECT_EQ(w.pages()->widget(2), summary_page) << "the summary page is reused";
  // Each form page has one spin box, so two are left when the three of the first run are gone. The
  // wait is needed because the stack is right at once while the old widgets are deleted later.
  ASSERT_TRUE(wait_until([&] { return setup->findChildren<QDoubleSpinBox*>().size() == 2; }))
      << "the last run's forms are deleted once the event loop turns";

  w.window->settings().update_setup(step(1));
  EXPECT_EQ(w.pages()->currentIndex(), 1);
  // The stack now has positions 0 to 2, so 7 has no page and the wizard must stay on 1.
  w.window->settings().update_setup(step(7));
  EXPECT_EQ(w.pages()->currentIndex(), 1) << "a page outside the stack changes nothing";
  // The tests rely on take() also emptying the log, so each check covers only what happened since
  // the last one.
  EXPECT_TRUE(w.log->take().empty()) << "opening and stepping raise nothing";

  w.window->settings().close_setup();
  EXPECT_FALSE(setup->isVisible());
  EXPECT_TRUE(w.log->take().empty()) << "hidden by the logic: no cancel reported";
}

TEST(SetupWizardTest, AStepSetsTitleSummaryButtonsAndTheLeaveText) {
  Window w;
  w.window->settings().open_setup(wizard_pages(2));
  // With two form pages, step 2 is the summary. The three changes below are the opposite of what
  // step() gives, so a button or text left at its default would show.
  SetupStepView view = step(2);
  view.leave_text = "Skip";
  view.save_enabled = true;
  view.next_enabled = false;
  w.window->settings().update_setup(view);
  QDialog* setup = w.setup();
  auto* leave = setup->findChild<QPushButton*>("setup_leave");
  ASSERT_NE(leave, nullptr);
  EXPECT_EQ(leave->text(), "Skip");
  EXPECT_TRUE(setup->findChild<QPushButton*>("setup_back")->isEnabled());
  EXPECT_FALSE(setup->findChild<QPushButton*>("setup_next")->isEnabled());
  EXPECT_TRUE(setup->findChild<QPushButton*>("setup_save")->isEnabled());
  // The summary page is a scroll area with the label inside, so the label is reached in two casts.
  auto* summary = qobject_cast<QLabel*>(qobject_cast<QScrollArea*>(w.pages()->widget(2))->widget());
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->text(), "Machine: router\nBed: 600 × 400");
  // The text alone would also match if the label treated it as rich text, where the line break
  // folds into a space. A height of two line spacings at 400 pixels shows that the break is drawn.
  EXPECT_GE(summary->heightForWidth(400), 2 * summary->fontMetrics().lineSpacing()) << "drawn on two lines";
  bool title_shown = false;
  // The title label is searched for by its text, and one match among all the labels is enough.
  for (QLabel* label : setup->findChildren<QLabel*>()) title_shown |= label->text() == "Your machine";
  EXPECT_TRUE(title_shown);
  for (QPushButton* button : setup->findChildren<QPushButton*>()) {
    // A push button in a QDialog is an auto default unless told otherwise, and Enter in a field
    // would then press it and move or finish the wizard.
    EXPECT_FALSE(button->autoDefault() || button->isDefault()) << button->objectName().toStdString();
  }
}

TEST(SetupWizardTest, ButtonsEscapeAndEditsReachTheSetupHandlers) {
  Window w;
  w.window->settings().open_setup(wizard_pages(3));
  SetupStepView view = step(1);
  // click() does nothing on a disabled button. Step 1 already enables Back and Next, so only Save
  // has to be turned on for all four to report.
  view.save_enabled = true;
  w.window->settings().update_setup(view);
  QDialog* setup = w.setup();
  setup->findChild<QPushButton*>("setup_back")->click();
  setup->findChild<QPushButton*>("setup_next")->click();
  setup->findChild<QPushButton*>("setup_save")->click();
  setup->findChild<QPushButton*>("setup_leave")->click();
  // Two handlers serve four buttons: the flag tells Next from Back in setup_step and Save from
  // leaving in setup_finish.
  EXPECT_EQ(w.log->take(), (Lines{"setup_step(false)", "setup_step(true)", "setup_finish(true)", "setup_finish(false)"}));
  EXPECT_TRUE(setup->isVisible()) << "the dialog leaves closing to the logic";

  setup->findChild<QDoubleSpinBox*>("param_BED_W1")->setValue(800);
  auto* name = setup->findChild<QLineEdit*>("param_NAME2");
  // As typed: QTest types no letter beyond ASCII.
  name->setText("Röuter");
  // setText does not emit textEdited, so the signals of real typing are raised by hand, first the
  // edit and then its end. Together they must give one line, not two.
  emit name->textEdited(name->text());
  emit name->editingFinished();
  // The first number is the page that the field belongs to, not the page shown: the wizard stands
  // on 1 while NAME2 reports 2.
  EXPECT_EQ(w.log->take(), (Lines{"setup_edit(1, BED_W1, 0, , 800)", "setup_edit(2, NAME2, 2, Röuter, 0)"}));

  // The wizard is made the active window before the key is sent to it.
  setup->activateWindow();
  QTest::keyClick(setup, Qt::Key_Escape);
  EXPECT_EQ(w.log->take(), (Lines{"setup_finish(false)"})) << "Escape is one cancel";
  w.window->settings().open_setup(wizard_pages(1));
  ASSERT_TRUE(setup->isVisible());
  // QDialog turns both Escape and a close into a rejection, so a handler on both paths could
  // report twice. The list of exactly one line rules that out.
  setup->close();
  EXPECT_EQ(w.log->take(), (Lines{"setup_finish(false)"})) << "so is closing its window";
}

// Gives a new view on each call, so a test can change one value and send it as a refresh. The
// three field lists are reported later by number: 0 for defaults, 1 for machine and 2 for maker.
PreferencesView preferences_view() {
  PreferencesView view;
  view.defaults = {number_row("SHEET_W", 600)};
  view.machine = {number_row("BED_W", 1200), text_row("PINS", "2")};
  view.maker = {text_row("MAKER", "Kolvo shop")};
  // The ampersand in the second pack is there on purpose, for the check on how its box is
  // labelled.
  view.packs = {{"core", "Core furniture", true}, {"toys", "Toys & games", false}};
  view.theme = 0;
  view.quorvane_export = true;
  return view;
}

// Lists the pack boxes as name and state, for example pack_a+ for a ticked one and pack_b- for an
// unticked one. The prefix keeps the export switch out, and sorting makes the result independent
// of the order in which the boxes were made.
QStringList pack_names(QDialog* window) {
  QStringList names;
  for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
    if (box->objectName().startsWith("pack_")) names.push_back(box->objectName() + (box->isChecked() ? "+" : "-"));
  }
  names.sort();
  return names;
}

TEST(PreferencesWindowTest, OpenedTwiceItIsOneWindowRefreshedAndInFront) {
  Window w;
  w.window->settings().open_preferences(preferences_view());
  QDialog* window = w.preferences();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  // The wizard is modal to its window, but the preferences must leave the main window usable.
  EXPECT_FALSE(window->isModal());
  EXPECT_EQ(window->windowTitle(), "Preferences");
  auto* tabs = window->findChild<QTabWidget*>("preferences_tabs");
  ASSERT_NE(tabs, nullptr);
  QStringList names;
  for (int i = 0; i < tabs->count(); ++i) names.push_back(tabs->tabText(i));
  EXPECT_EQ(names.join(",").toStdString(), "Defaults,Machine,Maker profile,Packs,Appearance,Quorvane");

  window->hide();  // closing only hides it
  PreferencesView changed = preferences_view();
  // Only BED_W differs from the first opening, 1500 instead of 1200, so the later check shows that
  // the hidden window was filled again and not merely shown.
  changed.machine[0].number = 1500;
  w.window->settings().open_preferences(changed);
  EXPECT_EQ(w.frame->findChildren<QDialog*>("preferences").size(), 1);
  EXPECT_EQ(w.preferences(), window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->findChild<QDoubleSpinBox*>("param_BED_W")->value(), 1500) << "refreshed";
  // Activation is settled with the window system and may come later than the call, hence the wait.
  ASSERT_TRUE(wait_until([window] { return QApplication::activeWindow() == window; })) << "brought to the front";
  // A spin box emits valueChanged for a value set by code as well, so the refresh has to keep that
  // signal from the handler.
  EXPECT_TRUE(w.log->take().empty()) << "a refresh raises nothing";
}

TEST(PreferencesWindowTest, APackRefreshLeavesExactlyTheGivenBoxesAndRaisesNothing) {
  Window w;
  PreferencesView view = preferences_view();
  view.packs = {{"a", "A", true}, {"b", "B", false}, {"c", "C", false}};
  w.window->settings().open_preferences(view);
  QDialog* window = w.preferences();
  EXPECT_EQ(pack_names(window).join(",").toStdString(), "pack_a+,pack_b-,pack_c-");

  // setChecked emits toggled but not clicked, so the box must report on its change of state.
  window->findChild<QCheckBox*>("pack_b")->setChecked(true);
  EXPECT_EQ(w.log->take(), (Lines{"pack_ticked(b, true)"}));

  // Both the packs and their order change, and the first is ticked, so the refresh has to remove,
  // add and tick boxes without a report.
  view.packs = {{"toys", "Toys & games", true}, {"core", "Core furniture", false}};
  w.window->settings().open_preferences(view);
  // No event loop has run yet, so the old boxes may still be waiting for deletion. They must no
  // longer answer to a pack_ name, or pack_a would be in this list.
  EXPECT_EQ(pack_names(window).join(",").toStdString(), "pack_core-,pack_toys+") << "at once, by name";
  ASSERT_TRUE(wait_until([window] { return window->findChildren<QCheckBox*>().size() == 3; }))
      << "the old boxes are gone once the event loop turns (two packs and the export switch)";
  // A button takes a single ampersand as a shortcut mark, so Toys & games must be stored with two
  // to show one.
  EXPECT_EQ(window->findChild<QCheckBox*>("pack_toys")->text(), "Toys && games") << "its '&' shown as written";
  EXPECT_TRUE(w.log->take().empty()) << "a refresh that ticks a pack raises nothing";

  // The new boxes must be connected even though the refresh that made them was silent.
  window->findChild<QCheckBox*>("pack_toys")->setChecked(false);
  EXPECT_EQ(w.log->take(), (Lines{"pack_ticked(toys, false)"}));
}

// Checks each control in both directions: a user's change gives one line, and a refresh with other
// values gives none.
TEST(PreferencesWindowTest, ThemeExportAndFormEditsReachTheirHandlers) {
  Window w;
  w.window->settings().open_preferences(preferences_view());
  QDialog* window = w.preferences();
  auto* theme = window->findChild<QComboBox*>("theme");
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->currentIndex(), 0);
  EXPECT_EQ(theme->itemText(2), "Follow system");
  // QComboBox emits activated for a user's choice even if it is the current entry, while
  // currentIndexChanged would stay silent the second time. Two lines are expected for that reason.
  for (int i = 0; i < 2; ++i) emit theme->activated(2);  // the user's choice, the same one twice
  EXPECT_EQ(w.log->take(), (Lines{"theme_chosen(2)", "theme_chosen(2)"}));

  auto* quorvane = window->findChild<QCheckBox*>("quorvane_export");
  ASSERT_NE(quorvane, nullptr);
  EXPECT_EQ(quorvane->text(), "Offer the Quorvane export");
  EXPECT_TRUE(quorvane->isChecked());
  PreferencesView off = preferences_view();
  off.quorvane_export = false;
  off.theme = 1;
  w.window->settings().open_preferences(off);
  // The pointers found before the refresh are still used here, so the switch and the theme box
  // have to be kept and updated, not made again.
  EXPECT_FALSE(quorvane->isChecked());
  EXPECT_EQ(theme->currentIndex(), 1);
  EXPECT_TRUE(w.log->take().empty()) << "unticked and re-themed silently";
  quorvane->setChecked(true);
  EXPECT_EQ(w.log->take(), (Lines{"quorvane_export(true)"}));

  window->findChild<QDoubleSpinBox*>("param_SHEET_W")->setValue(610);
  window->findChild<QDoubleSpinBox*>("param_BED_W")->setValue(1300);
  auto* maker = window->findChild<QLineEdit*>("param_MAKER");
  // Empties the field first, or the typed text would be added to Kolvo shop.
  maker->clear();
  QTest::keyClicks(maker, QStringLiteral("North shop"));
  emit maker->editingFinished();
  // The first number names the list the field came from. The ten key presses in the maker field
  // give one line, with the finished text.
  EXPECT_EQ(w.log->take(), (Lines{"preference_edit(0, {SHEET_W, 0, , 610})", "preference_edit(1, {BED_W, 0, , 1300})",
                                  "preference_edit(2, {MAKER, 2, North shop, 0})"}));
}

// Closing the window saves the value being typed, as leaving the field
// would; a text its field refuses keeps the window open with the sentence.
// The wheel over a field without the focus saves nothing.
TEST(PreferencesWindowTest, ClosingSavesTheValueBeingTypedAndTheWheelChangesNoFieldWithoutTheFocus) {
  Window w;
  w.window->settings().open_preferences(preferences_view());
  QDialog* window = w.preferences();
  // A widget has the keyboard focus only while its window is active, and both the focus and the
  // typing below depend on that.
  QApplication::setActiveWindow(window);
  auto* width = window->findChild<NumberField*>("param_SHEET_W");
  ASSERT_NE(width, nullptr);
  // An angle of -120 is one notch of a common mouse wheel turned down, which would step a spin box
  // that accepted it.
  QWheelEvent wheel(QPointF(5, 5), width->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // Marks the event as coming from the window system, so that it is handled like a real turn of
  // the wheel and not like one made by the program.
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  QApplication::instance()->notify(width, &wheel);
  EXPECT_TRUE(w.log->take().empty()) << "the wheel over a field without the focus";
  EXPECT_FALSE(width->hasFocus());

  width->setFocus();
  // With everything selected, the typed text replaces the old value.
  width->selectAll();
  QTest::keyClicks(width, QStringLiteral("abc"));
  // The first close meets a text that is no number. The window stays, the field shows its refusal,
  // and nothing is saved.
  window->close();
  EXPECT_TRUE(window->isVisible()) << "a refused text keeps the window open";
  EXPECT_FALSE(width->shown_refusal().isEmpty());
  EXPECT_TRUE(w.log->take().empty());

  width->selectAll();
  QTest::keyClicks(width, QStringLiteral("611"));
  window->close();
  EXPECT_FALSE(window->isVisible());
  // The test never leaves the field or presses Return, so the close itself saves 611. One line
  // also shows that the value is not saved a second time when the field loses the focus.
  EXPECT_EQ(w.log->take(), (Lines{"preference_edit(0, {SHEET_W, 0, , 611})"}));
}

TEST(PreferencesWindowTest, DroppingTheMainWindowTakesTheWizardAndThePreferencesWithIt) {
  Window w;
  w.window->settings().open_setup(wizard_pages(2));
  w.window->settings().open_preferences(preferences_view());
  // A QPointer turns null when its object is destroyed, while a plain pointer would dangle and
  // could not be tested.
  QPointer<QDialog> setup = w.setup();
  QPointer<QDialog> preferences = w.preferences();
  // Drops only the main window. The frame pointer in w is dangling from here on, so nothing may be
  // looked up through it.
  w.window.reset();
  EXPECT_TRUE(setup.isNull());
  EXPECT_TRUE(preferences.isNull());
}

}  // namespace setup_preferences_test
}  // namespace kolvo::ui::widgets
