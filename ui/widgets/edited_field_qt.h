// What the window's fields do with a value still being typed when something
// other than leaving the field ends the edit. A command that reads, saves or
// ends the design (Save, Export, an open, Quit) finishes it first, as leaving
// the field would: taken, or refused with the field's sentence and kept. A
// design, item or stock replaced under it by anything else gives it up, so
// it never lands in what replaced it. Escape gives it up too and shows what
// the design holds now. NumberField, WholeNumberField and TextField keep
// this contract.
//
// Also the wheel's rule for every field of the application: a field turns
// its value by the wheel only while it has the focus; over any other the
// wheel scrolls the form. Qt thread only.
#pragma once

#include <QLineEdit>
#include <QString>
#include <functional>

class QKeyEvent;

namespace kolvo::ui::widgets {

class EditedField {
 public:
  virtual ~EditedField() = default;
  // Typed and neither taken nor given up yet.
  virtual bool edit_in_progress() const = 0;
  // Taken, its commit raised before this returns: empty. Refused: the text
  // stays, the field shows why, and that sentence comes back.
  virtual QString finish_edit() = 0;
  // Given up: the field shows what the design holds and raises nothing.
  // The text that was typed comes back (empty when none was).
  virtual QString drop_edit() = 0;
};

// The field holding the application's focus, or null.
EditedField* focused_field();
// The focused field's edit finished (see EditedField::finish_edit): empty
// when taken or when nothing was being typed, else the field's sentence.
QString finish_focused_edit();
// The same for the field that has, or last had, the focus in `window`,
// active or not (a window closing).
QString finish_edit_in(QWidget* window);
// The focused field's edit given up when the field is inside `within`:
// "{caption} {typed}" ("Board length 750"), or empty when nothing was.
QString drop_focused_edit(const QWidget* within);

// What a form calls the field: its caption in a form layout, else the text
// of a label naming it as buddy, without a trailing colon or "(unit)".
QString field_subject(QWidget* field);

// Installed once on the application, however often called: spin boxes and
// drop-downs no longer take the focus from the wheel, and the wheel over
// one without the focus goes to the form around it.
void keep_wheel_to_focused_fields();

// A one-line text field of a form. The design's text is shown whenever no
// edit is in progress; an edit ends by Enter, by leaving the field or by a
// command's finish, and is reported once, only when the text differs from
// the design's. Escape gives the edit up. A line break typed or pasted
// (LF, CR, CR LF, NEL, VT, FF, U+2028, U+2029) becomes one space, unless the
// field keeps line breaks (a text that is a block of lines).
class TextField : public QLineEdit, public EditedField {
 public:
  explicit TextField(QWidget* parent = nullptr);

  void keep_line_breaks(bool keep);
  void show_design_text(const QString& text);
  const QString& design_text() const { return design_text_; }
  // Called with the finished text.
  void on_finished(std::function<void(const QString&)> finished) { finished_ = std::move(finished); }

  bool edit_in_progress() const override { return typed_; }
  QString finish_edit() override;
  QString drop_edit() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void end_edit();

  QString design_text_;
  bool typed_ = false;
  std::function<void(const QString&)> finished_;
};

}  // namespace kolvo::ui::widgets
