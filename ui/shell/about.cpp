// The About box and its notices window, built from plain records; their
// widgets carry kebab-case object names ("about-box", "about-line-KEY") so
// that tests and about_box_text find them.
#include "ui/shell/about.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QIcon>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTextDocument>
#include <algorithm>
#include <memory>

#include "base/log.h"
#include "ui/shell/text_qt.h"

namespace kolvo::ui::shell::about {
namespace {

// Guarded: null once their window is gone.
QPointer<QDialog>& open_box() {
  // Allocated once and never deleted, so no static destructor can take it away from a late caller.
  // Callers assign through the returned reference, and the pointer clears itself when its dialog
  // is destroyed.
  static QPointer<QDialog>* const box = new QPointer<QDialog>;
  return *box;
}
QPointer<QDialog>& open_notices() {
  static QPointer<QDialog>* const notices = new QPointer<QDialog>;
  return *notices;
}

// The first main window, else the active window. Neither the box being
// replaced nor the notices window may be a parent: the new window would be
// deleted with the old box, and closing the box would take the notices along.
QWidget* parent_window(const QWidget* closing) {
  // A main window wins whether or not it is active. The search goes on to the active window only
  // when there is none, and a null result makes the new dialog a top-level window without a
  // parent.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow*>(widget) != nullptr) return widget;
  }
  QWidget* active = QApplication::activeWindow();
  if (active == nullptr || active == closing || active == open_box() || active == open_notices()) return nullptr;
  return active;
}

// Reuses a visible notices window as it stands, so `notices` is then ignored. Visibility is tested
// as well as the pointer because a closed window stays in the pointer until its deferred deletion
// runs.
void show_notices(const QString& notices) {
  if (QDialog* open = open_notices(); open != nullptr && open->isVisible()) {
    open->raise();
    open->activateWindow();
    return;
  }
  auto* window = new QDialog(parent_window(nullptr));
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setObjectName(QStringLiteral("notices"));
  window->setWindowTitle(QStringLiteral("Third-Party Notices"));
  window->resize(760, 600);
  auto* layout = new QVBoxLayout(window);
  auto* text = new QPlainTextEdit(window);
  text->setObjectName(QStringLiteral("about-notices"));
  text->setAccessibleName(QStringLiteral("Third-Party Notices"));
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text->setPlainText(notices);
  layout->addWidget(text, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
  // Closing, not merely hiding, is what makes WA_DeleteOnClose destroy the window and so empty
  // `open_notices`.
  QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QWidget::close);
  layout->addWidget(buttons);
  open_notices() = window;
  window->show();
}

QLabel* heading_label(const QString& heading, QWidget* parent) {
  auto* label = new QLabel(heading, parent);
  label->setObjectName(QStringLiteral("about-heading"));
  QFont font = label->font();
  font.setWeight(QFont::Bold);
  // A font set in pixels reports a point size of -1, so it is scaled by its pixel size instead: 10
  // pt becomes 14 pt, 15 px becomes 21 px.
  if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * 1.4);
  } else {
    font.setPixelSize(qRound(font.pixelSize() * 1.4));
  }
  label->setFont(font);
  return label;
}

// The labels belong to `parent`, but the grid is returned without an owner and the caller must add
// it to a layout. Keys should differ between rows, since `about_box_text` finds each value by its
// key.
QGridLayout* rows_grid(const std::vector<AboutRow>& rows, QWidget* parent) {
  auto* grid = new QGridLayout;
  int i = 0;
  for (const AboutRow& row : rows) {
    const QString key = to_qstring(row.key);
    auto* label = new QLabel(to_qstring(row.label) + QStringLiteral(":"), parent);
    label->setObjectName(QStringLiteral("about-label-") + key);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    auto* line = new QLabel(to_qstring(row.text), parent);
    line->setObjectName(QStringLiteral("about-line-") + key);
    line->setWordWrap(true);
    // A wrapped label asks for little width, and the box would be laid out
    // narrow, the version and description in thin columns: a line takes
    // the width of its text up to about 56 characters, and wraps past that.
    const QFontMetrics metrics(line->font());
    // With an average character width of 7 px the cap is 392: a text 100 px wide asks for 102, one
    // 900 px wide asks for 392 and wraps.
    line->setMinimumWidth(std::min(metrics.horizontalAdvance(line->text()) + 2, metrics.averageCharWidth() * 56));
    line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    line->setAccessibleName(to_qstring(row.label));
    label->setBuddy(line);
    grid->addWidget(label, i, 0);
    grid->addWidget(line, i, 1);
    ++i;
  }
  grid->setColumnStretch(1, 1);
  return grid;
}

}  // namespace

void AboutEvents::pressed(std::string_view key) {
  // Calling an empty move_only_function is undefined, so a press without a handler ends here.
  if (!handler_) return;
  // `key` views a string held by the button's connection, so a handler that needs it later must
  // copy it.
  log::catch_logged("the About box's button handler", [&] { handler_(key); });
}

