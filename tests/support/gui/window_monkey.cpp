/*
 * Sends random input from a seeded generator to the windows of the running Qt application and
 * records the faults it meets. Each step runs from a single-shot timer: tick() turns to the open
 * popup, the modal dialog or a plain window, lists what can be used there, picks one target and
 * acts on it. The next timer is set before the step acts, so steps go on inside the loop of a
 * dialog that a step opened. After the last step, wind_down() closes what is still open. A second
 * thread watches a heartbeat and aborts the process when the event loop stands still.
 */
#include "tests/support/gui/window_monkey.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWheelEvent>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "tests/support/gui/dialog_probe.h"
#include "tests/support/gui/window_checks_qt.h"

namespace kolvo::gui_test {
namespace {

using Clock = std::chrono::steady_clock;

// Button to Canvas get input fit for that sort of widget; Action is a menu entry triggered
// directly; WindowKey and CloseWindow go to the window itself.
enum class Kind { Button, Line, Spin, Combo, View, Tabs, Text, Slider, Canvas, Action, WindowKey, CloseWindow };

// An Action target has no widget and the other kinds have no action. The QPointers turn null if
// the object is deleted between the listing and the use.
struct Target {
  Kind kind;
  QPointer<QWidget> widget;
  QPointer<QAction> action;
};

// Keys a user presses anywhere; never the quit shortcut.
struct Press {
  Qt::Key key;
  Qt::KeyboardModifiers mods;
  const char* name;
};
// Each entry is equally likely to be drawn, and its name is what the log prints for it.
constexpr std::array<Press, 20> kKeys{{
    {Qt::Key_Escape, Qt::NoModifier, "Escape"},       {Qt::Key_Return, Qt::NoModifier, "Enter"},
    {Qt::Key_Delete, Qt::NoModifier, "Delete"},       {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
    {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},       {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Z"},
    {Qt::Key_Y, Qt::ControlModifier, "Ctrl+Y"},       {Qt::Key_Tab, Qt::NoModifier, "Tab"},
    {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"}, {Qt::Key_S, Qt::ControlModifier, "Ctrl+S"},
    {Qt::Key_N, Qt::ControlModifier, "Ctrl+N"},       {Qt::Key_O, Qt::ControlModifier, "Ctrl+O"},
    {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},       {Qt::Key_Space, Qt::NoModifier, "Space"},
    {Qt::Key_Up, Qt::NoModifier, "Up"},               {Qt::Key_Down, Qt::NoModifier, "Down"},
    {Qt::Key_Left, Qt::NoModifier, "Left"},           {Qt::Key_Right, Qt::NoModifier, "Right"},
    {Qt::Key_Home, Qt::NoModifier, "Home"},           {Qt::Key_PageDown, Qt::NoModifier, "PageDown"},
}};

std::string short_text(const QString& text) {
  QString flat = text;
  flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
  // At most 40 UTF-16 units are kept, so a long text or a run of 300 typed nines stays one short
  // log line.
  if (flat.size() > 40) flat = flat.left(40) + QStringLiteral("…");
  return flat.toStdString();
}

// Names a widget for the log by class, object name, nearest named ancestor and button text, such
// as: QPushButton 'apply' in 'side_panel' "Apply".
std::string describe(const QWidget* widget) {
  std::string line = widget->metaObject()->className();
  line += " '" + widget->objectName().toStdString() + "'";
  for (const QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
    // Unnamed parents, often plain layout containers, are passed over until one has a name.
    if (up->objectName().isEmpty()) continue;
    line += " in '" + up->objectName().toStdString() + "'";
    break;
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
    line += " \"" + short_text(button->text()) + "\"";
  return line;
}

std::string quoted(const QString& text) { return "\"" + short_text(text) + "\""; }

// A modal dialog, the main window or another shown window.
bool is_plain_window(const QWidget* widget) {
  if (!widget->isWindow() || !widget->isVisible()) return false;
  const Qt::WindowType type = widget->windowType();
  return (type == Qt::Window || type == Qt::Dialog) && qobject_cast<const QMenu*>(widget) == nullptr;
}

// Looked up afresh at each call rather than kept, so a main window that has been destroyed comes
// back as null, which check() turns into a fault.
QWidget* main_window() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QStringLiteral("main_window")) return widget;
  return nullptr;
}

// `button` is the one that changed and `held` those down after the event: a press has the button
// in both, a release only in `button`, a move only in `held`. Delivery is immediate, so the widget
// has handled the event on return.
void send_mouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
                Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, mods);
  QApplication::sendEvent(widget, &event);
}

// `angle` is in eighths of a degree, as Qt counts it: 120 is one notch of a common wheel, and a
// negative value turns it towards the user.
void send_wheel(QWidget* widget, QPointF at, int angle) {
  QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

// The state of one run, shared by all its steps, nested ones included. The steps run on the event
// loop's thread; the watchdog thread reads only `heartbeat`, which is atomic, and `last_line`,
// which last_lock guards.
struct Monkey {
  explicit Monkey(const MonkeyOptions& given) : options(given), rng(given.seed) {}

  // A copy, so a timer still pending when the run has returned does not reach into the caller's
  // object.
  MonkeyOptions options;
  // The one source of chance for the run: an added or removed draw shifts every choice after it
  // for the same seed.
  std::mt19937_64 rng;
  MonkeyRun run;
  std::size_t step = 0;
  // Steps started and not yet returned: the modal loops they opened.
  int depth = 0;
  // Set by a fault, by wind_down() or by the caller at the end; a tick that finds it set returns
  // without acting or setting another timer.
  bool done = false;
  bool winding_down = false;
  std::size_t wind_steps = 0;
  // Turns in a row, while winding down, with neither a popup nor a modal dialog open.
  std::size_t quiet = 0;
  // Turns null when the dialog is deleted, so a new dialog at the same address is not taken for
  // the old one.
  QPointer<QWidget> modal_seen;
  std::size_t modal_steps = 0;
  // When the present modal dialog was first seen. Rejecting the dialog does not restart this
  // clock.
  Clock::time_point modal_since = Clock::now();
  bool modal_rejected = false;
  std::size_t files = 0;
  // The clock's raw tick count, since a plain number can be atomic. It starts at the present time,
  // so the watchdog has a fair beat to measure from before the first tick.
  std::atomic<Clock::rep> heartbeat{Clock::now().time_since_epoch().count()};
  std::mutex last_lock;
  std::string last_line;
  std::string last_state;

  // Gives 0 to count - 1, so `count` must be at least 1; code that picks from a list first makes
  // sure that it is not empty.
  int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(rng); }
  bool chance(double share) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < share; }
  double between(double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); }

