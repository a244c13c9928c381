// The main window: frame, menus, sidebar with the Setup tab, status panel,
// the sheet's placeholder and the window's own dialogs. The widgets are Qt
// children of the frame; `WindowWidgets`' pointers only reach them.
#include "ui/widgets/main_window.h"

#include <cassert>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/core/action_keys.h"
#include "ui/shell/text_qt.h"
#include "ui/widgets/frame_qt.h"
#include "ui/widgets/edited_field_qt.h"
#include "ui/widgets/export_tab_qt.h"
#include "ui/widgets/layout_tab_qt.h"
#include "ui/widgets/outline_view_qt.h"
#include "ui/widgets/param_form_qt.h"
#include "ui/widgets/setup_dialog_qt.h"
#include "ui/widgets/sheet_view_qt.h"
#include "ui/widgets/stock_list_qt.h"
#include "ui/widgets/window_widgets_qt.h"

namespace kolvo::ui::widgets {

using shell::to_qstring;
using shell::to_utf8;

// Builds the main window's Qt widget tree and gives the logic plain calls that write to it. The
// constructor makes the frame, labels and progress bar first, then the menus, sidebar, status
// panel and sheet, and records the widgets it needs later in one shared `WindowWidgets`. Data
// flows down through the `set_*` methods into those widgets, while user actions flow up through
// `raise_event` to the pane handlers. Nothing here acts on a menu choice or a close request
// itself. The frame must exist before any build method runs, and the sidebar is fitted only once
// the frame is visible.
Frame::Frame(ShellEvents& events) : QMainWindow(nullptr), events_(events) {}

// The event is ignored on every path, so Qt never closes the frame by itself. The request is only
// passed on, and whoever handles it decides whether the window goes.
void Frame::closeEvent(QCloseEvent* event) {
  event->ignore();
  raise_event([this] { events_.close_requested(); });
}

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  // Status texts carry names from designs: shown as written, never as markup.
  setTextFormat(Qt::PlainText);
  // With an ignored width, a long text asks for no room and cannot push the panel wider. The label
  // takes the width it is given and cuts its text to that.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// The whole text is kept beside the shown one, because a cut text could not be restored when the
// label grows wider again.
void ElidedLabel::set_full_text(const QString& text) {
  full_text_ = text;
  elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

// The tooltip appears only when something was cut. A text that fits clears the tooltip left by an
// earlier, longer one.
void ElidedLabel::elide() {
  const QString shown = fontMetrics().elidedText(full_text_, Qt::ElideRight, contentsRect().width());
  setText(shown);
  setToolTip(shown == full_text_ ? QString() : full_text_);
}

// Takes the active window, so a question asked from a dialog belongs to that dialog. When the
// application has no active window it falls back to the first main window found, and then to null,
// which leaves the dialog without a parent.
QWidget* dialog_parent() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow*>(widget) != nullptr) return widget;
  }
  return nullptr;
}

// The content follows the viewport's width and scrolls only up and down. With the horizontal bar
// off, content whose minimum is wider than the viewport is cut at the side, which is why
// `fit_sidebar` widens the sidebar. The scroll area takes ownership of `content`.
QScrollArea* resizing_scroll(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  if (content != nullptr) scroll->setWidget(content);
  return scroll;
}

