#include "ui/widgets/number_field_qt.h"

#include <QBoxLayout>
#include <QFocusEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

namespace kolvo::ui::widgets {

namespace {

// Bounds at or beyond this are "no bound" to a reader (the forms' stand-in
// for an open end).
constexpr double kOpenBound = 1e9;

// The layout under `root` (itself included) that holds `item` directly.
QLayout* layout_holding(QLayout* root, const QLayoutItem* item) {
  if (root == nullptr) return nullptr;
  for (int i = 0; i < root->count(); ++i) {
    QLayoutItem* child = root->itemAt(i);
    if (child == nullptr) continue;
    if (child == item || (item->widget() != nullptr && child->widget() == item->widget())) return root;
    if (QLayout* inner = child->layout())
      if (QLayout* found = layout_holding(inner, item)) return found;
  }
  return nullptr;
}

// The item of `layout` that stands for `widget`.
QLayoutItem* item_of(QLayout* layout, QWidget* widget) {
  if (layout == nullptr) return nullptr;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* child = layout->itemAt(i);
    if (child == nullptr) continue;
    if (child->widget() == widget) return child;
    if (QLayoutItem* found = item_of(child->layout(), widget)) return found;
  }
  return nullptr;
}

// Puts `label` on the line under `widget`'s line: below its row in a form,
// after it in a column; a row of a line is left for the column or form that
// holds the row. False when nothing above the field lays lines out.
bool place_below(QWidget* widget, QLabel* label) {
  QWidget* holder = widget;
  for (int depth = 0; depth < 4 && holder != nullptr && holder->parentWidget() != nullptr; ++depth) {
    QLayout* root = holder->parentWidget()->layout();
    QLayoutItem* target = item_of(root, holder);
    QLayout* at = target != nullptr ? layout_holding(root, target) : nullptr;
    while (at != nullptr) {
      if (auto* form = qobject_cast<QFormLayout*>(at)) {
        int row = -1;
        QFormLayout::ItemRole role = QFormLayout::FieldRole;
        if (target->widget() != nullptr)
          form->getWidgetPosition(target->widget(), &row, &role);
        else
          form->getLayoutPosition(target->layout(), &row, &role);
        if (row < 0) return false;
        form->insertRow(row + 1, static_cast<QWidget*>(nullptr), label);
        return true;
      }
      auto* box = qobject_cast<QBoxLayout*>(at);
      if (box != nullptr && (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop)) {
        box->insertWidget(box->indexOf(target) + 1, label);
        return true;
      }
      target = at;
      at = layout_holding(root, at);
      if (at == target) break;
    }
    holder = holder->parentWidget();
  }
  return false;
}

// The caption a form layout shows beside `widget`, or empty.
QString form_caption(QWidget* widget) {
  QWidget* holder = widget;
  for (int depth = 0; depth < 4 && holder != nullptr && holder->parentWidget() != nullptr; ++depth) {
    QLayout* root = holder->parentWidget()->layout();
    QLayoutItem* target = item_of(root, holder);
    for (QLayout* at = target != nullptr ? layout_holding(root, target) : nullptr; at != nullptr;) {
      if (auto* form = qobject_cast<QFormLayout*>(at)) {
        QWidget* caption = target->widget() != nullptr ? form->labelForField(target->widget())
                                                       : form->labelForField(target->layout());
        if (auto* label = qobject_cast<QLabel*>(caption)) return label->text();
        return QString();
      }
      QLayout* outer = layout_holding(root, at);
      if (outer == at) break;
      target = at;
      at = outer;
    }
    holder = holder->parentWidget();
  }
  return QString();
}

}  // namespace

NumberField::NumberField(QWidget* parent) : QDoubleSpinBox(parent) {
  setDecimals(6);
  setKeyboardTracking(false);
}

NumberField::~NumberField() { delete refusal_.data(); }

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

ui::NumberSigns number_signs(const QLocale& locale) {
  ui::NumberSigns signs;
  signs.decimal = locale.decimalPoint().toStdU32String();
  signs.group = locale.groupSeparator().toStdU32String();
  signs.minus = locale.negativeSign().toStdU32String();
  if (const std::u32string zero = locale.zeroDigit().toStdU32String(); zero.size() == 1) signs.zero = zero.front();
  return signs;
}

Result<double, TypedNumberFault> NumberField::read_text(const QString& text) const {
  return ui::read_typed_number(text.toStdString(), number_signs(locale()), decimals());
}

