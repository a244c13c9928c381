#include "ui/widgets/edited_field_qt.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QValidator>

#include "ui/widgets/number_field_qt.h"

namespace kolvo::ui::widgets {

namespace {

// Every line break a pasted text may carry, CR LF first so that it is one.
const QRegularExpression& line_breaks() {
  static const QRegularExpression breaks(QStringLiteral("\r\n|[\r\n\v\f\u0085\u2028\u2029]"));
  return breaks;
}

// Runs on every change of the text, typed, pasted, dropped or set, before it
// is shown: a one-line field never holds a line break.
class OneLine final : public QValidator {
 public:
  explicit OneLine(QObject* parent) : QValidator(parent) {}
  State validate(QString& input, int&) const override {
    if (input.contains(line_breaks())) input.replace(line_breaks(), QStringLiteral(" "));
    return Acceptable;
  }
};

class WheelToFocusedField final : public QObject {
 public:
  explicit WheelToFocusedField(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("kolvo_wheel_to_focused_fields"));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool field = qobject_cast<QAbstractSpinBox*>(watched) != nullptr || qobject_cast<QComboBox*>(watched) != nullptr;
    if (!field) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Before the first show: the wheel no longer gives these the focus.
    if (event->type() == QEvent::Polish && widget->focusPolicy() == Qt::WheelFocus)
      widget->setFocusPolicy(Qt::StrongFocus);
    if (event->type() == QEvent::Wheel && !widget->hasFocus()) {
      // Left unaccepted, the wheel goes on to the widgets around the field,
      // up to the scroll area of its form.
      event->ignore();
      return true;
    }
    return false;
  }
};

}  // namespace

namespace {

// The field `focus` is, or is inside, in its window.
EditedField* field_at(QWidget* focus) {
  for (QWidget* widget = focus; widget != nullptr; widget = widget->parentWidget()) {
    if (auto* field = dynamic_cast<EditedField*>(widget)) return field;
    if (widget->isWindow()) break;
  }
  return nullptr;
}

}  // namespace

EditedField* focused_field() { return field_at(QApplication::focusWidget()); }

QString finish_focused_edit() {
  EditedField* field = focused_field();
  return field != nullptr ? field->finish_edit() : QString();
}

QString finish_edit_in(QWidget* window) {
  EditedField* field = window != nullptr ? field_at(window->focusWidget()) : nullptr;
  return field != nullptr ? field->finish_edit() : QString();
}

QString drop_focused_edit(const QWidget* within) {
  EditedField* field = focused_field();
  if (field == nullptr || within == nullptr) return QString();
  auto* widget = dynamic_cast<QWidget*>(field);
  if (widget != within && !within->isAncestorOf(widget)) return QString();
  const QString subject = field_subject(widget);
  const QString typed = field->drop_edit();
  if (typed.isEmpty()) return QString();
  return subject.isEmpty() ? typed : subject + QLatin1Char(' ') + typed;
}

QString field_subject(QWidget* field) {
  if (QString subject = caption_parts(field, QString()).first; !subject.isEmpty()) return subject;
  for (QLabel* label : field->window()->findChildren<QLabel*>())
    if (label->buddy() == field) return caption_parts(field, label->text().remove(QLatin1Char('&'))).first;
  return field->accessibleName();
}

void keep_wheel_to_focused_fields() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return;
  if (application->findChild<QObject*>(QStringLiteral("kolvo_wheel_to_focused_fields"), Qt::FindDirectChildrenOnly))
    return;
  application->installEventFilter(new WheelToFocusedField(application));
}

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
  setValidator(new OneLine(this));
  QObject::connect(this, &QLineEdit::textEdited, this, [this] { typed_ = true; });
  QObject::connect(this, &QLineEdit::editingFinished, this, [this] { end_edit(); });
}

void TextField::keep_line_breaks(bool keep) { setValidator(keep ? nullptr : new OneLine(this)); }

void TextField::show_design_text(const QString& text) {
  design_text_ = text;
  if (!typed_ && this->text() != text) setText(text);
}

void TextField::end_edit() {
  if (!typed_) return;
  typed_ = false;
  if (text() == design_text_) return;
  // The design's text until its answer says otherwise: a second finish of
  // the same text reports nothing.
  design_text_ = text();
  if (finished_) finished_(design_text_);
}

QString TextField::finish_edit() {
  end_edit();
  return QString();
}

QString TextField::drop_edit() {
  if (!typed_) return QString();
  const QString typed = text();
  typed_ = false;
  setText(design_text_);
  return typed;
}

void TextField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && typed_) {
    drop_edit();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace kolvo::ui::widgets
