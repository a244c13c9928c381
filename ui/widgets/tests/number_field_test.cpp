/*
 * Drives NumberField and WholeNumberField with simulated keys and checks what each finished edit
 * leaves behind: the values signalled, the text shown and the refusal sentence. Most tests take
 * one path: the field goes into a shown window, gets a range and a starting value, waits for
 * activation and focus, has its text replaced, and is finished by Return or by moving the focus.
 * The starting value also raises valueChanged, so it is either set before the signal is connected
 * or its entry is cleared from the collected commits. Tests about formatting or the sentence's
 * wording work on a field without a parent that is never shown.
 */
#include "ui/widgets/number_field_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <string>
#include <vector>

#include "tests/support/gui/window_checks_qt.h"

namespace kolvo::ui::widgets {
namespace number_field_test {

// A field in a shown, active window, its commits collected.
struct Shown {
  // Parent of both widgets below, which are deleted with it. The connected lambda keeps this, so a
  // Shown has to stay where it was built.
  QWidget window;
  NumberField* field = nullptr;
  QLineEdit* other = nullptr;  // somewhere for the focus to go
  std::vector<double> commits;

  // The default range is wide enough for what the tests type without naming one, so there a
  // missing commit cannot be blamed on the bounds.
  explicit Shown(double minimum = 0, double maximum = 100000) {
    auto* column = new QVBoxLayout(&window);
    field = new NumberField(&window);
    // Set before the signal is connected: a range that excludes the field's first value moves that
    // value, and the move would be counted as a commit.
    field->setRange(minimum, maximum);
    other = new QLineEdit(&window);
    column->addWidget(field);
    column->addWidget(other);
    QObject::connect(field, &QDoubleSpinBox::valueChanged, &window, [this](double value) { commits.push_back(value); });
    window.show();
    QApplication::setActiveWindow(&window);
    // Without an active window hasFocus() stays false and the wait below would time out. EXPECT is
    // used because ASSERT returns from its function, which a constructor does not allow.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    EXPECT_TRUE(gui_test::wait_until([this] { return field->hasFocus(); }));
  }
  // Replaces the whole text by typing over the selection and leaves the edit unfinished; the
  // caller ends it with Return, Escape or leave(). An empty text would press no key and so leave
  // the old one standing.
  void type(const char* text) {
    field->selectAll();
    QTest::keyClicks(field, QString::fromLatin1(text));
  }
  // Ends the edit by focus loss, the other way besides Return. The wait makes sure the focus has
  // really gone before the caller reads the commits.
  void leave() {
    other->setFocus();
    EXPECT_TRUE(gui_test::wait_until([this] { return !field->hasFocus(); }));
  }
};

TEST(NumberFieldTest, ShowsNumbersWithoutTrailingZerosOrGroupSeparatorsInTheFieldsLocale) {
  const QLocale c = QLocale::c();
  const QLocale german(QLocale::German, QLocale::Germany);
  const struct {
    QLocale locale;
    double value;
    const char* shown;
  } cases[] = {
      {c, 2.5, "2.5"},
      {c, 100, "100"},
      {c, 0, "0"},
      {c, 0.000001, "0.000001"},
      {c, 1234.5, "1234.5"},
      {c, 1234567.25, "1234567.25"},
      {c, -12.75, "-12.75"},
      {c, 1.23456789, "1.234568"},  // held and shown at six decimals
      {c, -0.0000001, "0"},         // rounds to zero: no "-0"
      {german, 2.5, "2,5"},
      {german, 100, "100"},
      {german, 1234.5, "1234,5"},
      {german, 1234567.25, "1234567,25"},  // German groups thousands with '.'
  };
  for (const auto& c_ : cases) {
    NumberField field(nullptr);
    field.setLocale(c_.locale);
    // The range goes before the value: a spin box clamps what setValue gets to the range it has at
    // that moment, so 1234567.25 or -12.75 could be changed before it is ever shown.
    field.setRange(-1e9, 1e9);
    field.setValue(c_.value);
    EXPECT_EQ(field.text().toStdString(), c_.shown) << c_.value << " in " << c_.locale.name().toStdString();
  }
  // 120 ends in a zero that is no decimal. Stripping zeros without looking for a decimal sign
  // would show 12.
  NumberField whole(nullptr);
  whole.setDecimals(0);
  whole.setRange(0, 1e6);
  whole.setValue(120);
  EXPECT_EQ(whole.text(), "120") << "without decimals nothing is stripped";
}

TEST(NumberFieldTest, TypingCommitsNothingUntilEnterThenTheValueOnce) {
  Shown shown;
  shown.type("123");
  EXPECT_TRUE(shown.commits.empty()) << "digits alone commit nothing";
  QTest::keyClick(shown.field, Qt::Key_Return);
  // A single entry shows that the steps on the way, 1 and 12, were not signalled either.
  EXPECT_EQ(shown.commits, std::vector<double>{123});
  EXPECT_EQ(shown.field->text(), "123") << "shown while it has the focus too";
  shown.leave();
  EXPECT_EQ(shown.commits, std::vector<double>{123}) << "leaving after Enter commits nothing again";
}

TEST(NumberFieldTest, LeavingCommitsAChangedValueAndNothingForAnUnchangedOne) {
  Shown shown;
  shown.field->setValue(7);
  // setValue(7) has itself raised valueChanged, so that entry is dropped and what follows counts
  // the user's edits alone.
  shown.commits.clear();
  shown.leave();
  EXPECT_TRUE(shown.commits.empty()) << "an unchanged field commits nothing";
  shown.field->setFocus();
  ASSERT_TRUE(gui_test::wait_until([&] { return shown.field->hasFocus(); }));
  // The second half needs the focus back first: keys typed into an unfocused field followed by
  // leave() would lose no focus and finish nothing.
  shown.type("2.5");
  shown.leave();
  EXPECT_EQ(shown.commits, std::vector<double>{2.5});
}

TEST(NumberFieldTest, AValueOutsideTheRangeIsNeverCommitted) {
  Shown shown(0, 10);
  shown.field->setValue(4);
  shown.commits.clear();
  shown.type("50");
  QTest::keyClick(shown.field, Qt::Key_Return);
  shown.leave();
  // These checks pass whether 50 is refused or clamped, since an empty list satisfies the loop.
  // They fix just the bound; the next test pins down that such a text is refused.
  for (const double value : shown.commits) EXPECT_LE(value, 10);
  EXPECT_LE(shown.field->value(), 10);
  EXPECT_GE(shown.field->value(), 0);
}

// A text is taken as a whole or refused: the spin box alone would drop the
// keystrokes it cannot take and commit the rest ("130" of "1e308").
TEST(NumberFieldTest, AJunkTextIsRefusedWithASentenceAndTheLastGoodValueStays) {
  QWidget window;
  auto* form = new QFormLayout(&window);
  auto* field = new NumberField(&window);
  // The label that shows the sentence is looked up further down by this name with "_refusal"
  // added.
  field->setObjectName(QStringLiteral("param_L"));
  field->setRange(1, 1307);
  field->setValue(160);
  form->addRow(QStringLiteral("Length (mm)"), field);
  auto* other = new QLineEdit(&window);
  form->addRow(QStringLiteral("Other"), other);
  std::vector<double> commits;
  QObject::connect(field, &QDoubleSpinBox::valueChanged, &window, [&](double value) { commits.push_back(value); });
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // No caption is set on this field, so name and unit have to come from its form row: "Length
  // (mm)" splits into "Length" in front and "mm" after the range.
  const QString sentence = QStringLiteral("Length: a number from 1 to 1307 mm");
  // refusal_text() gives the sentence before anything has been typed, whereas shown_refusal()
  // below is what the user sees after a refused edit and may say more.
  EXPECT_EQ(field->refusal_text().toStdString(), sentence.toStdString());

  // The texts fail in different ways: 1308 is one past the maximum, 0 and -1 lie under the minimum
  // of 1, others are no plain number, and the last is empty. The commits are not cleared between
  // rounds, so one wrong commit fails each round after it as well.
  for (const char* junk : {"1e308", "99999999", "1308", "abc", "NaN", "-1", "0", "12abc", "1.5.2", ""}) {
    field->setFocus();
    ASSERT_TRUE(gui_test::wait_until([&] { return field->hasFocus(); }));
    field->selectAll();
    // Typing over the selection would do for the other texts, but the empty one presses no key;
    // without Delete the field would still hold 160 and the round would test nothing.
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, QString::fromLatin1(junk));
    EXPECT_EQ(field->findChild<QLineEdit*>()->text(), QString::fromLatin1(junk)) << "kept as typed until finished: " << junk;
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(commits.empty()) << junk;
    EXPECT_EQ(field->value(), 160) << junk;
    EXPECT_EQ(field->text(), QStringLiteral("160")) << junk;
    // "12abc" says also what to leave out.
    EXPECT_TRUE(field->shown_refusal().startsWith(sentence)) << field->shown_refusal().toStdString();
  }
  auto* shown = window.findChild<QLabel*>(QStringLiteral("param_L_refusal"));
  ASSERT_NE(shown, nullptr);
  // getWidgetPosition gives -1 for a widget that the layout does not hold, which is the result
  // wanted here.
  int row = -1;
  QFormLayout::ItemRole role = QFormLayout::LabelRole;
  form->getWidgetPosition(shown, &row, &role);
  EXPECT_EQ(row, -1) << "the sentence is in no row: the rows below stay where they were";
  EXPECT_EQ(form->rowCount(), 2);
  // QRect::bottom() is the last pixel row inside the field, so adding 2 leaves one row blank. A
  // field with top 10 and height 24 has its bottom at 33, and the label starts at 35.
  EXPECT_EQ(shown->geometry().top(), field->geometry().bottom() + 2) << "just under the field";