QValidator::State NumberField::validate(QString& text, int&) const {
  if (!specialValueText().isEmpty() && text == specialValueText()) return QValidator::Acceptable;
  const Result<double, TypedNumberFault> typed = read_text(text);
  return typed && *typed >= minimum() && *typed <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

double NumberField::valueFromText(const QString& text) const {
  if (!specialValueText().isEmpty() && text == specialValueText()) return minimum();
  const Result<double, TypedNumberFault> typed = read_text(text);
  return typed ? *typed : value();
}

void NumberField::fixup(QString&) const {}

bool NumberField::takes_text() const {
  QString text = lineEdit()->displayText();
  int pos = lineEdit()->cursorPosition();
  return validate(text, pos) == QValidator::Acceptable;
}

QString NumberField::refusal_text() const {
  QString caption = caption_.isEmpty() ? form_caption(const_cast<NumberField*>(this)) : caption_;
  caption = caption.trimmed();
  if (caption.endsWith(QLatin1Char(':'))) caption.chop(1);
  QString unit;
  static const QRegularExpression with_unit(QStringLiteral("^(.*?)\\s*\\(([^()]+)\\)$"));
  if (const QRegularExpressionMatch match = with_unit.match(caption); match.hasMatch()) {
    caption = match.captured(1);
    unit = match.captured(2);
  }
  const auto amount = [&](double value) {
    if (unit.isEmpty()) return textFromValue(value);
    return textFromValue(value) + (unit == QStringLiteral("\u00B0") ? QString() : QStringLiteral(" ")) + unit;
  };
  if (const Result<double, TypedNumberFault> typed = read_text(lineEdit()->displayText());
      !typed && typed.error() == TypedNumberFault::group_separator) {
    const QString point = locale().decimalPoint();
    QString sentence = QStringLiteral("a number without thousands separators, its decimals after “.”");
    if (point != QStringLiteral(".")) sentence += QStringLiteral(" or “") + point + QStringLiteral("”");
    if (caption.isEmpty()) return sentence.left(1).toUpper() + sentence.mid(1);
    return caption + QStringLiteral(": ") + sentence;
  }
  const QString kind = decimals() == 0 ? QStringLiteral("a whole number") : QStringLiteral("a number");
  QString range;
  const bool low = minimum() > -kOpenBound;
  const bool high = maximum() < kOpenBound;
  if (low && high)
    range = kind + QStringLiteral(" from ") + textFromValue(minimum()) + QStringLiteral(" to ") + amount(maximum());
  else if (low)
    range = kind + QStringLiteral(" of at least ") + amount(minimum());
  else if (high)
    range = kind + QStringLiteral(" of at most ") + amount(maximum());
  else
    range = kind + (unit.isEmpty() ? QString() : QStringLiteral(" in ") + unit);
  if (caption.isEmpty()) return range.left(1).toUpper() + range.mid(1);
  return caption + QStringLiteral(": ") + range;
}

QString NumberField::shown_refusal() const {
  return refusal_ != nullptr && !refusal_->isHidden() ? refusal_->text() : QString();
}

void NumberField::show_refusal(const QString& sentence) {
  if (refusal_ == nullptr) {
    auto* label = new QLabel(parentWidget());
    label->setObjectName(objectName() + QStringLiteral("_refusal"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    if (!place_below(this, label)) {
      // Nowhere to put a line: the sentence stays on the field's tooltip.
      delete label;
      setToolTip(sentence);
      return;
    }
    refusal_ = label;
  }
  refusal_->setText(sentence);
  refusal_->show();
}

void NumberField::judge_finished_edit() {
  if (!has_uncommitted_text()) return;
  if (takes_text()) {
    if (refusal_ != nullptr) refusal_->hide();
    return;
  }
  show_refusal(refusal_text());
}

void NumberField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) judge_finished_edit();
  QDoubleSpinBox::keyPressEvent(event);
}

void NumberField::focusOutEvent(QFocusEvent* event) {
  judge_finished_edit();
  QDoubleSpinBox::focusOutEvent(event);
}

void NumberField::stepBy(int steps) {
  if (refusal_ != nullptr) refusal_->hide();
  QDoubleSpinBox::stepBy(steps);
}

void NumberField::hideEvent(QHideEvent* event) {
  // A row hidden by its form takes its sentence with it; a page turned away
  // does not.
  if (isHidden() && refusal_ != nullptr) refusal_->hide();
  QDoubleSpinBox::hideEvent(event);
}

WholeNumberField::WholeNumberField(QWidget* parent) : QSpinBox(parent) {}

Result<double, TypedNumberFault> WholeNumberField::read_text(const QString& text) const {
  QString bare = text;
  if (!prefix().isEmpty() && bare.startsWith(prefix())) bare.remove(0, prefix().size());
  if (!suffix().isEmpty() && bare.endsWith(suffix())) bare.chop(suffix().size());
  return ui::read_typed_number(bare.toStdString(), number_signs(locale()), 0);
}

QValidator::State WholeNumberField::validate(QString& text, int&) const {
  if (!specialValueText().isEmpty() && text == specialValueText()) return QValidator::Acceptable;
  const Result<double, TypedNumberFault> typed = read_text(text);
  return typed && *typed >= minimum() && *typed <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

int WholeNumberField::valueFromText(const QString& text) const {
  if (!specialValueText().isEmpty() && text == specialValueText()) return minimum();
  const Result<double, TypedNumberFault> typed = read_text(text);
  return typed && *typed >= minimum() && *typed <= maximum() ? static_cast<int>(*typed) : value();
}

void WholeNumberField::fixup(QString&) const {}

}  // namespace kolvo::ui::widgets
