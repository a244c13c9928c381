/*
 * Drives and reads the program's widgets by object name, so that a caller passes and gets back
 * plain strings, numbers and optionals instead of widgets. Lookups go through top_level and
 * child_of afresh on each call, with no pointer kept between calls; a name that finds nothing, or
 * a widget of the wrong kind, ends in false or nullopt. Input is made either as synthetic events
 * or by calling the widget's own setters, and the two differ in which handlers and signals run.
 * Steps queued with run_from_event_loop wait until a loop runs, which event_loop_quit_within
 * provides.
 */
#include "tests/support/gui/window_probe.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QSet>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QLabel>
#include <QLocale>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabWidget>
#include <QWheelEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QAbstractScrollArea>
#include <QClipboard>
#include <QScrollBar>
#include <QtTest/qtestspontaneevent.h>

#include "tests/support/gui/window_checks_qt.h"

namespace kolvo::gui_test {
namespace {

// Qt's list holds hidden windows too, so a match need not be on screen. Where two windows share a
// name, the first in Qt's order is taken. The pointer stays owned by Qt.
QWidget* top_level(std::string_view name) {
  const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == wanted) return widget;
  }
  return nullptr;
}

// The search goes through all levels below the window. Null comes back for a missing window as
// well as a missing child, and qobject_cast passes null on, so callers cast first and check once.
QWidget* child_of(std::string_view name, std::string_view child) {
  QWidget* window = top_level(name);
  if (window == nullptr) return nullptr;
  return window->findChild<QWidget*>(QString::fromUtf8(child.data(), static_cast<qsizetype>(child.size())));
}

// Delivered synchronously: the widget's handler has finished when this returns. `button` is the
// one that caused the event and `held` the state after it, so a press has the left button in both,
// a move only in `held`, a release only in `button`.
void send_mouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// Rows are counted depth first, children included even under a collapsed parent: an item with two
// children and then a second top-level item are rows 0, 1, 2 and 3.
QTreeWidgetItem* tree_row(QTreeWidget* tree, int row) {
  if (tree == nullptr || row < 0) return nullptr;
  int index = 0;
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it, ++index)
    if (index == row) return *it;
  return nullptr;
}

}  // namespace

bool click_tree_row(std::string_view name, std::string_view tree_name, int row) {
  auto* tree = qobject_cast<QTreeWidget*>(child_of(name, tree_name));
  QTreeWidgetItem* item = tree_row(tree, row);
  if (item == nullptr) return false;
  // Scrolled before the rectangle is asked for, since scrolling moves the row and the click needs
  // its final place.
  tree->scrollToItem(item);
  const QRect rect = tree->visualItemRect(item);
  // A hidden row has an empty rectangle, and so no point to click.
  if (rect.isEmpty()) return false;
  // The rectangle is in the viewport's coordinates, and the viewport, not the tree, receives the
  // mouse.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
  return true;
}

// Sets the state in column 0 directly, without a click. A row that is not user-checkable is
// refused, because setCheckState would otherwise give it a check box the user never had.
bool set_tree_row_checked(std::string_view name, std::string_view tree_name, int row, bool checked) {
  QTreeWidgetItem* item = tree_row(qobject_cast<QTreeWidget*>(child_of(name, tree_name)), row);
  if (item == nullptr || (item->flags() & Qt::ItemIsUserCheckable) == 0) return false;
  item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  return true;
}

namespace {

// Each character of `text` typed into `widget` as a key click; one that no
// key of an ASCII keyboard makes (an Arabic-Indic digit) as a key event
// carrying the character, as an input method sends it.
void type_characters(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80)
      QTest::keyClick(widget, static_cast<char>(c.unicode()));
    else
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

}  // namespace