// Qt reads a single ampersand in menu text as a mnemonic mark and hides it. Doubled, it is shown
// literally: "Nuts & bolts" is passed as "Nuts && bolts" and reads as "Nuts & bolts" in the menu.
QString literal_menu_text(const QString& text) {
  QString literal = text;
  return literal.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

namespace {

// A menu entry whose object name is its action key: triggering it raises
// `ShellEvents::action` with the name it has then.
QAction* add_action(QMenu* menu, Frame* frame, ShellEvents& events, const QString& text, const char* key) {
  QAction* action = menu->addAction(text);
  action->setObjectName(QString::fromLatin1(key));
  // The frame is the connection's context, so the connection ends with it. `events` is held by
  // reference and must outlive the menu; `MainWindow` sees to that by declaring `events_` before
  // its widgets.
  QObject::connect(action, &QAction::triggered, frame, [&events, action] {
    const std::string name = to_utf8(action->objectName());
    raise_event([&] { events.action(name); });
  });
  return action;
}

// Old entries go later, not at once: the entry being triggered may be among them.
void drop_entries(QMenu* menu) {
  // `actions()` returns its own list, so removing entries does not disturb the loop. Each entry
  // leaves the menu now and is deleted when control is back in the event loop.
  for (QAction* entry : menu->actions()) {
    menu->removeAction(entry);
    entry->deleteLater();
  }
}

QScrollArea* scroll_page(QWidget* content, QWidget* parent) { return resizing_scroll(content, parent); }

}  // namespace

void WindowWidgets::build_menus(ShellEvents& events) {
  Frame* f = frame.get();
  QMenuBar* bar = f->menuBar();

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  add_action(file, f, events, QStringLiteral("&New"), action_keys::kNew)->setShortcuts(QKeySequence::New);
  add_action(file, f, events, QStringLiteral("&Open…"), action_keys::kOpen)->setShortcuts(QKeySequence::Open);
  recent_menu = file->addMenu(QStringLiteral("Open &Recent"));
  recent_menu->setObjectName(QStringLiteral("recent_files"));
  // Stays disabled until `set_recent_files` brings at least one path.
  recent_menu->menuAction()->setEnabled(false);
  file->addSeparator();
  add_action(file, f, events, QStringLiteral("&Save"), action_keys::kSave)->setShortcuts(QKeySequence::Save);
  // A fixed shortcut, where the neighbouring entries take the platform's standard keys. Qt maps
  // Ctrl to the Command key on macOS.
  add_action(file, f, events, QStringLiteral("Save &As…"), action_keys::kSaveAs)
      ->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
  file->addSeparator();
  add_action(file, f, events, QStringLiteral("&Drill spoilboard pins…"), action_keys::kDrillSpoilboard);
  file->addSeparator();
  add_action(file, f, events, QStringLiteral("&Quit"), action_keys::kQuit)->setShortcuts(QKeySequence::Quit);

  QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
  QAction* preferences = add_action(edit, f, events, QStringLiteral("&Preferences…"), action_keys::kPreferences);
  preferences->setShortcuts(QKeySequence::Preferences);
  // On macOS the role moves the entry into the application menu, whatever menu it was added to.
  preferences->setMenuRole(QAction::PreferencesRole);

  QMenu* components = bar->addMenu(QStringLiteral("&Components"));
  add_action(components, f, events, QStringLiteral("&Save selection as component…"), action_keys::kSaveComponent);
  add_action(components, f, events, QStringLiteral("&Add component…"), action_keys::kAddComponent);

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  add_action(help, f, events, QStringLiteral("&Documentation…"), action_keys::kDocumentation);
  add_action(help, f, events, QStringLiteral("&Report a Bug…"), action_keys::kReportBug);
  help->addSeparator();
  add_action(help, f, events, QStringLiteral("&About Kolvo…"), action_keys::kAbout)->setMenuRole(QAction::AboutRole);
}

QWidget* WindowWidgets::build_sidebar(const WindowEvents& events) {
  sidebar = new QTabWidget(frame.get());
  sidebar->setObjectName(QStringLiteral("sidebar"));
  sidebar->setMinimumWidth(280);
  sidebar->setUsesScrollButtons(false);

  sidebar->addTab(build_setup_tab(*events.stocks), QStringLiteral("Setup"));

  auto* items = new QWidget(sidebar);
  items_page = new QVBoxLayout(items);
  kept_aside = new KeptAside(*events.shell, items);
  items_page->addWidget(kept_aside, 0);
  auto* buttons = new QHBoxLayout();
  const struct {
    const char* text;
    const char* key;
    const char* tip;
  } items_buttons[] = {
      {"Add item…", action_keys::kAddItem,
       "Add a product to the cut list: into the selected order, if there is one."},
      {"Add order…", action_keys::kAddOrder, "Add an order: the items in it nest together."},
  };
  for (const auto& described : items_buttons) {
    auto* button = new QPushButton(QString::fromUtf8(described.text), items);
    button->setObjectName(QString::fromLatin1(described.key));
    button->setToolTip(QString::fromUtf8(described.tip));
    // `key` is copied and `shell` refers to the handler itself. Capturing `described` would leave
    // a dangling reference, as the table is local to this method.
    QObject::connect(button, &QPushButton::clicked, frame.get(), [&shell = *events.shell, key = described.key] {
      raise_event([&] { shell.action(key); });
    });
    buttons->addWidget(button, 1);
  }
  items_page->addLayout(buttons);
  outline = new OutlineView(*events.outline, *events.cards, *events.decals, items);
  items_page->addWidget(outline, 1);
  sidebar->addTab(items, QStringLiteral("Items"));

  layout = new LayoutTab(*events.layout, sidebar);
  // The index is kept to show and hide the tab later. It stays right only while no tab is inserted
  // or removed in front of this one.
  layout_tab = sidebar->addTab(layout, QStringLiteral("Layout"));
  // Made without a parent because the scroll area adopts it on the next line.
  export_tab = new ExportTab(*events.export_pane, *events.shell, nullptr);
  sidebar->addTab(scroll_page(export_tab, sidebar), QStringLiteral("Export"));

  // Measured while the Layout tab is still visible, so its title already has room when manual
  // layout shows it. Hidden first, it would drop out of the tab bar's hint. A hint of 310 raises
  // the minimum to 310, and one of 250 leaves it at 280.
  sidebar->setMinimumWidth(std::max(280, sidebar->tabBar()->sizeHint().width()));
  sidebar->setTabVisible(layout_tab, false);  // shown only in manual layout
  return sidebar;
}

QWidget* WindowWidgets::build_setup_tab(StockEvents& events) {
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  stock_list = new StockList(events, page);
  column->addWidget(stock_list, 0);
  stock_form = new ParamForm(
      true,
      [&events](std::string_view key, std::uint8_t kind, std::string_view text, double number) {
        events.stock_edit(key, kind, text, number);
      },
      page);
  stock_form->setObjectName(QStringLiteral("stock"));
  column->addWidget(stock_form, 0);
  column->addStretch(1);
  // Kept because `fit_sidebar` reads this area's viewport, scroll bar and page to work out the
  // sidebar's width.
  setup_scroll = scroll_page(page, frame.get());
  return setup_scroll;
}

// Needs the status, message and progress widgets to exist already. Adding them to the layouts here
// moves them from the frame into the panel.
QWidget* WindowWidgets::build_status_panel() {
  auto* panel = new QFrame(frame.get());
  panel->setObjectName(QStringLiteral("status_panel"));
  panel->setFrameShape(QFrame::StyledPanel);
  auto* rows = new QVBoxLayout(panel);

  status_stack = new QStackedWidget(panel);
  status_stack->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // Page 0 is the status line and the progress row below becomes page 1. `set_progress` chooses
  // between them by these numbers, so the order of the two additions matters.
  status_stack->addWidget(status_label);
  auto* progress_row = new QWidget(status_stack);
  auto* progress_line = new QHBoxLayout(progress_row);
  progress_line->setContentsMargins(0, 0, 0, 0);
  progress_line->addWidget(progress_label, 0);
  progress_line->addWidget(progress_bar, 1);
  // The words keep their width and the bar gives way: a count that grows a
  // digit ("10/25" after "9/25") is never cut.
  progress_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  progress_bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  progress_bar->setMinimumWidth(24);
  // Thousandths of the whole: a fraction of 0.375 becomes 375.
  progress_bar->setRange(0, 1000);
  progress_bar->setTextVisible(false);
  progress_bar->setMaximumHeight(progress_label->sizeHint().height());
  status_stack->addWidget(progress_row);
  // Taken after both pages are in, so the height suits the taller one and switching between them
  // moves nothing below.
  status_stack->setFixedHeight(status_stack->sizeHint().height());
  rows->addWidget(status_stack);

  auto* message_row = new QWidget(panel);
  auto* message_line = new QHBoxLayout(message_row);
  message_line->setContentsMargins(0, 0, 0, 0);
  message_line->addWidget(message_label, 1);
  issues = new QToolButton(message_row);
  issues->setObjectName(QStringLiteral("issues"));
  issues->setToolButtonStyle(Qt::ToolButtonTextOnly);
  issues->setPopupMode(QToolButton::InstantPopup);
  issues->setAutoRaise(true);
  issues->setMenu(new QMenu(issues));
  issues->hide();
  message_line->addWidget(issues, 0);
  // The hidden button's height counts too, so the row does not jump when the first issue makes it
  // appear.
  message_row->setFixedHeight(std::max(issues->sizeHint().height(), message_label->sizeHint().height()));
  rows->addWidget(message_row);
  return panel;
}

// Raises the sidebar's minimum until the Setup page fits without being cut at the side. With a
// sidebar of 340, a viewport of 330, a hidden bar of 14 and a page minimum of 290, `needed` is 10
// + 14 + 290 = 314, so a minimum of 280 becomes 314. It never lowers the minimum.
void WindowWidgets::fit_sidebar() {
  // Before the frame is first shown nothing is laid out and the widths below
  // are Qt's defaults: a minimum grown from them could never shrink back.
  // `show_sized` fits the sidebar once the frame is laid out.
  if (!frame->isVisible()) return;
  // A visible bar has already taken its width from the viewport, so the first difference below
  // includes it. Its hint is added only while it is hidden.
  const QScrollBar* bar = setup_scroll->verticalScrollBar();
  // The sidebar's own frame around the viewport, room for a scroll bar not
  // shown yet, and what the page needs at least.
  const int needed = (sidebar->width() - setup_scroll->viewport()->width()) +
                     (bar->isVisible() ? 0 : bar->sizeHint().width()) +
                     setup_scroll->widget()->minimumSizeHint().width();
  if (needed > sidebar->minimumWidth()) sidebar->setMinimumWidth(needed);
}

namespace {

// Runs while `events_` is being initialised, before the constructor dereferences any handler.
WindowEvents complete_events(WindowEvents events) {
  assert(events.complete() && "the main window needs a handler for every pane");
  return events;
}

}  // namespace

// The pane objects are bound to `WindowWidgets` before its frame exists, and the body then fills
// it in. Labels and progress bar come before `build_status_panel`, which places them.
MainWindow::MainWindow(WindowEvents events)
    : events_(complete_events(std::move(events))),
      widgets_(new WindowWidgets),
      sheet_(*widgets_),
      outline_(*widgets_),
      layout_(*widgets_),
      export_(*widgets_),
      stocks_(*widgets_),
      settings_(*widgets_, *events_.settings) {
  keep_wheel_to_focused_fields();
  WindowWidgets& w = *widgets_;
  w.frame = std::make_unique<Frame>(*events_.shell);
  Frame* f = w.frame.get();
  w.message_label = new ElidedLabel(f);
  w.status_label = new ElidedLabel(f);
  w.progress_label = new QLabel(f);
  w.progress_label->setObjectName(QStringLiteral("progress_label"));
  w.progress_bar = new QProgressBar(f);
  f->setObjectName(QStringLiteral("main_window"));
  w.build_menus(*events_.shell);

  auto* splitter = new QSplitter(Qt::Horizontal, f);
  auto* left = new QWidget(splitter);
  auto* left_column = new QVBoxLayout(left);
  left_column->setContentsMargins(0, 0, 0, 0);
  left_column->addWidget(w.build_sidebar(events_), 1);
  left_column->addWidget(w.build_status_panel(), 0);
  splitter->addWidget(left);
  w.sheet = new SheetView(*events_.sheet, *events_.shell, *events_.layout, splitter);
  splitter->addWidget(w.sheet);
  // Extra width goes to the sheet when the window grows, and the sidebar keeps its own.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({340, 680});
  f->setCentralWidget(splitter);
}

// Defined here because deleting `widgets_` needs the complete `WindowWidgets` type.
MainWindow::~MainWindow() = default;

// The constructor is private and open only to this friend, so `std::make_unique` could not call
// it.
std::unique_ptr<MainWindow> make_main_window(WindowEvents events) {
  return std::unique_ptr<MainWindow>(new MainWindow(std::move(events)));
}

void MainWindow::show_sized(std::int32_t width, std::int32_t height) {
  // Within the screen's available area in logical pixels (so a scale factor
  // counts), with room for the window manager's frame: a window larger than
  // its screen would open partly off it.
  const QScreen* screen = widgets_->frame->screen() ? widgets_->frame->screen() : QGuiApplication::primaryScreen();
  // Without a screen the requested size is used unchanged.
  if (screen != nullptr) {
    constexpr int kFrameWidth = 16, kFrameHeight = 48;
    const QRect room = screen->availableGeometry();
    const int fitted_width = std::max(1, std::min(width, room.width() - kFrameWidth));
    const int fitted_height = std::max(1, std::min(height, room.height() - kFrameHeight));
    // The window is moved only when it had to shrink. With 1920 × 1040 available and 1920 × 1080
    // asked for, it becomes 1904 × 992 and is placed 8 pixels from the left and 0 from the top of
    // that area.
    if (fitted_width != width || fitted_height != height) {
      width = fitted_width;
      height = fitted_height;
      widgets_->frame->move(room.x() + (room.width() - width) / 2, room.y() + (room.height() - height - kFrameHeight) / 2);
    }
  }
  widgets_->frame->resize(width, height);
  widgets_->frame->show();
  // Must follow `show`, since `fit_sidebar` returns at once for a frame that is not visible.
  widgets_->fit_sidebar();
}

// The frame is raised first and the dialog after it; the other way round, the frame could cover
// the dialog.
void MainWindow::bring_to_front() {
  widgets_->frame->raise();
  widgets_->frame->activateWindow();
  // An open setup wizard or question stays above the window it belongs to,
  // where the user can still answer it.
  QWidget* above = QApplication::activeModalWidget();
  if (above == nullptr && widgets_->setup != nullptr && widgets_->setup->isVisible()) above = widgets_->setup;
  if (above != nullptr && above != widgets_->frame.get()) {
    above->raise();
    above->activateWindow();
  }
}

void MainWindow::set_title(std::string_view title) { widgets_->frame->setWindowTitle(to_qstring(title)); }

void MainWindow::set_label_text(std::string_view status) { widgets_->status_label->set_full_text(to_qstring(status)); }

void MainWindow::withdraw_label_text(const std::function<bool(const std::string&)>& test) {
  // The test sees the whole text, not the elided one on screen. An empty line or an empty `test`
  // changes nothing.
  const QString& shown = widgets_->status_label->full_text();
  if (!shown.isEmpty() && test && test(to_utf8(shown))) widgets_->status_label->set_full_text(QString());
}

void MainWindow::set_progress(bool busy, std::string_view label, double fraction) {
  widgets_->progress_label->setText(to_qstring(label));
  // Laid out at once, not on the next pass: the new text is never drawn in
  // the old text's room.
  if (QLayout* row = widgets_->progress_label->parentWidget()->layout()) row->activate();
  // Outside 0..1 (or not a number) the bar shows its end, never an undefined value.
  const double kept = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  // The cast cuts the fraction off, so 0.9996 gives 999 and the bar is full only at 1.
  // Not-a-number is caught before the clamp, which would let it through to the cast.
  widgets_->progress_bar->setValue(static_cast<int>(kept * 1000));
  widgets_->status_stack->setCurrentIndex(busy ? 1 : 0);
}

void MainWindow::set_issues(std::vector<std::string> issues) {
  QMenu* menu = widgets_->issues->menu();
  drop_entries(menu);
  // Issue entries are disabled because they are there to be read, not chosen.
  for (const std::string& issue : issues) menu->addAction(literal_menu_text(to_qstring(issue)))->setEnabled(false);
  widgets_->issues->setText(issues.size() == 1 ? QStringLiteral("1 issue")
                                               : QStringLiteral("%1 issues").arg(issues.size()));
  widgets_->issues->setVisible(!issues.empty());
}

void MainWindow::set_recent_files(std::vector<std::string> paths) {
  QMenu* menu = widgets_->recent_menu;
  drop_entries(menu);
  ShellEvents& events = *events_.shell;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    QAction* entry = menu->addAction(literal_menu_text(to_qstring(paths[i])));
    // The entry reports its position, not its path, so the handler must look it up in the same
    // order as the list given here.
    QObject::connect(entry, &QAction::triggered, widgets_->frame.get(),
                     [&events, i] { raise_event([&] { events.open_recent(i); }); });
  }
  menu->menuAction()->setEnabled(!paths.empty());
}