  // Called before the action it describes, so when the program crashes or hangs, the last line
  // names what was being done.
  void say(const std::string& what) {
    const std::string line = "monkey step " + std::to_string(step) + ": " + what;
    {
      std::lock_guard guard(last_lock);
      last_line = line;
    }
    std::printf("%s\n", line.c_str());
    // Flushed line by line, because an abort would lose what is still in the buffer.
    std::fflush(stdout);
  }

  // Each distinct text the window shows, once, for a person to read: an
  // unclear sentence is a fault no check finds.
  std::set<QString> seen;
  void saw(const char* where, const QString& text) {
    // The set is shared by all sources: a text already printed for a message is not printed again
    // for the status panel.
    if (text.trimmed().isEmpty() || !seen.insert(text).second) return;
    std::printf("monkey saw %s: %s\n", where, text.toStdString().c_str());
    std::fflush(stdout);
  }

  void fault(const std::string& what) {
    run.faults.push_back("step " + std::to_string(step) + ": " + what);
    std::printf("monkey FAULT at step %zu: %s\n", step, what.c_str());
    std::fflush(stdout);
    // The first fault ends the run: the steps still on the stack return, and the pending timer
    // finds nothing to do.
    done = true;
  }

  // What a user types into a field: numbers plain and odd, words, nothing.
  QString any_text() {
    static const std::array<const char*, 24> kTexts{
        "",       "0",           "-1",      "1",        "12.5",        "-0.0001",  "1e308",
        "-1e308", "99999999999", "1e-9",    "NaN",      "inf",         "3,5",      "  7  ",
        "abc",    "Ångström 木", "🙂 box",  "../../x",  "%s%n{}\"'\\", "0x10",     "1/2",
        "+",      "-",           "12mm"};
    // 27 outcomes: 0 to 23 take a text from the table, 24 gives 1 to 300 nines, 25 a random
    // number, and 26 a word of 1 to 12 small letters.
    const int choice = pick(static_cast<int>(kTexts.size()) + 3);
    if (choice < static_cast<int>(kTexts.size())) return QString::fromUtf8(kTexts[choice]);
    if (choice == static_cast<int>(kTexts.size())) return QString(pick(300) + 1, QLatin1Char('9'));
    // One to 12 significant digits in the 'g' form, so exponents turn up too: 1234.5 with two
    // digits is typed as 1.2e+03.
    if (choice == static_cast<int>(kTexts.size()) + 1) return QString::number(between(-1e4, 1e4), 'g', 1 + pick(12));
    QString word;
    for (int i = 0, n = 1 + pick(12); i < n; ++i) word += QChar(u'a' + pick(26));
    return word;
  }

  QString any_number() {
    // Three times in ten even a number field gets any text at all, words and the empty text
    // included.
    if (chance(0.3)) return any_text();
    switch (pick(5)) {
      // Whole numbers from -100 to 1899, so about one in twenty is negative.
      case 0: return QString::number(pick(2000) - 100);
      case 1: return QString::number(between(-50.0, 3000.0), 'f', pick(7));
      case 2: return QString::number(between(0.0, 1.0), 'g', 6);
      // A 1 with 0 to 29 zeros after it, which reaches far past what a 64-bit integer holds.
      case 3: return QStringLiteral("1") + QString(pick(30), QLatin1Char('0'));
      default: return QString::number(-between(0.0, 1e6), 'f', 2);
    }
  }

  QPointF any_point(const QWidget* widget) {
    // The braces fix the order of the two draws, x before y, so a seed gives the same point with
    // any compiler. A widget of zero width or height is treated as 1 wide or high, which keeps the
    // range valid.
    return {between(0.0, std::max(1, widget->width())), between(0.0, std::max(1, widget->height()))};
  }

  void press(QWidget* widget, const Press& key) { QTest::keyClick(widget, key.key, key.mods); }

