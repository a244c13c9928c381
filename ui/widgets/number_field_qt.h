// The window's one decimal input: every length, depth, angle and parameter
// the user types goes through it. It shows numbers without trailing zeros or
// group separators, and commits only finished edits: with keyboard tracking
// off, `valueChanged` comes on Enter, on leaving the field or on a step, so a
// burst of keystrokes is one edit of the design, not one per digit.
#pragma once

#include <QDoubleSpinBox>
#include <QString>

namespace kolvo::ui::widgets {

class NumberField : public QDoubleSpinBox {
 public:
  // Six decimals (the precision limit of every field), keyboard tracking off.
  // The maker names it, sets its range, step and special text, and connects
  // `valueChanged`.
  explicit NumberField(QWidget* parent);

  // Whether the user has typed a text not yet committed (a refresh must not
  // replace it).
  bool has_uncommitted_text() const;

  QString textFromValue(double value) const override;
};

}  // namespace kolvo::ui::widgets
