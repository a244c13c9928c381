// The number fields of a real window under French, Japanese and Persian
// input: what a user of each types reads as the number it is (a Japanese
// input method's full-width "０．２", Persian digits "۷۵۰"), and a whole-number
// field refuses "1.000" under French as under German, saying both readings.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QInputMethodEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "tests/support/gui/window_checks_qt.h"
#include "ui/widgets/number_field_qt.h"

namespace kolvo::ui::widgets {
namespace number_scripts_window_test {

struct Typed {
  QLocale locale;
  const char* label;
  double minimum;
  double maximum;
  bool whole;
  const char* typed;
  double committed;     // 0: refused, the value it held stays
  const char* refusal;  // the sentence beside the field
};

TEST(NumberScriptsWindow, WhatEachInputTypesReadsAsTheNumberItIs) {
  const QLocale french(QLocale::French, QLocale::France);
  const QLocale japanese(QLocale::Japanese, QLocale::Japan);
  const QLocale persian(QLocale::Persian, QLocale::Iran);
  const std::vector<Typed> cases = {
      {french, "Power (%)", 0, 100, true, "1.000", 0, "Power: write 1 or 1000 (the point may mean either)"},
      {french, "Power (%)", 0, 100, true, "100", 100, ""},
      {japanese, "Kerf (mm)", 0, 1, false, "\uff10\uff0e\uff12", 0.2, ""},
      {japanese, "Kerf (mm)", 0, 1, false, "\uff10\uff0e\uff12\uff4d\uff4d", 0.2, ""},
      {japanese, "Count", 1, 9999, true, "\uff11\uff0e\uff10\uff10\uff10", 0, "Count: write 1 or 1000 (the point may mean either)"},
      {persian, "Board length (mm)", 10, 3000, false, "\u06f7\u06f5\u06f0", 750, ""},
      {persian, "Board length (mm)", 10, 3000, false, "\u06f2\u066b\u06f5", 0, "Board length: a number from \u06f1\u06f0 to \u06f3\u06f0\u06f0\u06f0 mm"},
      {persian, "Count", 1, 9999, true, "\u06f1\u06f2", 12, ""},
  };
  for (const Typed& k : cases) {
    const std::string where = std::string(k.typed) + " in " + k.locale.name().toStdString() + " " + k.label;
    QWidget window;
    auto* form = new QFormLayout(&window);
    auto* other = new QLineEdit(&window);
    QAbstractSpinBox* box = nullptr;
    std::vector<double> commits;
    if (k.whole) {
      auto* field = new WholeNumberField(&window);
      field->setLocale(k.locale);
      field->setRange(static_cast<int>(k.minimum), static_cast<int>(k.maximum));
      field->setKeyboardTracking(false);
      field->setValue(static_cast<int>(k.minimum) + 1);
      QObject::connect(field, &QSpinBox::valueChanged, &window, [&](int value) { commits.push_back(value); });
      form->addRow(QString::fromUtf8(k.label), field);
      box = field;
    } else {
      auto* field = new NumberField(&window);
      field->setLocale(k.locale);
      field->setRange(k.minimum, k.maximum);
      field->setValue(k.minimum + 0.5);
      QObject::connect(field, &QDoubleSpinBox::valueChanged, &window, [&](double value) { commits.push_back(value); });
      form->addRow(QString::fromUtf8(k.label), field);
      box = field;
    }
    form->addRow(QStringLiteral("Other"), other);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 10000));
    box->setFocus();
    ASSERT_TRUE(gui_test::wait_until([&] { return box->hasFocus(); }));
    box->selectAll();
    // An input method hands its text to the field's line as it commits it,
    // as a Japanese or Persian one does; plain ASCII is typed key by key.
    const QString typed = QString::fromUtf8(k.typed);
    if (std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.unicode() < 0x80; })) {
      QTest::keyClicks(box, typed);
    } else {
      auto* line = box->findChild<QLineEdit*>();
      ASSERT_NE(line, nullptr);
      QInputMethodEvent commit;
      commit.setCommitString(typed);
      QApplication::sendEvent(line, &commit);
    }
    QTest::keyClick(box, Qt::Key_Return);
    if (k.committed != 0) {
      EXPECT_EQ(commits, std::vector<double>{k.committed}) << where;
    } else {
      EXPECT_TRUE(commits.empty()) << where;
    }
    const QString refusal = k.whole ? static_cast<WholeNumberField*>(box)->shown_refusal()
                                    : static_cast<NumberField*>(box)->shown_refusal();
    EXPECT_EQ(refusal.toStdString(), k.refusal) << where;
  }
}

}  // namespace number_scripts_window_test
}  // namespace kolvo::ui::widgets