  // A key from the list. Under a modal dialog not the main window's file
  // shortcuts: on the test display (no window manager) QTest's keys reach
  // them through the dialog, which a desktop never lets happen.
  const Press& any_key() {
    // Draws again until a key fits. It comes to an end because 17 of the 20 keys are no file
    // shortcut and are allowed under a modal dialog too.
    for (;;) {
      const Press& key = kKeys[static_cast<std::size_t>(pick(static_cast<int>(kKeys.size())))];
      const bool file_shortcut = key.mods == Qt::ControlModifier &&
                                 (key.key == Qt::Key_N || key.key == Qt::Key_O || key.key == Qt::Key_S);
      if (!file_shortcut || QApplication::activeModalWidget() == nullptr) return key;
    }
  }
};

using MonkeyPtr = std::shared_ptr<Monkey>;

// Gathers the entries at the ends of the menu tree. A submenu's own entry is no target, since it
// only opens the submenu; its entries are taken instead.
void collect_menu(QMenu* menu, std::vector<Target>& targets) {
  for (QAction* action : menu->actions()) {
    // Tested before going into a submenu, so a hidden or disabled submenu drops out with
    // everything in it.
    if (action->isSeparator() || !action->isVisible() || !action->isEnabled()) continue;
    if (action->menu() != nullptr) {
      collect_menu(action->menu(), targets);
      continue;
    }
    // Quitting ends the run; the guide opens a web browser.
    if (action->objectName() == QStringLiteral("quit") || action->objectName() == QStringLiteral("documentation"))
      continue;
    targets.push_back({Kind::Action, nullptr, action});
  }
}

// Lists what a user could act on in `root` at this moment. The list is built anew for each step,
// since the step before may have shown, hidden or deleted widgets. It always holds at least the
// WindowKey entry, which pick_target() relies on.
std::vector<Target> targets_of(QWidget* root) {
  std::vector<Target> targets;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    // findChildren() also goes into dialogs that have `root` as parent; the window() test leaves
    // out widgets that belong to such another window.
    if (!widget->isVisible() || !widget->isEnabled() || widget->window() != root) continue;
    QWidget* parent = widget->parentWidget();
    // The line edit within a spin box or combo box is used through its owner; listed as well, it
    // would be picked as a plain field.
    if (qobject_cast<QAbstractSpinBox*>(parent) != nullptr || qobject_cast<QComboBox*>(parent) != nullptr) continue;
    // A scroll bar is a QAbstractSlider and would pass for a slider below. The menu bar's entries
    // are gathered from its actions at the end.
    if (qobject_cast<QScrollBar*>(widget) != nullptr || qobject_cast<QMenuBar*>(widget) != nullptr) continue;
    // A canvas's GL window sits in a container that takes no input: the
    // canvas widget around it is the target.
    if (widget->inherits("QWindowContainer")) continue;
    Kind kind;
    const QString name = widget->objectName();
    // The names are tested before the classes, so these two get canvas input whatever widget class
    // they have.
    if (name == QStringLiteral("sheet_canvas") || name == QStringLiteral("product_solid"))
      kind = Kind::Canvas;
    else if (qobject_cast<QAbstractButton*>(widget) != nullptr)
      kind = Kind::Button;
    else if (qobject_cast<QLineEdit*>(widget) != nullptr)
      kind = Kind::Line;
    else if (qobject_cast<QAbstractSpinBox*>(widget) != nullptr)
      kind = Kind::Spin;
    else if (qobject_cast<QComboBox*>(widget) != nullptr)
      kind = Kind::Combo;
    else if (qobject_cast<QTextEdit*>(widget) != nullptr || qobject_cast<QPlainTextEdit*>(widget) != nullptr)
      kind = Kind::Text;
    else if (qobject_cast<QAbstractItemView*>(widget) != nullptr)
      kind = Kind::View;
    else if (qobject_cast<QTabBar*>(widget) != nullptr)
      kind = Kind::Tabs;
    else if (qobject_cast<QAbstractSlider*>(widget) != nullptr)
      kind = Kind::Slider;
    else
      continue;
    targets.push_back({kind, widget, nullptr});
  }
  // The entries are taken straight from the menus, without opening them, and act_on() triggers
  // them.
  if (auto* window = qobject_cast<QMainWindow*>(root); window != nullptr && window->menuBar() != nullptr) {
    for (QAction* top : window->menuBar()->actions())
      if (top->menu() != nullptr && top->isVisible() && top->isEnabled()) collect_menu(top->menu(), targets);
  }
  targets.push_back({Kind::WindowKey, root, nullptr});
  // The main window is not offered for closing, since check() counts its loss as a fault. A modal
  // dialog is left to its own controls and, when it stays too long, to check().
  if (root != main_window() && QApplication::activeModalWidget() != root) targets.push_back({Kind::CloseWindow, root, nullptr});
  return targets;
}

// Every file under the home folder, a few levels deep.
std::vector<std::filesystem::path> home_files(const std::filesystem::path& home) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  // Uses error codes instead of exceptions: a folder that cannot be read ends the walk, and the
  // files found so far are still returned.
  for (std::filesystem::recursive_directory_iterator it(home, error), end; !error && it != end; it.increment(error)) {
    // Entries directly in the home have depth 0, so a/b/c/file (depth 3) is listed and
    // a/b/c/d/file (depth 4) is not.
    if (it.depth() > 3) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(error)) found.push_back(it->path());
  }
  return found;
}

