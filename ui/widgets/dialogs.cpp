// The logic's modal dialogs. Each is made anew, run and deleted. The dialogs
// made here are held through QPointer: the parent (the active window) may be
// deleted while the dialog runs its own event loop, and takes the dialog with
// it; the answer is then what a cancel gives.
#include "ui/widgets/dialogs.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

#include "ui/shell/text_qt.h"
#include "ui/widgets/frame_qt.h"
#include "ui/widgets/param_form_qt.h"

namespace kolvo::ui::widgets {

using shell::to_qstring;
using shell::to_utf8;

namespace {

// Message texts carry names from designs and error messages: shown as
// written, never read as markup. Qt gives the informative text a label of its
// own that keeps the automatic format, so that label is set too.
QMessageBox* plain_box(std::string_view title, std::string_view message, std::string_view detail) {
  // The box is a child of the active window, but closing it does not delete it. The caller must
  // hold it in a QPointer and delete it after `exec`.
  auto* box = new QMessageBox(dialog_parent());
  box->setTextFormat(Qt::PlainText);
  box->setWindowTitle(to_qstring(title));
  box->setText(to_qstring(message));
  box->setInformativeText(to_qstring(detail));
  // Qt makes this label only when the informative text is not empty, so the lookup has to follow
  // `setInformativeText`. With an empty `detail` it finds nothing and there is no format to set.
  if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    informative->setTextFormat(Qt::PlainText);
  }
  return box;
}

// Wires the buttons to the dialog's accept and reject, which is what ends `exec` in `run_accepted`
// and sets its result. The row is a child of the dialog and goes with it.
QDialogButtonBox* ok_cancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// Runs `dialog` modally: whether it was accepted (false when it went with its parent).
bool run_accepted(QPointer<QDialog>& dialog) {
  const int result = dialog->exec();
  // The pointer is tested after `exec`, since the dialog can vanish during the loop and the
  // QPointer then turns null.
  return dialog != nullptr && result == QDialog::Accepted;
}

}  // namespace

std::string ask_text(std::string_view title, std::string_view label) {
  bool ok = false;
  const QString text =
      QInputDialog::getText(dialog_parent(), to_qstring(title), to_qstring(label), QLineEdit::Normal, QString(), &ok);
  // An empty line confirmed with OK also gives "", so a caller can't tell it from a cancel.
  return ok ? to_utf8(text) : std::string();
}

std::string ask_choice(std::string_view title, std::string_view label, const std::vector<std::string>& items) {
  QStringList choices;
  choices.reserve(static_cast<qsizetype>(items.size()));
  for (const std::string& item : items) choices.push_back(to_qstring(item));
  bool ok = false;
  // The 0 makes the first entry current and the `false` keeps the list from being edited, so the
  // user can pick an entry but not type a new one.
  const QString chosen =
      QInputDialog::getItem(dialog_parent(), to_qstring(title), to_qstring(label), choices, 0, false, &ok);
  return ok ? to_utf8(chosen) : std::string();
}

std::vector<std::string> choose_packs(const std::vector<PackChoice>& packs, bool& accepted) {
  QPointer<QDialog> dialog = new QDialog(dialog_parent());
  dialog->setWindowTitle(QStringLiteral("Product packs"));
  auto* column = new QVBoxLayout(dialog);
  column->addWidget(new QLabel(QStringLiteral("Choose the packs whose products you want offered"), dialog));
  // Kept in step with `packs`: `boxes[i]` is the tick box of `packs[i]`, and the ids are read back
  // by that position.
  std::vector<QPointer<QCheckBox>> boxes;
  boxes.reserve(packs.size());
  for (const PackChoice& pack : packs) {
    // A title's '&' is shown as written, not taken as a shortcut mark.
    auto* box = new QCheckBox(literal_menu_text(to_qstring(pack.title)), dialog);
    box->setChecked(pack.ticked);
    column->addWidget(box);
    boxes.emplace_back(box);
  }
  column->addWidget(ok_cancel(dialog));

  accepted = run_accepted(dialog);
  std::vector<std::string> ticked;
  if (accepted) {
    for (std::size_t i = 0; i < packs.size(); ++i) {
      // The boxes are children of the dialog, so their ticks are read before it is deleted. With
      // three packs and the first and last ticked, the ids of `packs[0]` and `packs[2]` come back,
      // in that order.
      if (boxes[i] != nullptr && boxes[i]->isChecked()) ticked.push_back(packs[i].id);
    }
  }
  delete dialog;
  return ticked;
}

