/*
 * Drives ParamForm through its real Qt widgets and checks what it shows, hides and commits. The
 * tests build rows, pass them to set_fields and find the resulting widgets by an object name made
 * of "param_" and the row key. Edits come back through the commit callback, which Form flattens
 * into strings, so a sequence of edits compares as one list. The first set_fields builds the
 * widgets and later calls act as refreshes, so anything that shapes the build has to be set before
 * it. Tests that type call Form::show first, because keyboard focus needs an active window.
 */
#include "ui/widgets/param_form_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "base/float_text.h"
#include "tests/support/gui/window_checks_qt.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/number_field_qt.h"

namespace kolvo::ui::widgets {
namespace param_form_test {

using gui_test::wait_until;

// The kind stays at FormField's default, which the tests look up as a NumberField and see
// committed as kind 0.
FormField row(std::string key, std::string group = "G", std::string section = "") {
  FormField field;
  // key is moved from here, so label and help below read field.key; reading the parameter would
  // give unspecified text.
  field.key = std::move(key);
  field.group = std::move(group);
  field.section = std::move(section);
  field.label = "Caption of " + field.key;
  field.help = "Help on " + field.key;
  return field;
}

// Takes and returns the row by value, so a row of another kind can be written in one expression
// without touching the one passed in.
FormField with_kind(FormField field, std::uint8_t kind) {
  field.kind = kind;
  return field;
}

// A form in a shown, active window, with its commits as "key kind text number".
struct Form {
  // Parent of form and elsewhere, so it deletes both and the raw pointers below need no cleanup.
  QWidget window;
  ParamForm* form = nullptr;
  // A second focus target: moving there makes a form field lose focus, which ends its edit.
  QLineEdit* elsewhere = nullptr;
  std::vector<std::string> commits;