// Cancels three times in ten; otherwise makes up a path under the home folder that suits what the
// dialog asks for: a new folder, a file to save, or one to open.
void answer_file_dialog(Monkey& m, QFileDialog* dialog) {
  if (m.chance(0.3)) {
    m.say("file dialog " + quoted(dialog->windowTitle()) + ": cancel");
    dialog->reject();
    return;
  }
  // The counter goes into each made-up name, so two saves do not ask for the same file.
  const std::string n = std::to_string(++m.files);
  std::filesystem::path path;
  // Asked first, because a folder dialog has an accept mode as well and would otherwise be given a
  // file.
  if (dialog->fileMode() == QFileDialog::Directory) {
    path = m.options.home / ("folder-" + n);
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
  } else if (dialog->acceptMode() == QFileDialog::AcceptSave) {
    static const std::array<const char*, 5> kNames{"monkey-", "monkey ünï ", "no-extension-", "deep/sub/", ".hidden-"};
    const int which = m.pick(static_cast<int>(kNames.size()));
    // Entry 2 gets no extension: the seventh answer gives "no-extension-7", while entry 0 gives
    // "monkey-7.kolvo" and entry 3 "deep/sub/7.kolvo".
    path = m.options.home / (std::string(kNames[which]) + n + (which == 2 ? "" : ".kolvo"));
    // A folder the dialog cannot show would leave it in the one it shows
    // (the working folder), outside the home.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
  } else {
    const std::vector<std::filesystem::path> files = home_files(m.options.home);
    // One time in ten, or when the home holds no file yet, the name is that of a file that does
    // not exist, to try a failing open.
    path = files.empty() || m.chance(0.1) ? m.options.home / ("missing-" + n + ".kolvo")
                                          : files[static_cast<std::size_t>(m.pick(static_cast<int>(files.size())))];
  }
  std::error_code ignored;
  m.say("file dialog " + quoted(dialog->windowTitle()) + ": choose " +
        std::filesystem::relative(path, m.options.home, ignored).string());
  choose_in_file_dialog(path);
}

// A popup that is no QMenu, such as a combo box's list, leaves `actions` empty and so gets Escape.
void act_on_popup(Monkey& m, QWidget* popup) {
  auto* menu = qobject_cast<QMenu*>(popup);
  std::vector<QAction*> actions;
  if (menu != nullptr)
    for (QAction* action : menu->actions())
      if (!action->isSeparator() && action->isVisible() && action->isEnabled()) actions.push_back(action);
  if (actions.empty() || m.chance(0.25)) {
    m.say(std::string("popup ") + popup->metaObject()->className() + ": Escape");
    QTest::keyClick(popup, Qt::Key_Escape);
    // A popup that ignored Escape is hidden, since tick() turns to an open popup before anything
    // else and would keep coming back to it.
    if (popup->isVisible()) popup->hide();
    return;
  }
  QAction* action = actions[static_cast<std::size_t>(m.pick(static_cast<int>(actions.size())))];
  m.say("popup menu: choose " + quoted(action->text()));
  // Return acts on the highlighted entry, so the entry has to be made the active one first.
  menu->setActiveAction(action);
  QTest::keyClick(menu, Qt::Key_Return);
}

void act_on_view(Monkey& m, QAbstractItemView* view) {
  // An item view takes mouse input and drops on its viewport, so points are chosen in the
  // viewport's coordinates; keys go to the view itself.
  QWidget* port = view->viewport();
  const QPointF at = m.any_point(port);
  // Of 20 draws, 10 click, 2 double click, 1 clicks with Ctrl, 3 press a key, and 2 toggle a tick
  // if the view is a tree. The rest drop the current row, or right click when the view takes no
  // drops or has no current row.
  const int choice = m.pick(20);
  if (choice < 10) {
    m.say(describe(view) + ": click at " + std::to_string(int(at.x())) + "," + std::to_string(int(at.y())));
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, at.toPoint());
  } else if (choice < 12) {
    m.say(describe(view) + ": double click");
    QTest::mouseDClick(port, Qt::LeftButton, Qt::NoModifier, at.toPoint());
  } else if (choice < 13) {
    m.say(describe(view) + ": ctrl click");
    QTest::mouseClick(port, Qt::LeftButton, Qt::ControlModifier, at.toPoint());
  } else if (choice < 16) {
    const Press& key = m.any_key();
    m.say(describe(view) + ": key " + key.name);
    view->setFocus(Qt::OtherFocusReason);
    m.press(view, key);
  } else if (choice < 18 && qobject_cast<QTreeWidget*>(view) != nullptr) {
    // A tick box's click, as set_tree_row_checked does.
    auto* tree = static_cast<QTreeWidget*>(view);
    std::vector<QTreeWidgetItem*> ticks;
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
      if (((*it)->flags() & Qt::ItemIsUserCheckable) != 0 && ((*it)->flags() & Qt::ItemIsEnabled) != 0)
        ticks.push_back(*it);
    if (ticks.empty()) return m.say(describe(view) + ": no tick box to toggle");
    QTreeWidgetItem* item = ticks[static_cast<std::size_t>(m.pick(static_cast<int>(ticks.size())))];
    m.say(describe(view) + ": toggle the tick of " + quoted(item->text(0)));
    // Only column 0 is toggled, and a partly ticked row becomes ticked.
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  } else if (view->acceptDrops() && view->currentIndex().isValid()) {
    // The current row dropped at a point, as a drag within the view ends.
    QMimeData* data = view->model()->mimeData({view->currentIndex()});
    if (data == nullptr) return m.say(describe(view) + ": nothing to drag");
    m.say(describe(view) + ": drop the current row at " + std::to_string(int(at.y())));
    // The move goes first, as in a real drag, so the view can work out its drop place for this
    // point before the drop arrives.
    QDragMoveEvent move(at.toPoint(), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QDropEvent drop(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &drop);
    // mimeData() hands the object to the caller and the events only point to it, so it is deleted
    // here, once both have been handled.
    delete data;
  } else {
    m.say(describe(view) + ": right click");
    QTest::mouseClick(port, Qt::RightButton, Qt::NoModifier, at.toPoint());
  }
}

