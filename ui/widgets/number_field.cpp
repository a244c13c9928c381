#include "ui/widgets/number_field_qt.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace kolvo::ui::widgets {

namespace {

// The layout under `root` (itself included) holding `item` directly.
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

std::pair<QString, QString> caption_parts(QWidget* field, const QString& set) {
  QString caption = set.isEmpty() ? form_caption(field) : set;
  caption = caption.trimmed();
  if (caption.endsWith(QLatin1Char(':'))) caption.chop(1);
  static const QRegularExpression with_unit(QStringLiteral("^(.*?)\\s*\\(([^()]+)\\)$"));
  if (const QRegularExpressionMatch match = with_unit.match(caption); match.hasMatch())
    return {match.captured(1), match.captured(2)};
  return {caption, QString()};
}

namespace {

// A field's rule, its unit taken from its caption.
struct FieldRule {
  QString subject;
  NumberRule rule;
};

FieldRule field_rule(QAbstractSpinBox* field, const QString& caption, int decimals, double minimum, double maximum) {
  const auto [subject, unit] = caption_parts(field, caption);
  FieldRule made{subject, {}};
  made.rule.decimals = decimals;
  made.rule.minimum = minimum;
  made.rule.maximum = maximum;
  made.rule.unit = unit.toStdString();
  return made;
}

Result<double, TypedNumberRefusal> read_field_text(const FieldRule& field, const QLocale& locale, const QString& text) {
  return ui::read_typed_number(text.toStdString(), number_signs(locale), field.rule);
}

// The sentence for `text` under the field, values written as `shown` writes
// them; a text the field takes gets the range's sentence.
QString field_refusal(const FieldRule& field, const QLocale& locale, const QString& text,
                      const std::function<QString(double)>& shown) {
  const Result<double, TypedNumberRefusal> typed = read_field_text(field, locale, text);
  TypedNumberRefusal refusal;
  refusal.fault = TypedNumberFault::out_of_range;
  return QString::fromStdString(typed_number_sentence(typed ? refusal : typed.error(), field.rule,
                                                      number_signs(locale), field.subject.toStdString(),
                                                      [&](double value) { return shown(value).toStdString(); }));
}

// The label standing under the field that refused last.
QPointer<QLabel>& standing_refusal() {
  static QPointer<QLabel> standing;
  return standing;
}

// The widget a sentence floats in: the tab page holding its field (so it
// turns away with it), the page a scroll area scrolls (so it scrolls with
// it), else the window.
QWidget* sentence_host(QWidget* field) {
  QWidget* host = field;
  while (host->parentWidget() != nullptr && !host->isWindow()) {
    QWidget* parent = host->parentWidget();
    if (qobject_cast<QStackedWidget*>(parent) != nullptr) return host;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(parent->parentWidget()); area && area->viewport() == parent)
      return host;
    host = parent;
  }
  return host;
}

// A sentence over the form, in no layout: no row moves when it shows, so a
// click aimed at the next field still lands on it, and clicks go through
// it. It stands just under its field, or just over it where the focus has
// gone to the row below or the page ends.
class Sentence final : public QLabel {
 public:
  Sentence(QWidget* field, QWidget* host) : QLabel(host), field_(field) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral(
        "color: #d32f2f; background-color: palette(base); border: 1px solid #d32f2f; padding: 2px 4px;"));
    field->installEventFilter(this);
    QObject::connect(qApp, &QApplication::focusChanged, this, [this] {
      if (isVisible()) place();
    });
  }

  void place() {
    QWidget* host = parentWidget();
    if (field_ == nullptr || host == nullptr) return;
    // The style sheet's border and padding count in the height.
    ensurePolished();
    const int room = std::max(host->width(), 1);
    const int width = std::min(std::max(field_->width(), fontMetrics().averageCharWidth() * 28), room);
    const int height = heightForWidth(width);
    const QRect at(field_->mapTo(host, QPoint(0, 0)), field_->size());
    const int x = std::clamp(at.left(), 0, std::max(room - width, 0));
    const QRect below(x, at.bottom() + 2, width, height);
    const QRect above(x, at.top() - 2 - height, width, height);
    bool over = false;
    if (above.top() >= 0) {
      QWidget* focus = QApplication::focusWidget();
      const bool focus_below = focus != nullptr && focus != field_.data() && host->isAncestorOf(focus) &&
                               QRect(focus->mapTo(host, QPoint(0, 0)), focus->size()).intersects(below);
      over = focus_below || below.bottom() >= host->height();
    }
    setGeometry(over ? above : below);
    raise();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == field_ && isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
      place();
    return false;
  }

 private:
  QPointer<QWidget> field_;
};

}  // namespace

