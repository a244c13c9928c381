#include "ui/widgets/number_field_qt.h"

#include <QLineEdit>
#include <QLocale>

namespace kolvo::ui::widgets {

NumberField::NumberField(QWidget* parent) : QDoubleSpinBox(parent) {
  setDecimals(6);
  setKeyboardTracking(false);
}

bool NumberField::has_uncommitted_text() const {
  const bool special = !specialValueText().isEmpty() && value() == minimum();
  return lineEdit()->text() != (special ? specialValueText() : textFromValue(value()));
}

QString NumberField::textFromValue(double value) const {
  QLocale shown = locale();
  shown.setNumberOptions(shown.numberOptions() | QLocale::OmitGroupSeparator);
  QString text = shown.toString(value, 'f', decimals());
  const QString point = shown.decimalPoint();
  if (text.contains(point)) {
    const QString zero = shown.zeroDigit();
    while (text.endsWith(zero)) text.chop(zero.size());
    if (text.endsWith(point)) text.chop(point.size());
  }
  // A small negative value that rounds to zero shows as 0, never "-0".
  if (text == shown.negativeSign() + shown.zeroDigit()) text = shown.zeroDigit();
  return text;
}

}  // namespace kolvo::ui::widgets