void act_on_canvas(Monkey& m, QWidget* canvas) {
  const QPointF from = m.any_point(canvas);
  // Of 20 draws, 6 click, 7 drag, 4 turn the wheel and 3 press a key.
  const int choice = m.pick(20);
  if (choice < 6) {
    const Qt::KeyboardModifiers mods = m.chance(0.2) ? (m.chance(0.5) ? Qt::ControlModifier : Qt::ShiftModifier)
                                                     : Qt::KeyboardModifiers(Qt::NoModifier);
    m.say(describe(canvas) + ": click at " + std::to_string(int(from.x())) + "," + std::to_string(int(from.y())) +
          (mods != Qt::NoModifier ? " with a modifier" : ""));
    send_mouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
    send_mouse(canvas, QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton, mods);
  } else if (choice < 13) {
    const Qt::MouseButton button = m.chance(0.7) ? Qt::LeftButton : m.chance(0.5) ? Qt::MiddleButton : Qt::RightButton;
    // One drag in five may end up to 200 pixels outside the canvas, as when a user holds the
    // button and leaves the widget.
    const QPointF to = m.chance(0.2) ? QPointF(m.between(-200, canvas->width() + 200), m.between(-200, canvas->height() + 200))
                                     : m.any_point(canvas);
    const int moves = 1 + m.pick(8);
    m.say(describe(canvas) + ": drag button " + std::to_string(int(button)) + " from " + std::to_string(int(from.x())) +
          "," + std::to_string(int(from.y())) + " to " + std::to_string(int(to.x())) + "," + std::to_string(int(to.y())));
    send_mouse(canvas, QEvent::MouseButtonPress, from, button, button);
    for (int i = 1; i <= moves; ++i) {
      // The moves are spread evenly and the last has t = 1, so it lands where the button is
      // released: four moves from x 100 to 200 go to 125, 150, 175 and 200.
      const double t = static_cast<double>(i) / moves;
      send_mouse(canvas, QEvent::MouseMove, from + (to - from) * t, Qt::NoButton, button);
    }
    send_mouse(canvas, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
  } else if (choice < 17) {
    // One to three notches in either direction: 120, 240 or 360, or the same below zero.
    const int angle = (m.chance(0.5) ? 120 : -120) * (1 + m.pick(3));
    m.say(describe(canvas) + ": wheel " + std::to_string(angle));
    send_wheel(canvas, from, angle);
  } else {
    const Press& key = m.any_key();
    m.say(describe(canvas) + ": key " + key.name);
    canvas->setFocus(Qt::OtherFocusReason);
    m.press(canvas, key);
  }
}

// Key by key as a keyboard types: QTest's own typing knows only ASCII, so
// any other character comes as a key event carrying its text.
void type_keys(QWidget* widget, const QString& text) {
  // Goes by whole code points: an emoji takes two UTF-16 units, and one event for each would
  // deliver halves that are no character.
  for (const char32_t code : text.toUcs4()) {
    if (code >= 0x20 && code < 0x7f) {
      QTest::keyClick(widget, static_cast<char>(code));
      continue;
    }
    const QString one = QString::fromUcs4(&code, 1);
    // Key code 0 names no key; a text field takes the character from the event's text.
    QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, one);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, one);
    QApplication::sendEvent(widget, &up);
  }
}

// `field` gets the focus and the keys, `line` is the edit that holds the text. They are the same
// widget for a plain line edit; for a spin box or combo box `line` is the edit inside it.
void type_into(Monkey& m, QWidget* field, QLineEdit* line, const QString& text) {
  field->setFocus(Qt::OtherFocusReason);
  // Otherwise the old text stays and the new one goes in at the cursor, so 12 may become 1234.
  if (m.chance(0.7)) line->selectAll();
  if (m.chance(0.3))
    line->insert(text);  // as a paste would
  else
    type_keys(field, text);
  // Half the time Return confirms the text; Tab follows two times in ten, Escape once, and in the
  // other two the text is left unconfirmed for a later step to meet.
  const int end = m.pick(10);
  if (end < 5)
    QTest::keyClick(field, Qt::Key_Return);
  else if (end < 7)
    QTest::keyClick(field, Qt::Key_Tab);
  else if (end < 8)
    QTest::keyClick(field, Qt::Key_Escape);
}