void show_about_box(AboutBox box, AboutEvents events) {
  if (QCoreApplication::instance() == nullptr) return;  // a widget now would abort the process
  QPoint place;
  QPointer<QDialog> replaced = open_box();
  if (replaced != nullptr) {
    place = replaced->pos();
    // Closing only schedules the deletion, so a button handler of the old box may open a new one
    // and still return into live objects. It also means `replaced` is still set below, where
    // `parent_window` must rule it out.
    replaced->close();
  }
  auto* dialog = new QDialog(parent_window(replaced));
  dialog->setObjectName(QStringLiteral("about-box"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(to_qstring(box.title));

  auto* outer = new QVBoxLayout(dialog);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(dialog);
  icon->setPixmap(QGuiApplication::windowIcon().pixmap(QSize(96, 96), QIcon::Normal, QIcon::Off));
  icon->setAlignment(Qt::AlignTop);
  top->addWidget(icon);
  auto* column = new QVBoxLayout;
  column->addWidget(heading_label(to_qstring(box.heading), dialog));
  column->addLayout(rows_grid(box.rows, dialog));
  // Takes up spare height, so the heading and rows stay together at the top when the box grows.
  column->addStretch(1);
  top->addLayout(column, 1);
  outer->addLayout(top, 1);

  auto* buttons = new QDialogButtonBox(dialog);
  // The handler is move-only and cannot be copied into several connections, so each button holds a
  // share. With no described buttons it is destroyed when this function returns.
  auto shared_events = std::make_shared<AboutEvents>(std::move(events));
  for (const AboutButton& described : box.buttons) {
    QPushButton* button = buttons->addButton(to_qstring(described.text), QDialogButtonBox::ActionRole);
    button->setObjectName(QStringLiteral("about-button-") + to_qstring(described.key));
    // The key is copied because `box` is gone by the time of a click. The action role leaves the
    // dialog open after the press.
    QObject::connect(button, &QPushButton::clicked, button,
                     [shared_events, key = described.key] { shared_events->pressed(key); });
  }
  QPushButton* notices = buttons->addButton(QStringLiteral("Third-Party Notices..."), QDialogButtonBox::ActionRole);
  notices->setObjectName(QStringLiteral("about-button-notices"));
  QObject::connect(notices, &QPushButton::clicked, notices,
                   [text = to_qstring(box.notices)] { show_notices(text); });
  QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
  close->setObjectName(QStringLiteral("about-button-close"));
  close->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QWidget::close);
  outer->addWidget(buttons);

  // Set only after `parent_window` has looked at the old value. The old box's later deletion does
  // not clear it, as it now tracks the new dialog.
  open_box() = dialog;
  // Moved before it is shown, so the box first appears where the old one stood. A null point means
  // there was no position to take over.
  if (!place.isNull()) dialog->move(place);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

// Reads the live widgets rather than the records they were built from, so it reports what is on
// screen, one item per line. A box closed but not yet deleted counts as not open.
std::string about_box_text() {
  QStringList lines;
  if (QDialog* box = open_box(); box != nullptr && box->isVisible()) {
    lines << QStringLiteral("about ") + box->windowTitle();
    if (auto* heading = box->findChild<QLabel*>(QStringLiteral("about-heading"))) {
      lines << QStringLiteral("heading ") + heading->text();
    }
    const QString label_prefix = QStringLiteral("about-label-");
    for (QLabel* label : box->findChildren<QLabel*>()) {
      // Skips the icon, the heading and the value labels, so each row is reported once, starting
      // from its caption.
      if (!label->objectName().startsWith(label_prefix)) continue;
      const QString key = label->objectName().mid(label_prefix.size());
      auto* line = box->findChild<QLabel*>(QStringLiteral("about-line-") + key);
      // A row with key "version", label "Version" and text "1.2" gives "line version Version:
      // 1.2", the colon coming from the caption. The three values go into one `arg` call, so a
      // "%1" inside a text is not taken for a placeholder.
      lines << QStringLiteral("line %1 %2 %3").arg(key, label->text(), line != nullptr ? line->text() : QString());
    }
    const QString button_prefix = QStringLiteral("about-button-");
    for (QPushButton* button : box->findChildren<QPushButton*>()) {
      if (!button->objectName().startsWith(button_prefix)) continue;
      lines << QStringLiteral("button %1 %2").arg(button->objectName().mid(button_prefix.size()), button->text());
    }
  }
  // Checked apart from the box, since the notices window is not its child and can stay open after
  // it.
  if (QDialog* notices = open_notices(); notices != nullptr && notices->isVisible()) {
    if (auto* text = notices->findChild<QPlainTextEdit*>(QStringLiteral("about-notices"))) {
      const QString all = text->document()->toPlainText();
      // Only the first line is quoted. Without a line break `indexOf` gives -1, and `left` then
      // returns the whole text.
      lines << QStringLiteral("notices ") + all.left(all.indexOf(QLatin1Char('\n')));
      // Counts UTF-16 units, not bytes: "A", a line break and "B" give 3.
      lines << QStringLiteral("notices-length %1").arg(all.size());
    }
  }
  return to_utf8(lines.join(QLatin1Char('\n')));
}

}  // namespace kolvo::ui::shell::about
