// The main window's Qt pieces other widgets reuse.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QString>

#include "ui/widgets/events.h"

class QCloseEvent;
class QScrollArea;
class QResizeEvent;

namespace kolvo::ui::widgets {

// The close button, system menu and platform shortcut never close it: the
// close is ignored and the logic is told.
class Frame : public QMainWindow {
 public:
  explicit Frame(ShellEvents& events);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  ShellEvents& events_;
};

// One line, elided as needed; the full text as tooltip only when shortened.
class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(QWidget* parent);
  void set_full_text(const QString& text);
  const QString& full_text() const { return full_text_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();
  QString full_text_;
};

// The active window; else the first top-level main window; else none.
QWidget* dialog_parent();

// Sizes `content` (may be null, set later) to its width, never scrolls
// sideways: how every page and form of the window scrolls.
QScrollArea* resizing_scroll(QWidget* content, QWidget* parent);

// As written: a lone '&' would otherwise mark a shortcut letter and vanish.
QString literal_menu_text(const QString& text);

}  // namespace kolvo::ui::widgets