// Carries out one step on one target. Each static_cast here rests on the class test that
// targets_of() made when it gave the target its kind.
void act_on(Monkey& m, const Target& target, QWidget* root) {
  QWidget* widget = target.widget;
  switch (target.kind) {
    case Kind::Action:
      if (target.action == nullptr) return;
      m.say("menu " + quoted(target.action->text()) + " '" + target.action->objectName().toStdString() + "'");
      // Runs the action's handlers before returning. If one opens a modal dialog, this call stays
      // on the stack while later steps use the dialog.
      target.action->trigger();
      return;
    case Kind::WindowKey: {
      const Press& key = m.any_key();
      // Keys go where the keyboard focus is, as they would for a user; a window without a focus
      // widget gets them itself.
      QWidget* focus = root->focusWidget() != nullptr ? root->focusWidget() : root;
      m.say("key " + std::string(key.name) + " to " + describe(focus));
      m.press(focus, key);
      return;
    }
    case Kind::CloseWindow:
      m.say("close window " + describe(root));
      root->close();
      return;
    case Kind::Button: {
      if (auto* tool = qobject_cast<QToolButton*>(widget); tool != nullptr && tool->menu() != nullptr) {
        m.say(describe(widget) + ": open its menu");
        // Does not return until the menu is closed; the steps that come meanwhile find the menu as
        // the active popup and use it in act_on_popup().
        tool->showMenu();
        return;
      }
      if (auto* push = qobject_cast<QPushButton*>(widget); push != nullptr && push->menu() != nullptr) {
        m.say(describe(widget) + ": open its menu");
        push->showMenu();
        return;
      }
      m.say(describe(widget) + ": click");
      static_cast<QAbstractButton*>(widget)->click();
      return;
    }
    case Kind::Line: {
      const QString text = m.any_text();
      m.say(describe(widget) + ": type " + quoted(text));
      type_into(m, widget, static_cast<QLineEdit*>(widget), text);
      return;
    }
    case Kind::Spin: {
      auto* box = static_cast<QAbstractSpinBox*>(widget);
      const int choice = m.pick(10);
      if (choice < 6) {
        const QString text = m.any_number();
        m.say(describe(widget) + ": type " + quoted(text));
        type_into(m, box, box->findChild<QLineEdit*>(), text);
      } else if (choice < 8) {
        const bool up = m.chance(0.5);
        const int times = 1 + m.pick(5);
        m.say(describe(widget) + ": " + (up ? "up" : "down") + " x" + std::to_string(times));
        box->setFocus(Qt::OtherFocusReason);
        // A key may lead to the box being hidden, so its visibility is tested before each further
        // press.
        for (int i = 0; i < times && box->isVisible(); ++i)
          QTest::keyClick(box, up ? (m.chance(0.8) ? Qt::Key_Up : Qt::Key_PageUp) : Qt::Key_Down);
      } else {
        const int angle = m.chance(0.5) ? 120 : -120;
        m.say(describe(widget) + ": wheel " + std::to_string(angle));
        send_wheel(box, QPointF(box->width() / 2.0, box->height() / 2.0), angle);
      }
      return;
    }
    case Kind::Combo: {
      auto* combo = static_cast<QComboBox*>(widget);
      if (combo->isEditable() && m.chance(0.4)) {
        const QString text = m.any_text();
        m.say(describe(widget) + ": type " + quoted(text));
        type_into(m, combo, combo->lineEdit(), text);
        return;
      }
      if (combo->count() == 0) return m.say(describe(widget) + ": empty, nothing to choose");
      const int index = m.pick(combo->count());
      m.say(describe(widget) + ": choose " + std::to_string(index) + " " + quoted(combo->itemText(index)));
      combo->setCurrentIndex(index);
      // Qt emits activated() only for a choice made by a user, not for setCurrentIndex(), so it is
      // emitted here for the handlers that wait for it.
      emit combo->activated(index);
      return;
    }
    case Kind::View:
      act_on_view(m, static_cast<QAbstractItemView*>(widget));
      return;
    case Kind::Tabs: {
      auto* bar = static_cast<QTabBar*>(widget);
      std::vector<int> shown;
      // Hidden and disabled tabs are left out, since a user could not click them. `shown` holds
      // the tabs' own indexes, not their places among the shown ones.
      for (int i = 0; i < bar->count(); ++i)
        if (bar->isTabVisible(i) && bar->isTabEnabled(i)) shown.push_back(i);
      if (shown.empty()) return m.say(describe(widget) + ": no tab to show");
      const int index = shown[static_cast<std::size_t>(m.pick(static_cast<int>(shown.size())))];
      m.say(describe(widget) + ": tab " + quoted(bar->tabText(index)));
      QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
      return;
    }
    case Kind::Text: {
      const QString text = m.any_text();
      m.say(describe(widget) + ": type " + quoted(text));
      widget->setFocus(Qt::OtherFocusReason);
      type_keys(widget, text);
      return;
    }
    case Kind::Slider: {
      static constexpr std::array<Qt::Key, 5> kSliderKeys{Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_Home,
                                                         Qt::Key_End};
      m.say(describe(widget) + ": slider key");
      widget->setFocus(Qt::OtherFocusReason);
      QTest::keyClick(widget, kSliderKeys[static_cast<std::size_t>(m.pick(5))]);
      return;
    }
    case Kind::Canvas:
      act_on_canvas(m, widget);
      return;
  }
}

// A control most of the time; a menu entry (there are many, and New throws
// the design away) or a key to the window now and then.
const Target& pick_target(Monkey& m, const std::vector<Target>& targets) {
  std::vector<const Target*> controls;
  std::vector<const Target*> others;
  for (const Target& target : targets)
    (target.kind == Kind::Action || target.kind == Kind::WindowKey || target.kind == Kind::CloseWindow ? others
                                                                                                     : controls)
        .push_back(&target);
  // `others` cannot be empty, as targets_of() always adds a WindowKey entry, so a window without
  // controls still gets input.
  const std::vector<const Target*>& from = controls.empty() || m.chance(0.2) ? others : controls;
  // Refers into the caller's vector, which must outlive the use. A temporary list passed in the
  // same call as act_on() does, because it lives until the whole expression ends.
  return *from[static_cast<std::size_t>(m.pick(static_cast<int>(from.size())))];
}