  // Leaving the field with junk in it is refused the same way.
  field->selectAll();
  // The focus is still in the field from the last round, so this text is finished by the focus
  // leaving it and not by Return.
  QTest::keyClicks(field, QStringLiteral("x"));
  other->setFocus();
  ASSERT_TRUE(gui_test::wait_until([&] { return !field->hasFocus(); }));
  EXPECT_TRUE(commits.empty());
  EXPECT_EQ(field->value(), 160);

  // A good text is taken and the sentence goes.
  field->setFocus();
  ASSERT_TRUE(gui_test::wait_until([&] { return field->hasFocus(); }));
  field->selectAll();
  QTest::keyClicks(field, QStringLiteral("1307"));
  QTest::keyClick(field, Qt::Key_Return);
  // 1307 is the maximum itself, so this also shows that the upper bound belongs to the range. It
  // is the first entry in the list since the test began.
  EXPECT_EQ(commits, std::vector<double>{1307});
  EXPECT_TRUE(field->shown_refusal().isEmpty());
}

// A typed number is read the same under every locale: the point and the
// locale's decimal sign alike are the decimal sign, and a text a thousands
// separator may have made is refused, never read ten or a thousand times off
// ("0.2" under a decimal comma was once 2).
TEST(NumberFieldTest, ThePointIsADecimalSignInEveryLocaleAndAGroupSeparatorIsRefused) {
  const QLocale c = QLocale::c();
  const QLocale german(QLocale::German, QLocale::Germany);
  const struct {
    QLocale locale;
    const char* typed;
    // Zero can mark a refusal because the range used below starts at 0.1, so no accepted text can
    // commit it.
    double committed;   // 0: refused
    const char* shown;  // after the finished edit
    const char* refusal;
  } cases[] = {
      {german, "0.2", 0.2, "0,2", ""},
      {german, "0,2", 0.2, "0,2", ""},
      {german, "2.5", 2.5, "2,5", ""},
      {german, " 12,75 ", 12.75, "12,75", ""},
      {german, "2440", 2440, "2440", ""},
      {german, "2.440", 0, "160", "Length: write 2,44 or 2440 (the point may mean either)"},
      {german, "1.000,5", 0, "160", "Length: write 1000,5 without thousands separators"},
      {german, "3.175", 3.175, "3,175", ""},  // no length of 3175 mm: the point is the decimal sign
      {german, "12 mm", 12, "12", ""},
      {german, "12 cm", 0, "160", "Length: a number from 0,1 to 3000 mm, without \u201Ccm\u201D"},
      {german, "5.5.5", 0, "160", "Length: a number from 0,1 to 3000 mm"},
      {german, "1e3", 0, "160", "Length: a number from 0,1 to 3000 mm"},
      {german, "0,05", 0, "160", "Length: a number from 0,1 to 3000 mm"},
      {c, "0.2", 0.2, "0.2", ""},
      {c, "0.05", 0, "160", "Length: a number from 0.1 to 3000 mm"},
      {c, "2.5", 2.5, "2.5", ""},
      {c, "2,5", 0, "160", "Length: a number from 0.1 to 3000 mm, its decimals after \u201C.\u201D"},
      {c, "1,000", 0, "160", "Length: write 1000 without thousands separators"},
      {c, "1 000", 0, "160", "Length: write 1000 without the space"},
  };
  for (const auto& k : cases) {
    // Each case gets its own window and field, so no sentence, text or commit of one case can
    // reach the next.
    QWidget window;
    auto* form = new QFormLayout(&window);
    auto* field = new NumberField(&window);
    field->setObjectName(QStringLiteral("param_L"));
    field->setLocale(k.locale);
    // The range decides whether a point is ambiguous. "2.440" may be 2.44 or 2440, both inside 0.1
    // to 3000, so it is refused with both readings. "3.175" as 3175 would pass the maximum, which
    // leaves 3.175 alone. Changing these bounds changes which cases are refused.
    field->setRange(0.1, 3000);
    // A refused case shows "160" again. As the signal is connected after this call, the list of
    // commits starts out empty.
    field->setValue(160);
    form->addRow(QStringLiteral("Length (mm)"), field);
    std::vector<double> commits;
    QObject::connect(field, &QDoubleSpinBox::valueChanged, &window, [&](double value) { commits.push_back(value); });
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(gui_test::wait_until([&] { return field->hasFocus(); }));
    field->selectAll();
    QTest::keyClicks(field, QString::fromUtf8(k.typed));
    QTest::keyClick(field, Qt::Key_Return);
    const std::string where = std::string(k.typed) + " in " + k.locale.name().toStdString();
    if (k.committed != 0) {
      // Compared exactly: the field has to arrive at the same double as the literal, and has to
      // signal it once.
      EXPECT_EQ(commits, std::vector<double>{k.committed}) << where;
    } else {
      EXPECT_TRUE(commits.empty()) << where;
    }
    EXPECT_EQ(field->text().toStdString(), k.shown) << where;
    EXPECT_EQ(field->shown_refusal().toStdString(), k.refusal) << where;
  }
}

// A count reads by the same rule: the spin box alone drops group separators
// from a text in a range past 999, so "1,5" or "1.5" became 15.
TEST(NumberFieldTest, ACountIsNeverReadWithoutItsDecimalSign) {
  const QLocale c = QLocale::c();
  const QLocale german(QLocale::German, QLocale::Germany);
  const struct {
    QLocale locale;
    const char* typed;
    // Zero is free to mean refused, as the range below starts at 1.
    int committed;  // 0: refused, the last good value stays
  } cases[] = {
      {german, "12", 12}, {german, "1.5", 0}, {german, "1,5", 0}, {german, "1.000", 0}, {german, "10000", 0},
      {c, "12", 12},      {c, "1,5", 0},      {c, "1.5", 0},      {c, "1,000", 0},      {c, "2.0", 2},
  };
  for (const auto& k : cases) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new WholeNumberField(&window);
    field->setLocale(k.locale);
    // 1000 and 15 both fit in this range, so "1.000", "1,5" and the like are refused for how they
    // are written, not for their size; 10000 is the one text beyond the maximum.
    field->setRange(1, 9999);
    // A QSpinBox with tracking on signals after each key that leaves a valid number, so "12" would
    // commit 1 and then 12.
    field->setKeyboardTracking(false);
    // No accepted text reads as 3. That matters because valueChanged stays silent when the value
    // does not change, and a good edit would then look like a refused one.
    field->setValue(3);
    column->addWidget(field);
    std::vector<int> commits;
    QObject::connect(field, &QSpinBox::valueChanged, &window, [&](int value) { commits.push_back(value); });
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(gui_test::wait_until([&] { return field->hasFocus(); }));
    field->selectAll();
    QTest::keyClicks(field, QString::fromUtf8(k.typed));
    QTest::keyClick(field, Qt::Key_Return);
    const std::string where = std::string(k.typed) + " in " + k.locale.name().toStdString();
    // "2.0" under the C locale expects one commit of 2, since its decimals are zero; "1,5" expects
    // none, and the value stays at 3.
    EXPECT_EQ(commits, k.committed == 0 ? std::vector<int>{} : std::vector<int>{k.committed}) << where;
    EXPECT_EQ(field->value(), k.committed == 0 ? 3 : k.committed) << where;
  }
}

