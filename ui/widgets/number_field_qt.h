// The window's one decimal input for every length, depth, angle and
// parameter. Shows numbers without trailing zeros or group separators and
// commits only finished edits (keyboard tracking off: `valueChanged` on
// Enter, focus out or a step), so a burst of keystrokes is one design edit.
//
// A finished text is taken whole or not at all: one not a number inside the
// range ("1e308", letters, "NaN", "-1" below a minimum of 0) is refused with
// a sentence beside the field naming the range and unit or what is wrong (a
// space, a unit not shown, a point that may group thousands), and the field
// returns to its last good value. The spin box's own validator would commit
// what was left ("130" of "1e308"). The sentence goes when a value is taken
// here or in another field; Escape puts the committed value back.
//
// Shown in the user's locale and read by `read_typed_number`: a point and
// the locale's decimal sign are both decimal signs, a group separator is
// refused, never dropped, and a point where the locale groups with points is
// read as the range allows.
#pragma once

#include <QDoubleSpinBox>
#include <QLocale>
#include <QPointer>
#include <QSpinBox>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "base/result.h"
#include "ui/core/typed_number.h"
#include "ui/widgets/edited_field_qt.h"

class QLabel;

namespace kolvo::ui::widgets {

// One stands in the window at a time: a refusal elsewhere, or a value
// committed in any number field, takes the last one down.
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

void take_down_refusals();

class NumberField : public QDoubleSpinBox, public EditedField {
 public:
  // Six decimals (every field's precision limit). The maker sets name,
  // range, step and special text, and connects `valueChanged`.
  explicit NumberField(QWidget* parent);
  ~NumberField() override;

  // A refresh must not replace uncommitted text.
  bool has_uncommitted_text() const;
  // The value the design holds: shown at once, or, while a text is typed,
  // when the edit is given up. Raises nothing.
  void show_design_value(double value);

  bool edit_in_progress() const override { return has_uncommitted_text(); }
  QString finish_edit() override;
  QString drop_edit() override;

  QString textFromValue(double value) const override;
  // Any text may stand while typed; only a finished edit is judged.
  QValidator::State validate(QString& text, int& pos) const override;
  double valueFromText(const QString& text) const override;
  // Does nothing: the spin box's clean-up drops group separators and would
  // commit the rest.
  void fixup(QString& text) const override;

  // E.g. "Length: a number from 1 to 1307 mm". Subject and unit come from
  // the form layout's caption ("Length (mm)"), else `set_caption`; the unit
  // may be typed after the number.
  QString refusal_text() const;
  void set_caption(const QString& caption) { caption_ = caption; }
  // Empty when none stands.
  QString shown_refusal() const;
  // A step starts from the last good value and takes the sentence down.
  void stepBy(int steps) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Or the special text.
  bool takes_text() const;
  Result<double, TypedNumberRefusal> read_text(const QString& text) const;
  void judge_finished_edit();
  void put_back_design_value();

  QString caption_;
  RefusalLine refusal_;
  std::optional<double> design_value_;  // given while a text was typed
};

// A count (quantity, turn, percentage) read by NumberField's rule: "1,5" or
// "1.5" is refused, not taken as 15.
//
// With keyboard tracking on (the item's quantity) each keystroke commits the
// count typed so far; a keystroke that makes a refused text ("1.000" after
// "1") commits the value from before the edit again and shows why, so a
// refused text never leaves a prefix of itself in the design. Escape puts
// that value back, or the value another client gave meanwhile.
class WholeNumberField : public QSpinBox, public EditedField {
 public:
  explicit WholeNumberField(QWidget* parent = nullptr);

  QValidator::State validate(QString& text, int& pos) const override;
  int valueFromText(const QString& text) const override;
  void fixup(QString& text) const override;

  // From an edit's first keystroke to Enter, Escape, a step or focus out: a
  // refresh answering an earlier keystroke must not replace keys typed since.
  bool is_editing() const;
  // The value the design holds, shown unless an edit is under way. During
  // one, a value this edit did not commit is another client's: Escape goes
  // back to it instead of the value the edit began at. Raises nothing.
  void show_design_value(int value);

  // A text the field has not taken (refused, or not read yet).
  bool edit_in_progress() const override;
  // Also ends an edit whose keystrokes were all taken.
  QString finish_edit() override;
  QString drop_edit() override;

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
  void judge_keystroke();
  void judge_finished_edit();
  // Empty when the field takes it (or nothing was typed).
  QString finished_refusal() const;

  void end_edit();

  QString caption_;
  RefusalLine refusal_;
  std::optional<int> before_edit_;  // the value when the user's edit began
  std::vector<int> own_values_;     // what this edit's keystrokes committed
  int design_value_ = 0;            // as the window last knew it
};

ui::NumberSigns number_signs(const QLocale& locale);

// "Length (mm)" is "Length" and "mm". The caption is `set` when given, else
// the one a form layout shows beside the field or a row holding it.
std::pair<QString, QString> caption_parts(QWidget* field, const QString& set);

}  // namespace kolvo::ui::widgets