void act_in_modal(Monkey& m, QWidget* modal) {
  if (auto* files = qobject_cast<QFileDialog*>(modal)) return answer_file_dialog(m, files);
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    const QList<QAbstractButton*> buttons = box->buttons();
    // One message in seven or so is dismissed with Escape instead of a button, as is one that has
    // no buttons.
    if (buttons.isEmpty() || m.chance(0.15)) {
      m.say("message " + quoted(box->text()) + ": Escape");
      QTest::keyClick(box, Qt::Key_Escape);
      return;
    }
    m.saw("message", box->text() + QStringLiteral(" | ") + box->informativeText() + QStringLiteral(" | ") +
                         box->detailedText());
    QAbstractButton* button = buttons[m.pick(static_cast<int>(buttons.size()))];
    m.say("message " + quoted(box->text()) + ": " + quoted(button->text()));
    button->click();
    return;
  }
  act_on(m, pick_target(m, targets_of(modal)), modal);
}

// The faults seen before a step: the main window gone, a dialog that stays.
void check(Monkey& m, QWidget* modal) {
  QWidget* main = main_window();
  if (main == nullptr) return m.fault("the main window is gone");
  if (!main->isVisible()) return m.fault("the main window is no longer shown");
  if (QWidget* panel = main->findChild<QWidget*>(QStringLiteral("status_panel")))
    for (const QLabel* label : panel->findChildren<QLabel*>())
      if (label->isVisible()) m.saw("status", label->toolTip().isEmpty() ? label->text() : label->toolTip());
  // Another dialog, or none, starts the count and the clock afresh. The first sight of a dialog is
  // therefore not counted among its steps.
  if (modal != m.modal_seen.data()) {
    m.modal_seen = modal;
    m.modal_steps = 0;
    m.modal_since = Clock::now();
    m.modal_rejected = false;
    return;
  }
  if (modal == nullptr) return;
  ++m.modal_steps;
  // A dialog may refuse its rejection for a while (the export's progress
  // stays while the export runs), but not for ever.
  if (m.modal_rejected) {
    // Measured from when the dialog was first seen, not from its rejection. Until the limit the
    // steps go on using the dialog, but it is not rejected a second time here.
    if (Clock::now() - m.modal_since > m.options.modal_limit)
      return m.fault(std::string("the modal ") + modal->metaObject()->className() + " " + quoted(modal->windowTitle()) +
                     " stays after being rejected, shown for " +
                     std::to_string(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - m.modal_since).count()) +
                     " s");
    return;
  }
  // With a patience of 3, the first sight counts 0 and the fourth sight after it makes 4, which
  // rejects the dialog.
  if (m.modal_steps > m.options.modal_patience) {
    m.say("reject the modal " + describe(modal) + " " + quoted(modal->windowTitle()) + " after " +
          std::to_string(m.modal_steps) + " steps");
    // Marked before the call: the rejection may open a question of its own, whose steps reset
    // these fields, and a mark set afterwards would fall on the wrong dialog.
    m.modal_rejected = true;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
  }
}

// Closes what is open after the last step; done once nothing is for a few turns.
void wind_down(Monkey& m) {
  // Bounds the turns, so a dialog that opens again each time it is closed ends the run as a fault.
  if (++m.wind_steps > 2000) return m.fault("dialogs keep opening after the last step");
  // The popup goes first, since it lies over the dialog and takes the input.
  if (QWidget* popup = QApplication::activePopupWidget()) {
    m.quiet = 0;
    m.say("close the popup");
    popup->close();
    return;
  }
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr) {
    // Five quiet turns in a row are asked for, because a timer or queued event may still open a
    // dialog; any that does starts the count again.
    if (++m.quiet >= 5) m.done = true;
    return;
  }
  m.quiet = 0;
  // The clock goes on for a dialog already seen during the steps. Unlike check(), winding down
  // rejects the dialog again on each turn until the limit has passed.
  if (modal != m.modal_seen.data()) {
    m.modal_seen = modal;
    m.modal_since = Clock::now();
  } else if (Clock::now() - m.modal_since > m.options.modal_limit) {
    return m.fault(std::string("the modal ") + modal->metaObject()->className() + " " + quoted(modal->windowTitle()) +
                   " will not close");
  }
  m.say("close the modal " + describe(modal) + " " + quoted(modal->windowTitle()));
  if (auto* dialog = qobject_cast<QDialog*>(modal))
    dialog->reject();
  else
    modal->close();
}

// tick() and schedule() call each other. `rest` asks for the waiting time options.rest instead of
// options.pause.
void schedule(const MonkeyPtr& m, bool rest = false);

// A modal dialog with nothing a user could use (the export's progress):
// waited out rather than typed at, and the wait is no step.
bool nothing_to_use(QWidget* modal) {
  // These two have answers of their own in act_in_modal(), so there is always something to do in
  // them.
  if (qobject_cast<QFileDialog*>(modal) != nullptr || qobject_cast<QMessageBox*>(modal) != nullptr) return false;
  for (const Target& target : targets_of(modal))
    if (target.kind != Kind::WindowKey && target.kind != Kind::CloseWindow) return false;
  return true;
}

