/*
 * Drives and reads Qt widgets through plain strings and numbers, so that its callers need no Qt
 * types. The modal helpers are set up before the dialog opens, because the code that opens it
 * blocks: a timer then runs the test's step inside the dialog's own event loop, where the
 * functions for the active modal can be used. The others look up a widget by window and child name
 * on each call and keep nothing between calls. A missing widget comes back as false, no value or
 * an empty list, which the test has to check.
 */
#include "tests/support/gui/dialog_probe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include "tests/support/gui/window_checks_qt.h"

namespace kolvo::gui_test {
namespace {

QString text_of(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The type is part of the search: a child with the right name but another class is not found. Of
// several windows with the same name, the first that holds such a child wins, so a window without
// it does not end the search. The window itself is not among its own children.
template <class Widget>
Widget* find_in(std::string_view name, std::string_view child) {
  const QString wanted = text_of(name);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() != wanted) continue;
    if (auto* found = window->findChild<Widget*>(text_of(child))) return found;
  }
  return nullptr;
}

// Parents come before their children, and collapsed rows are listed too. A row "b" under a top row
// "a" gives "0 a", then "1 b". Only the first column is read.
void add_rows(QTreeWidgetItem* item, int depth, std::vector<std::string>& rows) {
  rows.push_back(std::to_string(depth) + " " + item->text(0).toStdString());
  for (int i = 0; i < item->childCount(); ++i) add_rows(item->child(i), depth + 1, rows);
}

}  // namespace

void run_in_next_modal(std::function<void()> during, std::chrono::milliseconds limit) {
  // The zero timer fires only once an event loop turns, so this returns at once and must be called
  // before the code that opens the dialog.
  QTimer::singleShot(0, [during = std::move(during), limit] {
    // When the limit passes, `during` is not run and nothing is reported from here, so the test
    // must record for itself that its step ran.
    if (!wait_until([] { return QApplication::activeModalWidget() != nullptr; }, limit)) return;
    during();
    // Asked for again because `during` may have closed the dialog; whichever modal is active now
    // is the one rejected.
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
  });
}

std::optional<ModalFacts> active_modal() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr) return std::nullopt;
  ModalFacts facts{modal->metaObject()->className(), modal->objectName().toStdString(),
                   modal->windowTitle().toStdString(), {}};
  if (auto* box = qobject_cast<QMessageBox*>(modal)) facts.text = box->text().toStdString();
  return facts;
}

void run_in_modal_when(std::function<bool(const ModalFacts&)> match, std::function<void()> during,
                       std::chrono::milliseconds limit) {
  // A repeating timer fires in the innermost loop that turns, so it sees a
  // dialog however deep the loop that runs it.
  auto* poll = new QTimer(QCoreApplication::instance());
  // The limit is looked at only on a tick without a match, so a dialog that matches on the first
  // tick after it is still served.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  QObject::connect(poll, &QTimer::timeout, poll,
                   [poll, deadline, match = std::move(match), during = std::move(during)] {
                     const std::optional<ModalFacts> facts = active_modal();
                     if (!facts || !match(*facts)) {
                       if (std::chrono::steady_clock::now() >= deadline) poll->deleteLater();
                       return;
                     }
                     // Stopped before `during`, whose own event loops would otherwise deliver
                     // another tick and run the step twice. The deletion waits until control is
                     // back in the loop that delivered this tick, so the captured functions
                     // outlive the step.
                     poll->stop();
                     poll->deleteLater();
                     // Becomes null if `during` destroys the dialog.
                     QPointer<QWidget> modal = QApplication::activeModalWidget();
                     during();
                     // A dialog that `during` accepted is hidden by now; rejecting it as well
                     // would replace its result before its opener reads it.
                     if (auto* dialog = qobject_cast<QDialog*>(modal.data()); dialog && dialog->isVisible())
                       dialog->reject();
                   });
  poll->start(50);
}

bool save_modal_screenshot(std::string_view file) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr) return false;
  const QImage image = modal->grab().toImage();
  // The returned value speaks for the picture alone, not for whether the file was saved.
  save_screenshot(image, file);
  return not_blank(image);
}

bool click_modal_button(std::string_view label) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr) return false;
  const QString wanted = text_of(label);
  for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
    // "&Save" matches "Save"; the text is a copy, so the button keeps its mnemonic. A disabled
    // button is passed over, and a later enabled one with the same label can still be clicked.
    if (button->text().remove(QLatin1Char('&')) != wanted || !button->isEnabled()) continue;
    button->click();
    return true;
  }
  return false;
}

bool choose_in_file_dialog(const std::filesystem::path& path) {
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (dialog == nullptr) return false;
  const QString whole = QString::fromStdString(path.string());
  if (dialog->fileMode() == QFileDialog::Directory) {
    dialog->setDirectory(whole);
  } else {
    // For /tmp/a/b.png the dialog shows /tmp/a and its name field gets b.png.
    dialog->setDirectory(QString::fromStdString(path.parent_path().string()));
  }
  // The name field holds what is chosen: the file's name, or nothing for the
  // folder shown.
  if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    name->setText(dialog->fileMode() == QFileDialog::Directory ? QString()
                                                               : QString::fromStdString(path.filename().string()));
  // accept() is protected in QFileDialog but public in QDialog, so the call goes through the base
  // and still reaches the override. True means that the answer was given, not that the dialog took
  // it.
  static_cast<QDialog*>(dialog)->accept();
  return true;
}