// A count beside a speed, as the laser's pass override is: its refusals say
// why, as the speed's do.
TEST(NumberFieldTest, ACountSaysWhyItRefusesATextAsTheNumberBesideItDoes) {
  const QLocale german(QLocale::German, QLocale::Germany);
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* row = new QWidget(&window);
  auto* line = new QHBoxLayout(row);
  auto* power = new WholeNumberField(row);
  power->setObjectName(QStringLiteral("cut_power"));
  // The field sits in a plain row widget and not in a form layout, so there is no row label to
  // take a name and unit from; the caption supplies both.
  power->set_caption(QStringLiteral("Power (%)"));
  power->setLocale(german);
  power->setRange(0, 100);
  power->setKeyboardTracking(false);
  power->setValue(40);
  line->addWidget(power);
  column->addWidget(row);
  auto* other = new QLineEdit(&window);
  column->addWidget(other);
  std::vector<int> commits;
  QObject::connect(power, &QSpinBox::valueChanged, &window, [&](int value) { commits.push_back(value); });
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // "60 %" has to come last: it moves the value off 40 and adds a commit, and the checks for the
  // refused texts expect neither.
  for (const char* typed : {"60,5", "150", "60 %"}) {
    power->setFocus();
    ASSERT_TRUE(gui_test::wait_until([&] { return power->hasFocus(); }));
    power->selectAll();
    QTest::keyClicks(power, QString::fromUtf8(typed));
    QTest::keyClick(power, Qt::Key_Return);
    if (std::string(typed) == "60 %") {
      EXPECT_EQ(commits, std::vector<int>{60}) << "the unit it shows is taken";
      EXPECT_TRUE(power->shown_refusal().isEmpty());
      continue;
    }
    EXPECT_TRUE(commits.empty()) << typed;
    EXPECT_EQ(power->value(), 40) << typed;
    EXPECT_EQ(power->shown_refusal().toStdString(), "Power: a whole number from 0 to 100%") << typed;
    EXPECT_NE(window.findChild<QLabel*>(QStringLiteral("cut_power_refusal")), nullptr);
  }
}