  // The callback captures this, so a Form has to stay where it was built; the QWidget member
  // already rules out copying and moving.
  explicit Form(bool tabbed = true) {
    auto* column = new QVBoxLayout(&window);
    form = new ParamForm(
        tabbed,
        [this](std::string_view key, std::uint8_t kind, std::string_view text, double number) {
          // Picking option "tab" in row c gives "c 1 tab 0". A number carries empty text, which
          // leaves two spaces in a row, as in "n 0  42".
          commits.push_back(std::string(key) + " " + std::to_string(kind) + " " + std::string(text) + " " +
                            format_display(number));
        },
        &window);
    elsewhere = new QLineEdit(&window);
    column->addWidget(form);
    column->addWidget(elsewhere);
  }
  // The fatal assertion leaves this function and not the test that called it, so a window that
  // never becomes active is reported here and the test runs on.
  void show() {
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // Both the name and the type have to match, otherwise the result is null; asking for QWidget
  // finds a row's widget of whatever kind, or proves that there is none.
  template <class W>
  W* field(const std::string& key) {
    return form->findChild<W*>(QString::fromStdString("param_" + key));
  }
  QTabWidget* tabs() { return form->findChild<QTabWidget*>("param_tabs"); }
  // Headings are told from captions by their exact style sheet, so restyling them in the form
  // empties this list. Hidden labels count as well, since findChildren ignores visibility.
  std::vector<std::string> headings() {
    std::vector<std::string> texts;
    for (QLabel* label : form->findChildren<QLabel*>()) {
      if (label->styleSheet() == "font-weight: bold;") texts.push_back(label->text().toStdString());
    }
    return texts;
  }
  // Reads the tooltips because a tab with an icon has empty text and could not be told by it.
  // Needs a form that has a tab widget.
  std::vector<std::string> tab_groups() {
    std::vector<std::string> groups;
    for (int i = 0; i < tabs()->count(); ++i) groups.push_back(tabs()->tabToolTip(i).toStdString());
    return groups;
  }
  // Taking focus away from another field can itself raise that field's commit. The wait is there
  // because the focus change may arrive only once events have run.
  void focus(QWidget* widget) {
    widget->setFocus();
    EXPECT_TRUE(wait_until([widget] { return widget->hasFocus(); }));
  }
};

// A later row joins the heading already made for its section: rows in A, B, A give A, B. The name
// counts across the whole form, so "Shared" under G1 and G2 gives one heading and not one per tab.
TEST(ParamFormTest, SectionHeadingsStandOncePerNameAndNeverRepeatTheGroup) {
  const struct {
    const char* name;
    bool tabbed;
    std::vector<FormField> rows;
    std::vector<std::string> headings;
  } cases[] = {
      {"A, B, A on one page", true, {row("a1", "G", "A"), row("b1", "G", "B"), row("a2", "G", "A")}, {"A", "B"}},
      {"a section named as its group", true, {row("k1", "Board", "Board"), row("k2", "Board", "Size")}, {"Size"}},
      {"a name reused under another group", true, {row("k1", "G1", "Shared"), row("k2", "G2", "Shared")}, {"Shared"}},
      {"an empty section before the first named one", true, {row("k1", "G", ""), row("k2", "G", "A")}, {"A"}},
      {"an empty section after a named one", true, {row("k1", "G", "A"), row("k2", "G", "")}, {"A"}},
      {"untabbed: one per section name", false, {row("k1", "X", "A"), row("k2", "Y", "B"), row("k3", "Z", "A")},
       {"A", "B"}},
  };
  for (const auto& c : cases) {
    // A new form for each case, since rows are fixed by the first set_fields and a reused form
    // would keep the widgets of the case before.
    Form form(c.tabbed);
    form.form->set_fields(c.rows);
    EXPECT_EQ(form.headings(), c.headings) << c.name;
  }
}

TEST(ParamFormTest, TabsFollowTheFirstRowOfEachGroupAndShowIconsOrNames) {
  register_icons();
  Form form;
  FormField board = row("w", "Board");
  board.icon = "board";
  FormField joint = row("fit", "Joint fit");
  joint.icon = "joint";
  FormField missing = row("m", "Odd");
  missing.icon = "no_such_icon";
  // Five rows make four tabs: w2 comes after two other groups and still joins the Board tab opened
  // by the first row.
  form.form->set_fields(std::vector{board, row("plain", "Plain"), joint, row("w2", "Board"), missing});
  ASSERT_EQ(form.tab_groups(), (std::vector<std::string>{"Board", "Plain", "Joint fit", "Odd"}));
  QTabWidget* tabs = form.tabs();
  EXPECT_FALSE(tabs->tabIcon(0).isNull());
  EXPECT_EQ(tabs->tabText(0), "");
  EXPECT_TRUE(tabs->tabIcon(1).isNull());
  EXPECT_EQ(tabs->tabText(1), "Plain");
  // The text is empty here too, so what decides between icon and name is whether the row names an
  // icon, not whether a picture was found for it.
  EXPECT_TRUE(tabs->tabIcon(3).isNull()) << "an icon without a resource is empty";
  EXPECT_EQ(tabs->tabText(3), "");
  // No group was remembered beforehand, so the first tab is the current one.
  EXPECT_EQ(form.form->current_group(), "Board");
}

TEST(ParamFormTest, ATabHidesWhenAllItsRowsHideButTheItemTabNever) {
  Form form;
  // Created without a parent; the page's layout takes both in, and the page then owns them.
  auto* above = new QLabel("Quantity and presets");
  auto* below = new QLabel("Stocks of the item");
  // Comes before set_fields because the pages are built there, with these two widgets around the
  // item rows.
  form.form->set_item_tab("Item", above, below);
  FormField item_row = row("depth", "Item");
  std::vector<FormField> rows{item_row, row("g1a", "G1"), row("g1b", "G1"), row("g2", "G2")};
  form.form->set_fields(rows);
  ASSERT_EQ(form.tab_groups(), (std::vector<std::string>{"Item", "G1", "G2"}));
  // Hides depth and both G1 rows, so the Item tab and the G1 tab are in the same state and differ
  // only in the item tab's exemption.
  for (FormField& f : rows) f.visible = f.key == "g2";
  form.form->set_fields(rows);
  QTabWidget* tabs = form.tabs();
  EXPECT_TRUE(tabs->isTabVisible(0)) << "the item tab stays with its own widgets";
  EXPECT_FALSE(tabs->isTabVisible(1));
  EXPECT_TRUE(tabs->isTabVisible(2));
  // The window is never shown in this test, so isVisible would be false for all widgets;
  // isVisibleTo asks whether the field itself or a parent below the window is hidden.
  EXPECT_FALSE(form.field<QWidget>("depth")->isVisibleTo(&form.window));

  // The item tab's widgets stand above and below its fields.
  auto* page = qobject_cast<QFormLayout*>(form.field<QWidget>("depth")->parentWidget()->layout());
  ASSERT_NE(page, nullptr);
  int above_row = -1, field_row = -1, below_row = -1;
  QFormLayout::ItemRole role;
  page->getWidgetPosition(above, &above_row, &role);
  page->getWidgetPosition(form.field<QWidget>("depth"), &field_row, &role);
  page->getWidgetPosition(below, &below_row, &role);
  EXPECT_LT(above_row, field_row);
  EXPECT_LT(field_row, below_row);

  for (FormField& f : rows) f.visible = true;
  // The tabs pointer fetched earlier is used again below: a refresh toggles tabs and does not
  // rebuild the tab widget.
  form.form->set_fields(rows);
  EXPECT_TRUE(tabs->isTabVisible(1)) << "a tab comes back with its rows";
}

TEST(ParamFormTest, AHiddenSectionKeepsItsHeadingDisabled) {
  Form form;
  std::vector<FormField> rows{row("a", "G", "Shown"), row("b", "G", "Hidden")};
  form.form->set_fields(rows);
  // Row b is the sole row of its section, so hiding it leaves that heading with nothing to stand
  // over.
  rows[1].visible = false;
  form.form->set_fields(rows);
  for (QLabel* label : form.form->findChildren<QLabel*>()) {
    if (label->text() == "Hidden") {
      EXPECT_FALSE(label->isEnabled());
    } else if (label->text() == "Shown") {
      EXPECT_TRUE(label->isEnabled());
    }
  }
}

TEST(ParamFormTest, EveryKindCommitsItsFinishedValueOnce) {
  Form form;
  FormField number = row("n");
  number.minimum = 0;
  number.maximum = 1000;
  FormField choice = with_kind(row("c"), field_kind::choice);
  // options holds the values that are stored and committed, option_labels the captions shown in
  // the same order. The text "tab" matches the second option, so the box shows "Tabs and slots"
  // while commits say "tab".
  choice.options = {"finger", "tab"};
  choice.option_labels = {"Finger joints", "Tabs and slots"};
  choice.text = "tab";
  FormField text = with_kind(row("t"), field_kind::text);
  FormField list = with_kind(row("l"), field_kind::list);
  form.form->set_fields(std::vector{number, choice, text, list});
  form.show();

  auto* n = form.field<NumberField>("n");
  form.focus(n);
  n->selectAll();
  QTest::keyClicks(n, "42");
  // Typing alone reports nothing; the value goes out when Return ends the edit.
  EXPECT_TRUE(form.commits.empty());
  QTest::keyClick(n, Qt::Key_Return);

  auto* c = form.field<QComboBox>("c");
  EXPECT_EQ(c->currentText(), "Tabs and slots");
  c->activated(1);  // the user picks the option already chosen
  // A change of index from code must not commit. The expected list holds one "finger" line, which
  // comes from the activated signal that follows, the one Qt raises for a user's choice.
  c->setCurrentIndex(0);
  c->activated(0);

  auto* t = form.field<QLineEdit>("t");
  // Number field n loses focus here after Return has already committed it, and it must not report
  // 42 a second time. The same goes for t when focus moves on to l.
  form.focus(t);
  QTest::keyClicks(t, "Oak");
  QTest::keyClick(t, Qt::Key_Return);
  auto* l = form.field<QLineEdit>("l");
  form.focus(l);
  QTest::keyClicks(l, "1, 2");
  // The list field gets no Return, so this covers a commit raised by leaving the field.
  form.focus(form.elsewhere);

  EXPECT_EQ(form.commits,
            (std::vector<std::string>{"n 0  42", "c 1 tab 0", "c 1 finger 0", "t 2 Oak 0", "l 3 1, 2 0"}));
}

TEST(ParamFormTest, ARefreshRaisesNothingAndKeepsWhatTheUserIsTyping) {
  Form form;
  FormField number = row("n");
  number.number = 5;
  FormField text = with_kind(row("t"), field_kind::text);
  text.text = "Birch";
  FormField choice = with_kind(row("c"), field_kind::choice);
  choice.options = {"a", "b"};
  choice.option_labels = {"A", "B"};
  choice.text = "a";
  std::vector<FormField> rows{number, text, choice};
  form.form->set_fields(rows);
  form.show();

  auto* t = form.field<QLineEdit>("t");
  form.focus(t);
  t->selectAll();
  QTest::keyClicks(t, "Walnut");
  // All three rows change while t has the focus, so one refresh has to update the number and the
  // choice and still pass over the text field.
  rows[0].number = 8;
  rows[1].text = "Maple";
  rows[2].text = "b";
  form.form->set_fields(rows);
  EXPECT_EQ(t->text(), "Walnut") << "the focused text field keeps the typed text";
  EXPECT_EQ(form.field<NumberField>("n")->value(), 8);
  EXPECT_EQ(form.field<QComboBox>("c")->currentText(), "B");
  EXPECT_TRUE(form.commits.empty()) << "a refresh never echoes as an edit";

  // Digits typed into a number field survive a refresh until committed.
  auto* n = form.field<NumberField>("n");
  // Moving the focus from t to n ends the text edit and raises the "Walnut" commit expected below.
  form.focus(n);
  n->selectAll();
  QTest::keyClicks(n, "12");
  rows[0].number = 9;
  form.form->set_fields(rows);
  EXPECT_EQ(n->text(), "12");
  EXPECT_EQ(form.commits, std::vector<std::string>{"t 2 Walnut 0"}) << "only the text field's own leaving commits";

  form.focus(form.elsewhere);
  // Leaving n ended its pending edit of 12; clearing drops what that raised, so the last check
  // sees refreshes alone.
  form.commits.clear();
  // The commits were never written back to rows, which still say "Maple" and 9, so the refresh
  // replaces the typed "Walnut" and 12.
  form.form->set_fields(rows);
  EXPECT_EQ(t->text(), "Maple") << "the first refresh after leaving brings it up to date";
  EXPECT_EQ(n->value(), 9);
  rows[2].text = "no such option";
  form.form->set_fields(rows);
  EXPECT_EQ(form.field<QComboBox>("c")->currentIndex(), -1) << "a value without an option selects none";
  EXPECT_TRUE(form.commits.empty());
}

// The zero label appears only when minimum and value are both 0: with minimum -1 a value of 0
// reads "0", and 2.5 reads "2.5" at minimum 0. A whole number has no decimals, so 7.6 is shown
// rounded as 8.
TEST(ParamFormTest, NumberSetUpFollowsTheRow) {
  const struct {
    const char* name;
    double minimum;
    bool whole;
    const char* zero_label;
    double value;
    const char* shown;
  } cases[] = {
      {"zero label at minimum 0", 0, false, "Auto", 0, "Auto"},
      {"zero label ignored at minimum -1", -1, false, "Auto", 0, "0"},
      {"zero label only at 0", 0, false, "Auto", 2.5, "2.5"},
      {"whole number", 0, true, "", 7.6, "8"},
  };
  for (const auto& c : cases) {
    Form form;
    FormField number = row("n");
    number.minimum = c.minimum;
    number.maximum = 100;
    number.whole = c.whole;
    number.zero_label = c.zero_label;
    number.number = c.value;
    form.form->set_fields(std::vector{number});
    auto* n = form.field<NumberField>("n");
    ASSERT_NE(n, nullptr) << c.name;
    // Shown in the user's locale.
    EXPECT_EQ(n->text(), QString::fromUtf8(c.shown).replace(QLatin1Char('.'), n->locale().decimalPoint())) << c.name;
    // With tracking off, a spin box holds back its value signal while digits are typed, in line
    // with commits that wait for the finished value.
    EXPECT_FALSE(n->keyboardTracking()) << c.name;
    EXPECT_EQ(n->decimals(), c.whole ? 0 : 6) << c.name;
  }
}

TEST(ParamFormTest, AChosenFileIsReportedAsTextEvenOnAListRow) {
  // Makes the file dialog an ordinary Qt widget that activeModalWidget can find and the test can
  // drive. The attribute is application-wide and stays set after this test.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  const test_support::TempFolder folder;
  const std::string chosen = folder.file("logo.svg");
  ASSERT_TRUE(test_support::write_whole_file(chosen, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
  Form form;
  FormField list = with_kind(row("art"), field_kind::list);
  list.file = true;
  list.file_title = "Choose an SVG image";
  list.file_filter = "SVG images (*.svg);;All files (*.*)";
  form.form->set_fields(std::vector{list});
  form.show();
  QWidget* chooser = form.field<QWidget>("art");
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->toolTip(), "Help on art");

  QString title;
  // Queued before the click, because click() does not return until the modal dialog closes; the
  // lambda runs inside the dialog's own loop.
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(wait_until([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; }));
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    title = dialog->windowTitle();
    dialog->selectFile(QString::fromStdString(chosen));
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
  });
  chooser->findChild<QPushButton*>()->click();
  EXPECT_EQ(title, "Choose an SVG image");
  // The row is of kind list, 3, yet the commit says 2, the text kind: a chosen path goes out whole
  // and is not read as a list.
  EXPECT_EQ(form.commits, std::vector<std::string>{"art 2 " + chosen + " 0"});
  EXPECT_EQ(chooser->findChild<QLineEdit*>()->text().toStdString(), chosen);