void MainWindow::set_kept_aside(std::string_view banner, std::vector<std::string> names) {
  widgets_->kept_aside->set_items(to_qstring(banner), names);
}

std::string MainWindow::finish_edit_in_progress() { return to_utf8(finish_focused_edit()); }

std::string MainWindow::drop_edit_in_progress() { return to_utf8(drop_focused_edit(widgets_->frame.get())); }

std::uint8_t ask_save_changes() {
  // Held weakly: the parent may go while the box runs its own event loop.
  QPointer<QMessageBox> box = new QMessageBox(dialog_parent());
  box->setWindowTitle(QStringLiteral("Kolvo"));
  box->setText(QStringLiteral("Save changes to this design before closing?"));
  box->setInformativeText(QStringLiteral("Your changes are lost if you don't save them."));
  box->setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  box->setDefaultButton(QMessageBox::Save);
  box->exec();
  // The box was deleted along with its parent while it was open. That counts as cancel, so nothing
  // is saved or discarded.
  if (box == nullptr) return 2;
  // Read before the box is deleted. Any result other than Save or Discard ends as cancel.
  const QMessageBox::StandardButton pressed = box->standardButton(box->clickedButton());
  delete box;
  if (pressed == QMessageBox::Save) return 0;
  if (pressed == QMessageBox::Discard) return 1;
  return 2;
}

std::string open_design_dialog(std::string_view folder) {
  return to_utf8(QFileDialog::getOpenFileName(dialog_parent(), QStringLiteral("Open design"), to_qstring(folder),
                                              QStringLiteral("Kolvo design (*.kolvo *.kolvo.yaml *.yaml)")));
}

std::string save_design_dialog(std::string_view folder, std::string_view name) {
  // Joins the two without checking that the file exists: "designs" and "box.kolvo" give
  // "designs/box.kolvo". An absolute `name` is used as it is, without the folder.
  const QString start = QDir(to_qstring(folder)).filePath(to_qstring(name));
  return to_utf8(QFileDialog::getSaveFileName(
      dialog_parent(), QStringLiteral("Save design"), start,
      QStringLiteral("Kolvo design (*.kolvo);;Kolvo design, YAML (*.kolvo.yaml *.yaml)")));
}

}  // namespace kolvo::ui::widgets