// Escape gives the edit up: the field shows the committed value again and
// the next Tab commits nothing (it once committed what Escape left).
TEST(NumberFieldTest, EscapePutsTheCommittedValueBack) {
  Shown shown;
  shown.field->setValue(300);
  shown.commits.clear();
  // Typed without Return, so 250 is pending when Escape arrives and 300 is still the value.
  shown.type("250");
  QTest::keyClick(shown.field, Qt::Key_Escape);
  EXPECT_EQ(shown.field->text(), QStringLiteral("300"));
  EXPECT_FALSE(shown.field->has_uncommitted_text());
  // Focus loss finishes the edit once more. It must find the restored 300 unchanged; a 250 left
  // behind would be committed here.
  shown.leave();
  EXPECT_TRUE(shown.commits.empty());
  EXPECT_EQ(shown.field->value(), 300);
}

// A sentence stands for the text the user last typed into its field: it goes
// when that field takes a value again, or when another field commits one.
TEST(NumberFieldTest, ARefusalGoesWhenAValueIsCommittedOrTheTextReadsAgain) {
  QWidget window;
  auto* form = new QFormLayout(&window);
  // Adds a named, captioned field under the German locale. The window owns it, so the returned
  // pointer is good for as long as the window is.
  const auto add = [&](const char* name, const char* caption, double maximum) {
    auto* field = new NumberField(&window);
    field->setObjectName(QString::fromLatin1(name));
    field->setLocale(QLocale(QLocale::German, QLocale::Germany));
    field->setRange(0, maximum);
    field->setValue(0.2);
    form->addRow(QString::fromUtf8(caption), field);
    return field;
  };
  NumberField* kerf = add("KERF", "Laser kerf (mm)", 1);
  NumberField* tool = add("TOOL", "Cutter diameter (mm)", 12.7);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const auto type = [](NumberField* field, const char* text) {
    field->setFocus();
    EXPECT_TRUE(gui_test::wait_until([&] { return field->hasFocus(); }));
    field->selectAll();
    QTest::keyClicks(field, QString::fromLatin1(text));
  };
  // Both readings of "2.440", 2.44 and 2440, lie above the kerf's maximum of 1, so the sentence
  // gives the range and does not ask which was meant.
  type(kerf, "2.440");
  QTest::keyClick(kerf, Qt::Key_Return);
  EXPECT_EQ(kerf->shown_refusal().toStdString(), "Laser kerf: a number from 0 to 1 mm");
  // 3.175 fits under 12.7 and 3175 does not, so the text is taken and becomes the commit that
  // clears the kerf's sentence.
  type(tool, "3.175");
  QTest::keyClick(tool, Qt::Key_Return);
  EXPECT_EQ(tool->value(), 3.175);
  EXPECT_TRUE(kerf->shown_refusal().isEmpty()) << "a value committed elsewhere takes it down";

  type(kerf, "5");
  QTest::keyClick(kerf, Qt::Key_Return);
  EXPECT_FALSE(kerf->shown_refusal().isEmpty());
  // No Return follows: the sentence has to go while the text is still being typed, as soon as it
  // reads as a number from 0 to 1.
  type(kerf, "0,3");
  EXPECT_TRUE(kerf->shown_refusal().isEmpty()) << "the text reads as a kerf again";
}