bool packs_needed(std::string_view detail) {
  QPointer<QMessageBox> box = plain_box("Product packs", "This design needs packs that aren't enabled", detail);
  box->setStandardButtons(QMessageBox::Ok);
  QPushButton* show = box->addButton(QStringLiteral("Show packs…"), QMessageBox::ActionRole);
  box->exec();
  if (box == nullptr) return false;
  // The box owns the button, so the two are compared before the box is deleted. OK or Escape
  // leaves another button as the clicked one and gives false.
  const bool wanted = box->clickedButton() == show;
  delete box;
  return wanted;
}

std::vector<FormEdit> edit_form(std::string_view title, std::string_view intro, const std::vector<FormField>& fields,
                                bool& accepted) {
  // The form's callback holds a reference to this vector, so it has to outlive the form. It is
  // filled while the dialog runs, one entry per reported edit.
  std::vector<FormEdit> edits;
  QPointer<QDialog> dialog = new QDialog(dialog_parent());
  dialog->setWindowTitle(to_qstring(title));
  dialog->setObjectName(QStringLiteral("settings_form"));
  auto* column = new QVBoxLayout(dialog);
  auto* intro_label = new QLabel(to_qstring(intro), dialog);
  intro_label->setWordWrap(true);
  column->addWidget(intro_label, 0);

  auto* form = new ParamForm(
      false,
      [&edits](std::string_view key, std::uint8_t kind, std::string_view text, double number) {
        edits.push_back(FormEdit{std::string(key), kind, std::string(text), number});
      },
      nullptr);
  form->set_fields(fields);
  QScrollArea* scroll = resizing_scroll(form, dialog);
  scroll->setMinimumWidth(460);
  // The stretch of 1 gives the scroll area all the spare height, while the intro and the buttons
  // keep their own.
  column->addWidget(scroll, 1);
  column->addWidget(ok_cancel(dialog), 0);

  accepted = run_accepted(dialog);
  delete dialog;  // the form goes with it: no edit arrives after this
  // Edits were gathered as they were made, before the user's answer was known, so a cancel has to
  // throw them away here.
  if (!accepted) edits.clear();
  return edits;
}

std::string open_file_dialog(std::string_view caption, std::string_view filter) {
  return to_utf8(QFileDialog::getOpenFileName(dialog_parent(), to_qstring(caption), QString(), to_qstring(filter)));
}

std::string choose_folder(std::string_view caption, std::string_view folder) {
  return to_utf8(QFileDialog::getExistingDirectory(dialog_parent(), to_qstring(caption), to_qstring(folder),
                                                   QFileDialog::ShowDirsOnly));
}

void show_message(std::uint8_t kind, std::string_view title, std::string_view message, std::string_view detail) {
  QPointer<QMessageBox> box = plain_box(title, message, detail);
  box->setIcon(kind == 0 ? QMessageBox::Information : kind == 1 ? QMessageBox::Warning : QMessageBox::Critical);
  box->exec();
  // The parent may have taken the box already. The QPointer is then null and the delete does
  // nothing.
  delete box;
}

std::int32_t ask_buttons(std::string_view title, std::string_view message, std::string_view detail,
                         const std::vector<std::string>& buttons) {
  QPointer<QMessageBox> box = plain_box(title, message, detail);
  box->setIcon(QMessageBox::Information);
  std::vector<QAbstractButton*> added;
  added.reserve(buttons.size());
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const bool first = i == 0;
    const bool last = i + 1 == buttons.size();
    // First is tested before last, so a lone button accepts although it is also the last. Three
    // buttons get accept, action and reject in turn.
    const QMessageBox::ButtonRole role = first                         ? QMessageBox::AcceptRole
                                         : last                        ? QMessageBox::RejectRole
                                                                       : QMessageBox::ActionRole;
    QPushButton* button = box->addButton(to_qstring(buttons[i]), role);
    if (first) box->setDefaultButton(button);
    added.push_back(button);
  }
  // Escape presses the reject button, or the only one.
  if (!added.empty()) box->setEscapeButton(added.back());
  box->exec();
  // Also −1 when the box went with its parent. `added` then holds dangling pointers, so nothing
  // below may run.
  if (box == nullptr) return -1;
  std::int32_t answer = -1;
  for (std::size_t i = 0; i < added.size(); ++i) {
    // Matched by pointer, because Qt may lay the buttons out in another order on screen. Pressing
    // the third one given answers 2, wherever it was shown.
    if (box->clickedButton() == added[i]) answer = static_cast<std::int32_t>(i);
  }
  delete box;
  return answer;
}

bool open_url(std::string_view url) {
  // True means the desktop took the request, not that the page loaded.
  return QDesktopServices::openUrl(QUrl(to_qstring(url), QUrl::TolerantMode));
}

}  // namespace kolvo::ui::widgets