RefusalLine::~RefusalLine() { delete label_.data(); }

void RefusalLine::show(QWidget* field, const QString& sentence) {
  if (label_ == nullptr) {
    auto* label = new Sentence(field, sentence_host(field));
    label->setObjectName(field->objectName() + QStringLiteral("_refusal"));
    label_ = label;
  }
  if (QLabel* other = standing_refusal(); other != nullptr && other != label_) other->hide();
  standing_refusal() = label_;
  label_->setText(sentence);
  static_cast<Sentence*>(label_.data())->place();
  label_->show();
}

void RefusalLine::hide() {
  if (label_ != nullptr) label_->hide();
}

QString RefusalLine::shown() const { return label_ != nullptr && !label_->isHidden() ? label_->text() : QString(); }

void take_down_refusals() {
  if (QLabel* standing = standing_refusal(); standing != nullptr) standing->hide();
}

NumberField::NumberField(QWidget* parent) : QDoubleSpinBox(parent) {
  setDecimals(6);
  setKeyboardTracking(false);
  // A text that reads again as a value the field takes has no refusal left.
  QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
    if (takes_text()) refusal_.hide();
  });
  QObject::connect(this, &QDoubleSpinBox::valueChanged, this, [this] {
    // The user's value supersedes one the design gave while it was typed.
    design_value_.reset();
    take_down_refusals();
  });
}

NumberField::~NumberField() = default;

bool NumberField::has_uncommitted_text() const {
  const bool special = !specialValueText().isEmpty() && value() == minimum();
  return lineEdit()->text() != (special ? specialValueText() : textFromValue(value()));
}

void NumberField::show_design_value(double value) {
  if (hasFocus() && has_uncommitted_text()) {
    design_value_ = value;
    return;
  }
  design_value_.reset();
  if (this->value() == value) return;
  const QSignalBlocker quiet(this);
  setValue(value);
}

void NumberField::put_back_design_value() {
  const double shown = design_value_.value_or(value());
  design_value_.reset();
  refusal_.hide();
  // The design holds it already: nothing to commit. Also when it is the
  // value shown, the text shows it again.
  const QSignalBlocker quiet(this);
  setValue(shown);
}

QString NumberField::finish_edit() {
  if (!has_uncommitted_text()) return QString();
  if (takes_text()) {
    refusal_.hide();
    interpretText();
    return QString();
  }
  const QString sentence = refusal_text();
  refusal_.show(this, sentence);
  return sentence;
}

QString NumberField::drop_edit() {
  if (!has_uncommitted_text()) return QString();
  const QString typed = lineEdit()->text();
  put_back_design_value();
  return typed;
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

Result<double, TypedNumberRefusal> NumberField::read_text(const QString& text) const {
  return read_field_text(field_rule(const_cast<NumberField*>(this), caption_, decimals(), minimum(), maximum()),
                         locale(), text);
}

QValidator::State NumberField::validate(QString& text, int&) const {
  if (!specialValueText().isEmpty() && text == specialValueText()) return QValidator::Acceptable;
  return read_text(text) ? QValidator::Acceptable : QValidator::Intermediate;
}

double NumberField::valueFromText(const QString& text) const {
  if (!specialValueText().isEmpty() && text == specialValueText()) return minimum();
  const Result<double, TypedNumberRefusal> typed = read_text(text);
  return typed ? *typed : value();
}

void NumberField::fixup(QString&) const {}

bool NumberField::takes_text() const {
  QString text = lineEdit()->displayText();
  int pos = lineEdit()->cursorPosition();
  return validate(text, pos) == QValidator::Acceptable;
}

QString NumberField::refusal_text() const {
  return field_refusal(field_rule(const_cast<NumberField*>(this), caption_, decimals(), minimum(), maximum()),
                       locale(), lineEdit()->displayText(), [this](double value) { return textFromValue(value); });
}

QString NumberField::shown_refusal() const { return refusal_.shown(); }

void NumberField::judge_finished_edit() {
  if (!has_uncommitted_text()) return;
  if (takes_text()) {
    refusal_.hide();
    return;
  }
  refusal_.show(this, refusal_text());
}

void NumberField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && has_uncommitted_text()) {
    // The edit is given up: the field shows what the design holds now, and
    // the next Tab commits nothing.
    put_back_design_value();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) judge_finished_edit();
  QDoubleSpinBox::keyPressEvent(event);
}