TEST(NumberFieldTest, TheRefusalNamesTheRangeTheUnitAndWholeNumbers) {
  // The cases vary how caption and range reach the sentence. A trailing colon is dropped, the
  // degree sign follows its number without a space, a maximum of 1e9 is left out ("at least 0.5
  // mm"), and with both ends that wide and no caption just "A number" remains.
  const struct {
    const char* caption;
    double minimum;
    double maximum;
    int decimals;
    const char* sentence;
  } cases[] = {
      {"Quantity", 1, 999, 0, "Quantity: a whole number from 1 to 999"},
      {"Angle (\u00B0)", 0, 90, 6, "Angle: a number from 0 to 90\u00B0"},
      {"Depth (mm):", 0.5, 1e9, 6, "Depth: a number of at least 0.5 mm"},
      {"", -1e9, 1e9, 6, "A number"},
  };
  for (const auto& c : cases) {
    NumberField field(nullptr);
    field.setLocale(QLocale::c());
    // The decimals go first because a QDoubleSpinBox rounds its bounds to the decimals it has when
    // the range is set; 0.5 would not survive at none.
    field.setDecimals(c.decimals);
    field.setRange(c.minimum, c.maximum);
    field.set_caption(QString::fromUtf8(c.caption));
    EXPECT_EQ(field.refusal_text().toStdString(), c.sentence);
  }
}