  QTimer::singleShot(0, [] {
    ASSERT_TRUE(wait_until([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; }));
    QApplication::activeModalWidget()->close();
  });
  chooser->findChild<QPushButton*>()->click();
  EXPECT_EQ(form.commits.size(), 1u) << "a cancelled dialog changes nothing";
}

TEST(ParamFormTest, TheRowsAreFixedOnceBuilt) {
  Form form;
  FormField a = row("a");
  a.number = 1;
  FormField b = row("b");
  b.number = 2;
  form.form->set_fields(std::vector{a, b});
  a.number = 10;
  FormField extra = row("extra", "New group");
  // b is left out and extra is new. Rows are matched by key against the widgets already built, so
  // neither change adds or removes anything.
  form.form->set_fields(std::vector{a, extra});
  EXPECT_EQ(form.field<QWidget>("extra"), nullptr) << "a row first seen later is ignored";
  EXPECT_EQ(form.tab_groups(), std::vector<std::string>{"G"}) << "and makes no tab";
  EXPECT_EQ(form.field<NumberField>("a")->value(), 10);
  EXPECT_EQ(form.field<NumberField>("b")->value(), 2) << "a row missing later keeps its value";
}

TEST(ParamFormTest, TheRememberedGroupPicksTheTabOnceBuilt) {
  Form tabbed;
  // No tab exists yet; the name has to be kept until set_fields builds the tabs and can select the
  // matching one.
  tabbed.form->set_current_group("G2");
  tabbed.form->set_fields(std::vector{row("a", "G1"), row("b", "G2")});
  EXPECT_EQ(tabbed.tabs()->currentIndex(), 1);
  EXPECT_EQ(tabbed.form->current_group(), "G2");
  tabbed.tabs()->setCurrentIndex(0);
  EXPECT_EQ(tabbed.form->current_group(), "G1") << "afterwards the current tab answers";

  Form untabbed(false);
  untabbed.form->set_current_group("Kept");
  untabbed.form->set_fields(std::vector{row("a", "G1")});
  // Without tabs nothing can become current, so the remembered name comes back unchanged, even
  // though no row belongs to a group called "Kept".
  EXPECT_EQ(untabbed.form->current_group(), "Kept");
}

TEST(ParamFormTest, TintedIconsComeInFiveRatiosInTheGivenColour) {
  register_icons();
  const QColor colour(0x12, 0x80, 0xe0);
  const QIcon icon = tinted_icon("machining", colour);
  const QList<QSize> sizes = icon.availableSizes();
  // The widths are 18 times 1, 1.25, 1.5, 2 and 3; 18 x 1.25 = 22.5 is rounded up to 23.
  EXPECT_EQ(sizes, (QList<QSize>{{18, 18}, {23, 23}, {27, 27}, {36, 36}, {54, 54}}));
  // Asking for 18 x 18 at ratio 2 picks the 36-pixel picture. ARGB32 stores colours not multiplied
  // by alpha, so they can be compared directly.
  const QImage picture = icon.pixmap(QSize(18, 18), 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
  int painted = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor pixel = picture.pixelColor(x, y);
      // Skips the background and the soft edges of strokes, where low alpha makes the recovered
      // colour inexact.
      if (pixel.alpha() < 200) continue;
      ++painted;
      EXPECT_NEAR(pixel.red(), colour.red(), 2);
      EXPECT_NEAR(pixel.blue(), colour.blue(), 2);
    }
  }
  // Guards the loop above, which would pass without comparing anything if the picture were empty.
  EXPECT_GT(painted, 40) << "the icon's strokes are drawn";
  EXPECT_TRUE(tinted_icon("no_such_icon", colour).availableSizes().isEmpty());
}

}  // namespace param_form_test
}  // namespace kolvo::ui::widgets