// Replaces the number and commits it with Return. True means the keys were sent, not that the box
// took the value; number_value tells that.
bool type_number(std::string_view name, std::string_view field, std::string_view text) {
  auto* box = qobject_cast<QAbstractSpinBox*>(child_of(name, field));
  if (box == nullptr) return false;
  box->setFocus(Qt::OtherFocusReason);
  box->selectAll();
  type_characters(box, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  QTest::keyClick(box, Qt::Key_Return);
  return true;
}

// The field must itself be a line edit; type_over also reaches those inside combo and spin boxes.
// Return ends the edit, so handlers of a finished entry run.
bool type_line(std::string_view name, std::string_view field, std::string_view text) {
  auto* line = qobject_cast<QLineEdit*>(child_of(name, field));
  if (line == nullptr) return false;
  line->setFocus(Qt::OtherFocusReason);
  line->selectAll();
  QTest::keyClicks(line, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  QTest::keyClick(line, Qt::Key_Return);
  return true;
}

// The value the box holds, which can differ from the text while an entry is half typed. A null
// widget fails both casts and gives nullopt.
std::optional<double> number_value(std::string_view name, std::string_view field) {
  QWidget* widget = child_of(name, field);
  if (auto* box = qobject_cast<QDoubleSpinBox*>(widget)) return box->value();
  if (auto* box = qobject_cast<QSpinBox*>(widget)) return box->value();
  return std::nullopt;
}

// Neither selects the old text nor presses Return, so the characters go in at the cursor and the
// edit stays open for field_text to look at.
bool type_keys(std::string_view name, std::string_view field, std::string_view text) {
  auto* box = qobject_cast<QAbstractSpinBox*>(child_of(name, field));
  if (box == nullptr) return false;
  box->setFocus(Qt::OtherFocusReason);
  type_characters(box, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  return true;
}

// The text as displayed, any prefix and suffix included.
std::optional<std::string> field_text(std::string_view name, std::string_view field) {
  auto* box = qobject_cast<QAbstractSpinBox*>(child_of(name, field));
  if (box == nullptr) return std::nullopt;
  return box->text().toStdString();
}

namespace {

// The window made the active one, as clicking into it does: shortcuts and
// the application's focus follow the active window, which a display with no
// window manager never makes.
QWidget* activated(std::string_view name) {
  QWidget* window = top_level(name);
  if (window != nullptr && QApplication::activeWindow() != window) QApplication::setActiveWindow(window);
  return window;
}

// Every tab page holding the widget made the current one, outermost
// first, as a user's clicks on the tabs do: a field is typed in only shown.
void show_tabs_holding(QWidget* widget) {
  std::vector<std::pair<QTabWidget*, QWidget*>> pages;
  // QTabWidget keeps its pages in an inner stack, so a page's tab widget is its grandparent;
  // indexOf confirms it. The walk runs from the inside out, hence the reversed loop below.
  for (QWidget* at = widget; at != nullptr && !at->isWindow(); at = at->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(at->parentWidget() ? at->parentWidget()->parentWidget() : nullptr))
      if (tabs->indexOf(at) >= 0) pages.emplace_back(tabs, at);
  for (auto page = pages.rbegin(); page != pages.rend(); ++page) page->first->setCurrentWidget(page->second);
  // Lets the pending show and layout events through before the caller sets the focus.
  QApplication::processEvents();
}

// The line edit that holds a field's text.
QLineEdit* text_of_field(QWidget* field) {
  if (auto* line = qobject_cast<QLineEdit*>(field)) return line;
  if (auto* box = qobject_cast<QComboBox*>(field)) return box->lineEdit();
  // Reaches the line edit inside a spin box, whose own accessor is protected. A combo box that is
  // not editable has already returned null above.
  if (field != nullptr) return field->findChild<QLineEdit*>();
  return nullptr;
}

}  // namespace

// Like type_number but without Return: the new text is left uncommitted, as when a user stops
// typing.
bool type_over(std::string_view name, std::string_view field, std::string_view text) {
  if (activated(name) == nullptr) return false;
  QWidget* widget = child_of(name, field);
  QLineEdit* line = text_of_field(widget);
  if (line == nullptr) return false;
  show_tabs_holding(widget);
  widget->setFocus(Qt::OtherFocusReason);
  line->selectAll();
  // A spin box is the focus proxy of its line edit and handles keys first, so the keys go to the
  // box; in other fields the line edit gets them.
  QWidget* target = qobject_cast<QAbstractSpinBox*>(widget) != nullptr ? widget : static_cast<QWidget*>(line);
  // A key of its own, so that an empty `text` still clears the field.
  QTest::keyClick(target, Qt::Key_Delete);
  type_characters(target, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  return true;
}

// Only the first chord of a sequence is sent: "Ctrl+K, Ctrl+C" presses Ctrl+K. True does not say
// that anything reacted to it.
bool press_chord(std::string_view name, std::string_view chord) {
  QWidget* window = activated(name);
  const QKeySequence sequence = QKeySequence::fromString(QString::fromUtf8(chord.data(), static_cast<qsizetype>(chord.size())));
  if (window == nullptr || sequence.isEmpty()) return false;
  // Read after the activation above, since the focus follows the active window. With nothing
  // focused, the window itself gets the key.
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus != nullptr ? focus : window, sequence[0].key(), sequence[0].keyboardModifiers());
  return true;
}

// The text arrives as one insertion rather than key by key as in type_over. The clipboard's former
// content is replaced and not put back.
bool paste_text(std::string_view name, std::string_view field, std::string_view text) {
  if (activated(name) == nullptr) return false;
  QLineEdit* line = text_of_field(child_of(name, field));
  if (line == nullptr) return false;
  QApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  show_tabs_holding(line);
  line->setFocus(Qt::OtherFocusReason);
  line->selectAll();
  QTest::keySequence(line, QKeySequence::Paste);
  return true;
}

// `angle` is in eighths of a degree, so 120 is one notch of a common wheel, and a positive one
// turns away from the user.
bool wheel_as_user(std::string_view name, std::string_view child, int angle) {
  if (activated(name) == nullptr) return false;
  QWidget* widget = child_of(name, child);
  if (widget == nullptr) return false;
  show_tabs_holding(widget);
  // The widget under the pointer receives it, as from the window system.
  const QPoint middle = widget->rect().center();
  QWidget* under = widget->childAt(middle);
  QWidget* target = under != nullptr ? under : widget;
  // The event carries the receiver's coordinates: with the middle at (50, 20), a child placed at
  // (10, 5) gets (40, 15).
  const QPointF at = target->mapFrom(widget, middle);
  QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // Qt treats a wheel event from the window system differently, for instance in giving focus by
  // the wheel. sendEvent would clear this mark, so notify is called directly below.
  QSpontaneKeyEvent::setSpontaneous(&event);
  QApplication::instance()->notify(target, &event);
  return true;
}

// True means the window was found; its close event may still be refused and leave it open.
bool close_window(std::string_view name) {
  QWidget* window = top_level(name);
  if (window == nullptr) return false;
  window->close();
  return true;
}

std::optional<std::string> line_text(std::string_view name, std::string_view field) {
  QLineEdit* line = text_of_field(child_of(name, field));
  if (line == nullptr) return std::nullopt;
  return line->text().toStdString();
}

std::optional<int> scroll_value(std::string_view name, std::string_view area) {
  auto* scroll = qobject_cast<QAbstractScrollArea*>(child_of(name, area));
  if (scroll == nullptr) return std::nullopt;
  return scroll->verticalScrollBar()->value();
}

// The widget is rendered into an image, not captured from the screen, so windows lying over it do
// not count. Channels run from 0 to 255.
std::optional<double> colour_share(std::string_view name, std::string_view child, std::array<int, 3> rgb,
                                   int tolerance) {
  QWidget* widget = child_of(name, child);
  if (widget == nullptr) return std::nullopt;
  return fraction_near(widget->grab().toImage(), QColor(rgb[0], rgb[1], rgb[2]), tolerance);
}

// The label may be the tab's text or its tooltip, compared exactly, so a mnemonic's "&" counts.
// The first match wins.
bool show_tab(std::string_view name, std::string_view tabs, std::string_view label) {
  QWidget* widget = child_of(name, tabs);
  auto* tab_widget = qobject_cast<QTabWidget*>(widget);
  if (tab_widget == nullptr) return false;
  const QString wanted = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
  for (int i = 0; i < tab_widget->count(); ++i) {
    if (tab_widget->tabText(i) != wanted && tab_widget->tabToolTip(i) != wanted) continue;
    tab_widget->setCurrentIndex(i);
    return true;
  }
  return false;
}

// Goes by the text alone, unlike show_tab. False is a tab that exists but is hidden; nullopt means
// no such tab or tab widget.
std::optional<bool> tab_visible(std::string_view name, std::string_view tabs, std::string_view label) {
  auto* tab_widget = qobject_cast<QTabWidget*>(child_of(name, tabs));
  if (tab_widget == nullptr) return std::nullopt;
  const QString wanted = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
  for (int i = 0; i < tab_widget->count(); ++i)
    if (tab_widget->tabText(i) == wanted) return tab_widget->isTabVisible(i);
  return std::nullopt;
}

bool choose_combo_entry(std::string_view name, std::string_view child, int index) {
  auto* combo = qobject_cast<QComboBox*>(child_of(name, child));
  if (combo == nullptr || !combo->isEnabled() || index < 0 || index >= combo->count()) return false;
  combo->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, which a user's choice does even when the entry was
  // already current, so it is emitted by hand.
  emit combo->activated(index);
  return true;
}

// Row -1 is allowed and leaves no row current: a list of three takes -1 to 2.
bool set_list_row(std::string_view name, std::string_view child, int row) {
  auto* list = qobject_cast<QListWidget*>(child_of(name, child));
  if (list == nullptr || row < -1 || row >= list->count()) return false;
  list->setCurrentRow(row);
  return true;
}

// An empty vector is a combo box without entries; nullopt means no such combo box.
std::optional<std::vector<std::string>> combo_entries(std::string_view name, std::string_view child) {
  auto* combo = qobject_cast<QComboBox*>(child_of(name, child));
  if (combo == nullptr) return std::nullopt;
  std::vector<std::string> entries;
  for (int i = 0; i < combo->count(); ++i) entries.push_back(combo->itemText(i).toStdString());
  return entries;
}

// Goes to the named widget itself at (x, y) in its coordinates, with no activation, tab change or
// window-system mark as in wheel_as_user.
bool send_wheel(std::string_view name, std::string_view child, double x, double y, int angle) {
  QWidget* widget = child_of(name, child);
  if (widget == nullptr) return false;
  const QPointF at(x, y);
  QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
  return true;
}

// From (0, 0) to (100, 40) in 4 steps, the moves go to (25, 10), (50, 20), (75, 30) and (100, 40).
// With `steps` 0 the loop is skipped, division included, and the release follows the press.
bool send_drag(std::string_view name, std::string_view child, std::array<double, 2> from, std::array<double, 2> to,
               int steps) {
  QWidget* widget = child_of(name, child);
  if (widget == nullptr) return false;
  send_mouse(widget, QEvent::MouseButtonPress, QPointF(from[0], from[1]), Qt::LeftButton, Qt::LeftButton);
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    send_mouse(widget, QEvent::MouseMove, QPointF(from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t),
               Qt::NoButton, Qt::LeftButton);
  }
  send_mouse(widget, QEvent::MouseButtonRelease, QPointF(to[0], to[1]), Qt::LeftButton, Qt::NoButton);
  return true;
}

std::optional<WindowFacts> window_facts(std::string_view name) {
  QWidget* window = top_level(name);
  if (window == nullptr) return std::nullopt;
  WindowFacts facts;
  facts.visible = window->isVisible();
  facts.width = window->width();
  facts.height = window->height();
  facts.title = window->windowTitle().toStdString();
  // Labels at any depth count, hidden ones too.
  for (QLabel* label : window->findChildren<QLabel*>()) {
    facts.label_texts.push_back(label->text().toStdString());
    // Follows its label's text as an entry of its own, so there can be more entries than labels.
    if (!label->toolTip().isEmpty()) facts.label_texts.push_back(label->toolTip().toStdString());
  }
  return facts;
}

// Returns before `step` has run, so it can be called ahead of starting the loop. The step runs
// once.
void run_from_event_loop(std::function<void()> step) {
  // Events processed before the loop starts (a start-up that shows its
  // window) fire timers too: the step waits for a running loop.
  auto shared = std::make_shared<std::function<void()>>(std::move(step));
  // The function holds itself only weakly, as a strong reference would be a cycle that is never
  // freed. The pending timer's lambda owns it until the step has run.
  auto attempt = std::make_shared<std::function<void()>>();
  *attempt = [shared, weak = std::weak_ptr<std::function<void()>>(attempt)] {
    // Level 0 means that no exec() runs on this thread and the timer fired from processEvents; it
    // tries again in 10 ms.
    if (QThread::currentThread()->loopLevel() == 0) {
      if (const std::shared_ptr<std::function<void()>> again = weak.lock())
        QTimer::singleShot(10, [again] { (*again)(); });
      return;
    }
    (*shared)();
  };
  QTimer::singleShot(0, [attempt] { (*attempt)(); });
}

// The platform's own dialogs are not widgets, so the lookups here could not find them. Call it
// before a dialog is created.
void use_qt_dialogs() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true); }

