// The window's one decimal input: every length, depth, angle and parameter
// the user types goes through it. It shows numbers without trailing zeros or
// group separators, and commits only finished edits: with keyboard tracking
// off, `valueChanged` comes on Enter, on leaving the field or on a step, so a
// burst of keystrokes is one edit of the design, not one per digit.
//
// What the user types stays as typed until the edit is finished, and is then
// taken as a whole or not at all: a text that is not one number inside the
// range ("1e308", "99999999" above the maximum, letters, "NaN", "-1" below
// a minimum of 0) is refused with a sentence beside the field naming the
// range and the unit, or what is wrong with the text (a space, a unit the
// field does not show, a point that may group thousands); the field goes
// back to its last good value and commits nothing. The spin box's own
// validator would instead have dropped the keystrokes it could not take and
// committed what was left ("130" of "1e308"). The sentence goes when the
// field takes a value again or another field commits one; Escape puts the
// committed value back into the field.
//
// The number is shown in the user's locale and read by the window's one rule
// for typed numbers (read_typed_number): a point and the locale's decimal
// sign alike are the decimal sign, a group separator is refused, never
// dropped ("0.2" under a decimal comma was once 2), and a point where the
// locale groups with points is read as the field's range allows.
#pragma once

#include <QDoubleSpinBox>
#include <QLocale>
#include <QPointer>
#include <QSpinBox>
#include <QString>
#include <optional>

#include "base/result.h"
#include "ui/core/typed_number.h"

class QLabel;

namespace kolvo::ui::widgets {

// The line under a number field that says why its text was refused. One
// stands in the window at a time: a refusal elsewhere, or a value the user
// commits in any number field, takes the last one down.
class RefusalLine {
 public:
  RefusalLine() = default;
  RefusalLine(const RefusalLine&) = delete;
  RefusalLine& operator=(const RefusalLine&) = delete;
  ~RefusalLine();

  // Puts `sentence` under `field` (on its tooltip where nothing lays lines
  // out) and takes down any other field's.
  void show(QWidget* field, const QString& sentence);
  void hide();
  QString shown() const;

 private:
  QPointer<QLabel> label_;
};

// Takes down the sentence standing under whichever field refused last: a
// value committed anywhere makes it old news.
void take_down_refusals();

class NumberField : public QDoubleSpinBox {
 public:
  // Six decimals (the precision limit of every field), keyboard tracking off.
  // The maker names it, sets its range, step and special text, and connects
  // `valueChanged`.
  explicit NumberField(QWidget* parent);
  ~NumberField() override;

  // Whether the user has typed a text not yet committed (a refresh must not
  // replace it).
  bool has_uncommitted_text() const;

  QString textFromValue(double value) const override;
  // Any text may stand while it is typed; only a finished edit is judged:
  // Acceptable is a number the field takes.
  QValidator::State validate(QString& text, int& pos) const override;
  double valueFromText(const QString& text) const override;
  // Nothing: the spin box's own clean-up drops group separators and would
  // commit the rest.
  void fixup(QString& text) const override;

  // The sentence shown for the text in the field, or for any refused text
  // when it reads: "Length: a number from 1 to 1307 mm". The subject and the
  // unit come from the caption that a form layout shows for the field
  // ("Length (mm)"), else from `set_caption`; the unit may be typed after
  // the number.
  QString refusal_text() const;
  void set_caption(const QString& caption) { caption_ = caption; }
  // The sentence beside the field now, or empty.
  QString shown_refusal() const;
  // A step starts from the last good value and takes the sentence down.
  void stepBy(int steps) override;

 protected:
  // Enter and Return judge the edit; Escape puts the committed value back.
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Whether the text in the line edit is one number the field can take, or
  // the special text.
  bool takes_text() const;
  // The typed text read by the window's rule, in this field's locale.
  Result<double, TypedNumberRefusal> read_text(const QString& text) const;
  // Judges the finished edit: a refused text puts the sentence up, a taken
  // one takes it down.
  void judge_finished_edit();

  QString caption_;
  RefusalLine refusal_;
};

// A count (a quantity, a turn, a percentage) in a spin box of whole numbers,
// read by the same rule as NumberField: "1,5" or "1.5" is refused rather
// than taken as 15 by a spin box that drops group separators, with the same
// sentence under the field.
//
// With keyboard tracking on (the item's quantity), each keystroke commits
// what the text typed so far means as a count the field takes; a keystroke
// that makes a text the field refuses ("1.000" after "1") commits the value
// the field had before the edit began again and shows why, so a refused text
// never leaves a prefix of itself in the design. Escape puts that value back.
class WholeNumberField : public QSpinBox {
 public:
  explicit WholeNumberField(QWidget* parent = nullptr);

  QValidator::State validate(QString& text, int& pos) const override;
  int valueFromText(const QString& text) const override;
  void fixup(QString& text) const override;

  // Whether the user is typing into the field (from the first keystroke of
  // an edit to Enter, Escape, a step or the focus leaving): a refresh from an
  // answer to an earlier keystroke must not replace the keys typed since.
  bool is_editing() const;

  void set_caption(const QString& caption) { caption_ = caption; }
  QString refusal_text() const;
  QString shown_refusal() const;
  void stepBy(int steps) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  Result<double, TypedNumberRefusal> read_text(const QString& text) const;
  // After Qt has read a keystroke's text: with tracking, a refused text
  // takes the value back to where the edit began.
  void judge_keystroke();
  void judge_finished_edit();
  // The sentence for the text of an edit being finished, or empty when the
  // field takes it (or nothing was typed).
  QString finished_refusal() const;

  QString caption_;
  RefusalLine refusal_;
  std::optional<int> before_edit_;  // the value when the user's edit began
};

// The number signs of `locale` for the typed-number rule.
ui::NumberSigns number_signs(const QLocale& locale);

}  // namespace kolvo::ui::widgets