void tick(const MonkeyPtr& m) {
  if (m->done) return;
  // Renewed by nested ticks too, so a dialog that stays open for long does not look like a hang as
  // long as its loop turns.
  m->heartbeat = Clock::now().time_since_epoch().count();
  // The next step first: if this one opens a modal dialog, the next runs
  // inside that dialog's loop.
  if (m->winding_down) {
    wind_down(*m);
    if (!m->done) schedule(m);
    return;
  }
  // One turn in ten goes on as a step all the same, so that check() still sees the dialog and can
  // reject or report one that does not end.
  if (QWidget* waiting = QApplication::activeModalWidget(); waiting != nullptr &&
      QApplication::activePopupWidget() == nullptr && nothing_to_use(waiting) && m->chance(0.9)) {
    schedule(m, true);
    return;
  }
  ++m->step;
  if (m->options.state) {
    std::string now = m->options.state();
    if (now != m->last_state) {
      std::printf("monkey state: %s\n", now.c_str());
      m->last_state = std::move(now);
    }
  }
  QWidget* modal = QApplication::activeModalWidget();
  // Comes before the step acts, so a fault found here is most likely the work of the step before.
  check(*m, modal);
  if (m->done) return;
  // The step now running still acts; the flag makes the next tick wind down.
  if (m->step >= m->options.steps) m->winding_down = true;
  schedule(m);
  // Counts the steps still on the stack: a click that opens a dialog holds it at 1, and a step
  // inside that dialog raises it to 2 while it runs.
  ++m->depth;
  // A window manager makes the window a user works in the active one (and so
  // the one whose shortcuts count); the test display has none.
  const auto activate = [](QWidget* window) {
    if (QApplication::activeWindow() != window) QApplication::setActiveWindow(window);
  };
  // Popup and dialog are asked for anew, since check() may have closed the dialog found above.
  if (QWidget* popup = QApplication::activePopupWidget()) {
    act_on_popup(*m, popup);
  } else if (modal = QApplication::activeModalWidget(); modal != nullptr) {
    activate(modal);
    act_in_modal(*m, modal);
  } else {
    std::vector<QWidget*> windows;
    QWidget* main = main_window();
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget != main && is_plain_window(widget)) windows.push_back(widget);
    // With other windows open, three steps in four still go to the main window.
    QWidget* root = windows.empty() || m->chance(0.75)
                        ? main
                        : windows[static_cast<std::size_t>(m->pick(static_cast<int>(windows.size())))];
    activate(root);
    act_on(*m, pick_target(*m, targets_of(root)), root);
  }
  --m->depth;
  // Nested steps finish before the one that opened their dialog: when step 5 returns after steps 6
  // to 9, the maximum keeps the count at 9.
  m->run.steps_done = std::max(m->run.steps_done, m->step);
}

void schedule(const MonkeyPtr& m, bool rest) {
  // With rest_every 50, the waits set at steps 50, 100 and so on are rests; 0 turns these off, and
  // testing it first avoids a division by zero.
  rest = rest || m->winding_down || (m->options.rest_every > 0 && m->step % m->options.rest_every == 0);
  const std::chrono::milliseconds wait = rest ? m->options.rest : m->options.pause;
  // The lambda shares ownership of the run, so a timer that fires after run_window_monkey() has
  // returned still finds its state. With the application as context, the timer's call is dropped
  // once the application is gone.
  QTimer::singleShot(wait, QCoreApplication::instance(), [m] { tick(m); });
}

}  // namespace

// Has to run on the GUI thread with a QApplication in place, for wait_until() turns the event loop
// that the steps run from.
MonkeyRun run_window_monkey(const MonkeyOptions& options) {
  auto m = std::make_shared<Monkey>(options);
  // The seed is printed first, so a failing run can be started again with the same choices.
  std::printf("monkey seed %llu, %zu steps\n", static_cast<unsigned long long>(options.seed), options.steps);
  std::fflush(stdout);
  std::atomic<bool> stop{false};
  // Uses this function's locals by reference, so it must be joined before the function returns.
  std::thread watchdog([&] {
    while (!stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const Clock::time_point beat{Clock::duration(m->heartbeat.load())};
      if (Clock::now() - beat < options.hang_limit) continue;
      std::lock_guard guard(m->last_lock);
      std::fprintf(stderr, "monkey FAULT: the event loop has not turned for %lld s; the last step was: %s\n",
                   static_cast<long long>(options.hang_limit.count()), m->last_line.c_str());
      std::fflush(stderr);
      // The stuck thread cannot be made to return, so the process is ended here, after the last
      // step has been printed.
      std::abort();
    }
  });
  schedule(m);
  // Two minutes, plus the pause and two seconds for each step: 100 steps with no pause get 320
  // seconds.
  const auto limit = std::chrono::milliseconds(120000) + (options.pause + std::chrono::seconds(2)) * options.steps;
  // `done` alone is not enough: a fault within a dialog's loop sets it while the step that opened
  // the dialog is still on the stack.
  if (!wait_until([&] { return m->done && m->depth == 0; }, std::chrono::duration_cast<std::chrono::milliseconds>(limit)))
    m->run.faults.push_back("the run did not end in time");
  // Stop the steps still to come (their timers find the run done).
  m->done = true;
  // Set before the join, or the watchdog would not leave its loop; it notices within about 200 ms.
  stop = true;
  watchdog.join();
  return m->run;
}

}  // namespace kolvo::gui_test