TEST(NumberFieldTest, ASteppedValueCommitsAtOnce) {
  Shown shown(0, 10);
  shown.field->setValue(4);
  shown.commits.clear();
  // One step up takes 4 to 5, well inside the range, and is signalled without Return. A step is a
  // finished choice, unlike a digit.
  QTest::keyClick(shown.field, Qt::Key_Up);
  EXPECT_EQ(shown.commits, std::vector<double>{5});
}

// A spin box shows its special text in place of the number whenever the value equals the minimum.
// With a minimum of 0, setting 0 reads "From the bit", and 0.5 has to go back to the plain number.
TEST(NumberFieldTest, TheSpecialTextStandsForTheMinimumOnly) {
  NumberField field(nullptr);
  field.setLocale(QLocale::c());
  field.setRange(0, 50);
  field.setSpecialValueText("From the bit");
  field.setValue(0);
  EXPECT_EQ(field.text(), "From the bit");
  field.setValue(0.5);
  EXPECT_EQ(field.text(), "0.5");
}

TEST(NumberFieldTest, KnowsWhenTheUserHasTypedAnUncommittedText) {
  Shown shown;
  shown.field->setValue(3);
  // setValue writes the text itself, so a text that changed without the user typing does not count
  // as uncommitted.
  EXPECT_FALSE(shown.field->has_uncommitted_text());
  shown.type("45");
  EXPECT_TRUE(shown.field->has_uncommitted_text());
  QTest::keyClick(shown.field, Qt::Key_Return);
  EXPECT_FALSE(shown.field->has_uncommitted_text());

  // "Auto" does not read as a number, so comparing the text with the value 0 by parsing it would
  // wrongly report a pending edit.
  NumberField special(nullptr);
  special.setRange(0, 5);
  special.setSpecialValueText("Auto");
  special.setValue(0);
  EXPECT_FALSE(special.has_uncommitted_text()) << "the special text is the committed value's text";
}

}  // namespace number_field_test
}  // namespace kolvo::ui::widgets