void NumberField::focusOutEvent(QFocusEvent* event) {
  judge_finished_edit();
  QDoubleSpinBox::focusOutEvent(event);
}

void NumberField::stepBy(int steps) {
  refusal_.hide();
  QDoubleSpinBox::stepBy(steps);
}

void NumberField::hideEvent(QHideEvent* event) {
  // A row hidden by its form takes its sentence with it; a page turned away
  // does not.
  if (isHidden()) refusal_.hide();
  QDoubleSpinBox::hideEvent(event);
}

WholeNumberField::WholeNumberField(QWidget* parent) : QSpinBox(parent) {
  // The user's keystroke: the edit begins at the value before it. Qt reads
  // the keystroke's text after this and before the check below.
  QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
    if (!before_edit_) before_edit_ = value();
  });
  QObject::connect(lineEdit(), &QLineEdit::textChanged, this, [this] { judge_keystroke(); });
  QObject::connect(this, &QSpinBox::valueChanged, this, [this](int value) {
    // Raised, so the user's: the design holds it once its edit is answered.
    if (before_edit_) own_values_.push_back(value);
    design_value_ = value;
    take_down_refusals();
  });
}

namespace {

QString bare_text(const QSpinBox& box, const QString& text) {
  QString bare = text;
  if (!box.prefix().isEmpty() && bare.startsWith(box.prefix())) bare.remove(0, box.prefix().size());
  if (!box.suffix().isEmpty() && bare.endsWith(box.suffix())) bare.chop(box.suffix().size());
  return bare;
}

}  // namespace

Result<double, TypedNumberRefusal> WholeNumberField::read_text(const QString& text) const {
  return read_field_text(field_rule(const_cast<WholeNumberField*>(this), caption_, 0, minimum(), maximum()), locale(),
                         bare_text(*this, text));
}

QValidator::State WholeNumberField::validate(QString& text, int&) const {
  if (!specialValueText().isEmpty() && text == specialValueText()) return QValidator::Acceptable;
  return read_text(text) ? QValidator::Acceptable : QValidator::Intermediate;
}

int WholeNumberField::valueFromText(const QString& text) const {
  if (!specialValueText().isEmpty() && text == specialValueText()) return minimum();
  const Result<double, TypedNumberRefusal> typed = read_text(text);
  return typed ? static_cast<int>(*typed) : value();
}

void WholeNumberField::fixup(QString&) const {}

bool WholeNumberField::is_editing() const { return before_edit_.has_value(); }

void WholeNumberField::show_design_value(int value) {
  if (before_edit_) {
    // An answer to this edit's own keystrokes changes nothing; another
    // client's value is what giving the edit up goes back to.
    if (std::find(own_values_.begin(), own_values_.end(), value) == own_values_.end()) {
      before_edit_ = value;
      design_value_ = value;
    }
    return;
  }
  design_value_ = value;
  if (this->value() == value) return;
  const QSignalBlocker quiet(this);
  setValue(value);
}

bool WholeNumberField::edit_in_progress() const {
  if (!before_edit_) return false;
  QString text = lineEdit()->displayText();
  int pos = lineEdit()->cursorPosition();
  return validate(text, pos) != QValidator::Acceptable || valueFromText(text) != value();
}