bool set_line_text(std::string_view name, std::string_view child, std::string_view text) {
  auto* edit = find_in<QLineEdit>(name, child);
  if (edit == nullptr) return false;
  edit->setText(text_of(text));
  return true;
}

bool type_line_text(std::string_view name, std::string_view child, std::string_view text) {
  auto* edit = find_in<QLineEdit>(name, child);
  if (edit == nullptr) return false;
  edit->setFocus();
  // Keys go in at the cursor or over a selection, so text already in the field can stay, unlike
  // with set_line_text.
  QTest::keyClicks(edit, text_of(text));
  return true;
}

std::vector<std::string> tree_rows(std::string_view name, std::string_view child) {
  std::vector<std::string> rows;
  auto* tree = find_in<QTreeWidget>(name, child);
  // A missing tree and a tree without rows both give an empty list.
  if (tree == nullptr) return rows;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) add_rows(tree->topLevelItem(i), 0, rows);
  return rows;
}

bool make_tree_row_current(std::string_view name, std::string_view child, std::string_view label) {
  auto* tree = find_in<QTreeWidget>(name, child);
  if (tree == nullptr) return false;
  // Looks in the first column at every depth, so a nested row is found without opening its
  // parents.
  const QList<QTreeWidgetItem*> found = tree->findItems(text_of(label), Qt::MatchExactly | Qt::MatchRecursive);
  if (found.isEmpty()) return false;
  tree->setCurrentItem(found.first());
  return true;
}

std::optional<std::string> current_tree_row(std::string_view name, std::string_view child) {
  auto* tree = find_in<QTreeWidget>(name, child);
  if (tree == nullptr || tree->currentItem() == nullptr) return std::nullopt;
  return tree->currentItem()->text(0).toStdString();
}

bool press_key(std::string_view name, std::string_view child, std::string_view key) {
  auto* widget = find_in<QWidget>(name, child);
  const QKeySequence sequence = QKeySequence::fromString(text_of(key));
  if (widget == nullptr || sequence.isEmpty()) return false;
  widget->setFocus(Qt::OtherFocusReason);
  // Only the first chord is sent: of "Ctrl+K, Ctrl+C" the widget gets Ctrl+K.
  QTest::keyClick(widget, sequence[0].key(), sequence[0].keyboardModifiers());
  return true;
}

std::optional<std::string> focused_child(std::string_view name) {
  // The window's own focus child: under a display without a window manager
  // the window may never become active, so the application has none.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() != text_of(name)) continue;
    // A focused widget without an object name gives an empty string, not none.
    if (QWidget* focus = window->focusWidget()) return focus->objectName().toStdString();
  }
  return std::nullopt;
}

std::optional<int> widget_left(std::string_view name, std::string_view child) {
  auto* widget = find_in<QWidget>(name, child);
  if (widget == nullptr || !widget->isVisible()) return std::nullopt;
  // The widget's own corner carried up through its parents, so nesting does not matter.
  return widget->mapTo(widget->window(), QPoint(0, 0)).x();
}

std::optional<int> widget_top(std::string_view name, std::string_view child) {
  auto* widget = find_in<QWidget>(name, child);
  if (widget == nullptr || !widget->isVisible()) return std::nullopt;
  return widget->mapTo(widget->window(), QPoint(0, 0)).y();
}

bool click_button(std::string_view name, std::string_view child) {
  auto* button = find_in<QAbstractButton>(name, child);
  // click() does nothing on a disabled button, so without this test the caller would be told of a
  // click that had no effect.
  if (button == nullptr || !button->isEnabled()) return false;
  button->click();
  return true;
}

std::optional<bool> widget_enabled(std::string_view name, std::string_view child) {
  auto* widget = find_in<QWidget>(name, child);
  if (widget == nullptr) return std::nullopt;
  return widget->isEnabled();
}

std::optional<std::string> label_text(std::string_view name, std::string_view child) {
  auto* label = find_in<QLabel>(name, child);
  if (label == nullptr) return std::nullopt;
  return label->text().toStdString();
}

std::optional<double> pixel_share(std::string_view name, std::string_view child,
                                  const std::function<bool(int, int, int)>& accept) {
  auto* widget = find_in<QWidget>(name, child);
  if (widget == nullptr) return std::nullopt;
  const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // A widget without any area gives 0 rather than a division by zero; none is kept for a missing
  // widget.
  if (image.width() == 0 || image.height() == 0) return 0.0;
  std::size_t hits = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      hits += accept(qRed(pixel), qGreen(pixel), qBlue(pixel)) ? 1 : 0;
    }
  }
  // Divided by the grabbed image's size, not the widget's, so a scaled display does not change the
  // share: 30 hits in 20 x 10 pixels give 0.15.
  return static_cast<double>(hits) / (static_cast<double>(image.width()) * image.height());
}

bool save_widget_screenshot(std::string_view name, std::string_view child, std::string_view file) {
  auto* widget = find_in<QWidget>(name, child);
  if (widget == nullptr) return false;
  const QImage image = widget->grab().toImage();
  save_screenshot(image, file);
  return not_blank(image);
}

}  // namespace kolvo::gui_test