// Connected slots run before this returns, so an action that opens a modal dialog with exec()
// blocks here until the dialog closes. Steps that answer it must be queued beforehand.
bool trigger_action(std::string_view name, std::string_view action) {
  QWidget* window = top_level(name);
  if (window == nullptr) return false;
  auto* found = window->findChild<QAction*>(QString::fromUtf8(action.data(), static_cast<qsizetype>(action.size())));
  if (found == nullptr || !found->isEnabled()) return false;
  found->trigger();
  return true;
}

// Nullopt tells a missing window or action from one that is merely disabled.
std::optional<bool> action_enabled(std::string_view name, std::string_view action) {
  QWidget* window = top_level(name);
  if (window == nullptr) return std::nullopt;
  auto* found = window->findChild<QAction*>(QString::fromUtf8(action.data(), static_cast<qsizetype>(action.size())));
  if (found == nullptr) return std::nullopt;
  return found->isEnabled();
}

// An empty `child` means the whole window. A result of 1 is a widget painted in a single colour.
std::optional<std::size_t> distinct_colours(std::string_view name, std::string_view child) {
  QWidget* widget = child.empty() ? top_level(name) : child_of(name, child);
  if (widget == nullptr) return std::nullopt;
  // Gives 32 bits a pixel with opaque alpha, which the cast to QRgb below relies on and which
  // keeps alpha from splitting one colour into several.
  const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QSet<QRgb> seen;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) seen.insert(line[x]);
  }
  return static_cast<std::size_t>(seen.size());
}

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) { return wait_until(done, limit); }

// Runs the application's loop until something quits it; false means that the guard had to.
bool event_loop_quit_within(std::chrono::milliseconds limit) {
  bool in_time = true;
  // Lives on the stack, so after an early quit it is gone and can neither end a later loop nor
  // touch `in_time`.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&in_time] {
    in_time = false;
    QCoreApplication::quit();
  });
  guard.start(static_cast<int>(limit.count()));
  QApplication::exec();
  return in_time;
}

// A missing window is recorded as a test failure here, besides the false returned.
bool save_window_screenshot(std::string_view name, std::string_view file) {
  QWidget* window = top_level(name);
  if (window == nullptr) {
    ADD_FAILURE() << "no window named " << name;
    return false;
  }
  const QImage image = window->grab().toImage();
  // Saved before the check, so that a blank picture is on disk to look at too.
  save_screenshot(image, file);
  return not_blank(image);
}

// Returns the previous name, so that passing it back in a second call restores it. It must be read
// before setDefault replaces it; QLocale objects that already exist are not changed.
std::string exchange_default_locale(std::string name) {
  std::string before = QLocale().name().toStdString();
  QLocale::setDefault(QLocale(QString::fromStdString(name)));
  return before;
}

}  // namespace kolvo::gui_test