void WholeNumberField::end_edit() {
  before_edit_.reset();
  own_values_.clear();
}

QString WholeNumberField::finish_edit() {
  if (edit_in_progress()) {
    QString text = lineEdit()->displayText();
    int pos = lineEdit()->cursorPosition();
    if (validate(text, pos) != QValidator::Acceptable) {
      const QString sentence = refusal_text();
      refusal_.show(this, sentence);
      return sentence;
    }
    interpretText();
  }
  end_edit();
  return QString();
}

QString WholeNumberField::drop_edit() {
  if (!before_edit_) return QString();
  const QString typed = edit_in_progress() ? lineEdit()->text() : QString();
  end_edit();
  refusal_.hide();
  const QSignalBlocker quiet(this);
  setValue(design_value_);
  return typed;
}

QString WholeNumberField::refusal_text() const {
  return field_refusal(field_rule(const_cast<WholeNumberField*>(this), caption_, 0, minimum(), maximum()), locale(),
                       bare_text(*this, lineEdit()->displayText()), [this](double value) {
                         return textFromValue(static_cast<int>(std::clamp(std::round(value), -2e9, 2e9)));
                       });
}

QString WholeNumberField::shown_refusal() const { return refusal_.shown(); }

void WholeNumberField::judge_keystroke() {
  if (!before_edit_ || !keyboardTracking()) return;
  QString text = lineEdit()->displayText();
  int pos = lineEdit()->cursorPosition();
  if (validate(text, pos) == QValidator::Acceptable) {
    // Qt has committed what the text means.
    refusal_.hide();
    return;
  }
  // A prefix of this text may have been committed on an earlier keystroke:
  // the design goes back to the value before the edit, the text stays.
  if (value() != *before_edit_) {
    const QString typed = lineEdit()->text();
    const int cursor = lineEdit()->cursorPosition();
    setValue(*before_edit_);
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(typed);
    lineEdit()->setCursorPosition(cursor);
  }
  // An empty text is one being typed over; anything else says why now.
  if (lineEdit()->text().trimmed().isEmpty())
    refusal_.hide();
  else
    refusal_.show(this, refusal_text());
}

void WholeNumberField::judge_finished_edit() {
  if (!before_edit_) return;
  QString text = lineEdit()->displayText();
  int pos = lineEdit()->cursorPosition();
  if (validate(text, pos) == QValidator::Acceptable)
    refusal_.hide();
  else
    refusal_.show(this, refusal_text());
}

QString WholeNumberField::finished_refusal() const {
  if (!before_edit_) return QString();
  QString text = lineEdit()->displayText();
  int pos = lineEdit()->cursorPosition();
  return validate(text, pos) == QValidator::Acceptable ? QString() : refusal_text();
}

void WholeNumberField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && before_edit_) {
    const int before = *before_edit_;
    end_edit();
    refusal_.hide();
    // Also when the value is the same: the text shows it again. A value the
    // design holds already is not sent again.
    if (before == design_value_) {
      const QSignalBlocker quiet(this);
      setValue(before);
    } else {
      setValue(before);
    }
    event->accept();
    return;
  }
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    QSpinBox::keyPressEvent(event);
    return;
  }
  // With tracking, Enter commits the value again, which would take down the
  // sentence of the text it refuses: the sentence goes up after it.
  const bool edited = before_edit_.has_value();
  const QString sentence = finished_refusal();
  QSpinBox::keyPressEvent(event);
  end_edit();
  if (!sentence.isEmpty())
    refusal_.show(this, sentence);
  else if (edited)
    refusal_.hide();
}

void WholeNumberField::focusOutEvent(QFocusEvent* event) {
  judge_finished_edit();
  QSpinBox::focusOutEvent(event);
  end_edit();
}

void WholeNumberField::stepBy(int steps) {
  refusal_.hide();
  end_edit();
  QSpinBox::stepBy(steps);
}

void WholeNumberField::hideEvent(QHideEvent* event) {
  if (isHidden()) refusal_.hide();
  QSpinBox::hideEvent(event);
}

}  // namespace kolvo::ui::widgets
