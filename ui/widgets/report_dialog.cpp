/*
 * Shows bug reports in a window that doesn't block the rest: a list on the left, and on the right
 * either the form for editing a report or a page for looking at one. Each `update` writes a whole
 * `ReportView` into the widgets, and what the user does goes out through `ReportEvents`. The
 * `updating` flag, shared by the edit and selection handlers, keeps the first from setting off the
 * second. `ReportDialog` owns the events and the widget record but holds the frame weakly, because
 * a main window, when there is one, is the frame's parent and may delete it first.
 */
#include "ui/widgets/report_dialog.h"

#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <string>
#include <string_view>

#include "ui/shell/text_qt.h"

namespace kolvo::ui::widgets {
namespace {

using shell::to_qstring;
using shell::to_utf8;

// Longest side of the shown screenshot, which is scaled to fit this square with its proportions
// kept: 1680 × 840 becomes 420 × 210. Smaller pictures are enlarged the same way.
constexpr int kScreenshotSide = 420;

// The dialog frame: its only behaviour of its own is telling the logic that
// the user closed it (title bar or the Close button alike).
class ReportFrame final : public QDialog {
 public:
  ReportFrame(ReportEvents& events, QWidget* parent) : QDialog(parent), events_(events) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // Raised while the frame is still shown. Deleting the frame does not come through here, so
    // tearing the dialog down reports no close.
    raise_event([&] { events_.closed(); });
    QDialog::closeEvent(event);
  }

 private:
  ReportEvents& events_;
};

// Gives the first main window among the top-level widgets. Without one the frame has no parent,
// and `~ReportDialog` is what deletes it.
QWidget* main_window_parent() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow*>(widget) != nullptr) return widget;
  }
  return nullptr;
}

// Edits travel as text, so a tick is sent as one of these two words.
const char* flag_text(bool on) { return on ? "true" : "false"; }

// An update may follow the user's own keystroke with the same text. Setting it again would move
// the cursor to the end, so an equal text is left alone.
void set_if_different(QLineEdit* edit, const std::string& text) {
  const QString wanted = to_qstring(text);
  if (edit->text() != wanted) edit->setText(wanted);
}

// As for the line edit; `setPlainText` would also drop the undo history and the scroll position.
void set_if_different(QPlainTextEdit* edit, const std::string& text) {
  const QString wanted = to_qstring(text);
  if (edit->toPlainText() != wanted) edit->setPlainText(wanted);
}

}  // namespace

// The widgets and what they report. The raw pointers are to descendants of `frame` and are valid
// only while it is not null.
struct ReportDialog::Widgets {
  ReportEvents& events;
  QPointer<ReportFrame> frame;
  // True while `update` writes into the widgets; changes signalled meanwhile are not the user's
  // and are not reported.
  bool updating = false;
  QListWidget* list = nullptr;
  QStackedWidget* pages = nullptr;
  QLineEdit* title = nullptr;
  QPlainTextEdit* happened = nullptr;
  QPlainTextEdit* expected = nullptr;
  QPlainTextEdit* steps = nullptr;
  QComboBox* category = nullptr;
  QCheckBox* damaged = nullptr;
  QCheckBox* keep = nullptr;
  QCheckBox* test_case = nullptr;
  QLabel* heading = nullptr;
  QCheckBox* include = nullptr;
  QLabel* summary = nullptr;
  QLabel* screenshot = nullptr;
  QPlainTextEdit* details = nullptr;
  QLabel* status = nullptr;
  QPushButton* send = nullptr;

  explicit Widgets(ReportEvents& handler) : events(handler) {}

  // The one way out for field edits. `key` names the field, and the value goes as UTF-8 text
  // whatever kind of widget it came from.
  void send_edit(std::string_view key, const QString& value) {
    if (updating) return;
    const std::string text = to_utf8(value);
    raise_event([&] { events.edited(key, text); });
  }

  // `textChanged` carries no text, so the lambda reads the box itself. `key` is kept as a bare
  // pointer and must outlive the box; the callers pass literals.
  void watch_text(QPlainTextEdit* edit, const char* key) {
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
                     [this, edit, key] { send_edit(key, edit->toPlainText()); });
  }

  // `toggled` fires for `setChecked` too, so filling the form relies on the `updating` test in
  // `send_edit`.
  void watch_flag(QCheckBox* box, const char* key) {
    QObject::connect(box, &QCheckBox::toggled, box,
                     [this, key](bool on) { send_edit(key, QString::fromLatin1(flag_text(on))); });
  }

  // `name` is both the object name and the key sent with edits; renaming one changes the other.
  QPlainTextEdit* text_box(const char* name, QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // Tab goes on to the next field instead of typing a tab character.
    edit->setTabChangesFocus(true);
    watch_text(edit, name);
    return edit;
  }

  QCheckBox* flag_box(const char* name, QWidget* parent) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    watch_flag(box, name);
    return box;
  }

  // Needs `pages` to exist, as it is the page's parent. The tick boxes have no text yet;
  // `fill_form` writes their labels from the view.
  QWidget* build_form_page() {
    auto* page = new QWidget(pages);
    auto* form = new QFormLayout(page);
    title = new QLineEdit(page);
    title->setObjectName(QStringLiteral("title"));
    title->setPlaceholderText(QStringLiteral("One line about the bug"));
    // `textEdited` fires for the user's typing only, not for `setText`.
    QObject::connect(title, &QLineEdit::textEdited, title, [this](const QString& text) { send_edit("title", text); });
    happened = text_box("happened", page);
    expected = text_box("expected", page);
    steps = text_box("steps", page);
    category = new QComboBox(page);
    category->setObjectName(QStringLiteral("category"));
    // Emptying and refilling the list changes the current text as well, so `updating` has to be
    // set while `fill_form` does that.
    QObject::connect(category, &QComboBox::currentTextChanged, category,
                     [this](const QString& text) { send_edit("category", text); });
    damaged = flag_box("damaged", page);
    keep = flag_box("keep", page);
    test_case = flag_box("test_case", page);
    form->addRow(QStringLiteral("Title:"), title);
    form->addRow(QStringLiteral("What happened:"), happened);
    form->addRow(QStringLiteral("What you expected:"), expected);
    form->addRow(QStringLiteral("How to make it happen:"), steps);
    form->addRow(QStringLiteral("Kind:"), category);
    form->addRow(damaged);
    form->addRow(keep);
    form->addRow(test_case);
    return page;
  }

  // Shows either the screenshot or the details text; `fill_view` decides which. `details` is
  // read-only and not watched, so it reports no edits.
  QWidget* build_view_page() {
    auto* page = new QWidget(pages);
    auto* column = new QVBoxLayout(page);
    heading = new QLabel(page);
    heading->setObjectName(QStringLiteral("report-heading"));
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setWeight(QFont::Bold);
    heading->setFont(bold);
    include = new QCheckBox(QStringLiteral("Send it"), page);
    include->setObjectName(QStringLiteral("include"));
    watch_flag(include, "include");
    summary = new QLabel(page);
    summary->setObjectName(QStringLiteral("report-summary"));
    summary->setTextFormat(Qt::PlainText);
    screenshot = new QLabel(page);
    screenshot->setObjectName(QStringLiteral("report-screenshot"));
    screenshot->setAlignment(Qt::AlignCenter);
    details = new QPlainTextEdit(page);
    details->setObjectName(QStringLiteral("report-details"));
    details->setReadOnly(true);
    column->addWidget(heading);
    column->addWidget(include);
    column->addWidget(summary);
    column->addWidget(screenshot);
    column->addWidget(details, 1);
    // Without a text to show, the lines above stay at the top rather than
    // spread over the page's height.
    column->addStretch(0);
    return page;
  }

  // Runs once, after `frame` is set, since the widgets are made under it.
  void build() {
    frame->setWindowTitle(QStringLiteral("Report a Bug"));
    frame->setObjectName(QStringLiteral("report_dialog"));
    frame->resize(860, 600);
    auto* splitter = new QSplitter(Qt::Horizontal, frame);
    list = new QListWidget(splitter);
    list->setObjectName(QStringLiteral("report-list"));
    QObject::connect(list, &QListWidget::currentRowChanged, list, [this](int row) {
      // Row -1 means that no row is current, as after clearing the list, and `item` would give
      // null for it.
      if (updating || row < 0) return;
      const std::string id = to_utf8(list->item(row)->data(Qt::UserRole).toString());
      raise_event([&] { events.selected(id); });
    });
    pages = new QStackedWidget(splitter);
    pages->setObjectName(QStringLiteral("report-pages"));
    // The form must be added first: `update` selects it as page 0 and the view as page 1.
    pages->addWidget(build_form_page());
    pages->addWidget(build_view_page());
    splitter->addWidget(list);
    splitter->addWidget(pages);
    // The two widths add up to the frame's starting width, 280 + 580 = 860.
    splitter->setSizes({280, 580});

    auto* bottom = new QHBoxLayout;
    status = new QLabel(frame);
    status->setObjectName(QStringLiteral("report-status"));
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);
    send = new QPushButton(QStringLiteral("Send"), frame);
    send->setObjectName(QStringLiteral("send"));
    QObject::connect(send, &QPushButton::clicked, send, [this] { raise_event([&] { events.send(); }); });
    auto* close = new QPushButton(QStringLiteral("Close"), frame);
    close->setObjectName(QStringLiteral("report-close"));
    // Goes through `close` rather than `hide`, so `closeEvent` runs and the logic hears of it as
    // it does from the title bar.
    QObject::connect(close, &QPushButton::clicked, frame, [this] { frame->close(); });
    bottom->addWidget(status, 1);
    bottom->addWidget(send);
    bottom->addWidget(close);

    auto* column = new QVBoxLayout(frame);
    column->addWidget(splitter, 1);
    column->addLayout(bottom);
  }

  // Makes all rows anew. Clearing and selecting both signal a change of current row, so this must
  // run while `updating` is set, or it would report selections nobody made.
  void fill_list(const ReportView& view) {
    list->clear();
    for (const ReportEntry& entry : view.entries) {
      auto* row = new QListWidgetItem(to_qstring(entry.title), list);
      row->setData(Qt::UserRole, to_qstring(entry.id));
      if (entry.italic) {
        QFont italic = row->font();
        italic.setItalic(true);
        row->setFont(italic);
      }
    }
    // Comes last because the row has to exist to be selected; -1 leaves none current.
    list->setCurrentRow(view.current);
  }

  void fill_form(const ReportView& view) {
    set_if_different(title, view.title);
    set_if_different(happened, view.happened);
    set_if_different(expected, view.expected);
    set_if_different(steps, view.steps);
    category->clear();
    for (const std::string& choice : view.categories) category->addItem(to_qstring(choice));
    // Adding the first choice to an empty box makes it current, so the wanted one is set after all
    // are in; -1 shows none.
    category->setCurrentIndex(view.category);
    // Labels are held by pointer to spare copies; they point into `view`, which outlives the loop.
    const std::pair<QCheckBox*, std::pair<bool, const std::string*>> boxes[] = {
        {damaged, {view.damaged, &view.damaged_label}},
        {keep, {view.keep, &view.keep_label}},
        {test_case, {view.test_case, &view.test_case_label}},
    };
    for (const auto& [box, state] : boxes) {
      box->setText(to_qstring(*state.second));
      box->setChecked(state.first);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{title, happened, expected, steps, category, damaged,
                                                            keep, test_case}) {
      control->setEnabled(view.editable);
    }
  }

  void fill_view(const ReportView& view) {
    heading->setText(to_qstring(view.heading));
    include->setChecked(view.include);
    include->setEnabled(view.include_enabled);
    summary->setText(to_qstring(view.summary));
    QImage picture;
    // An empty screenshot skips the decoding, and bytes that don't decode as a picture count as no
    // screenshot.
    const bool loaded =
        !view.screenshot.empty() &&
        picture.loadFromData(QByteArray(reinterpret_cast<const char*>(view.screenshot.data()),
                                        static_cast<qsizetype>(view.screenshot.size())));
    if (loaded) {
      screenshot->setPixmap(QPixmap::fromImage(picture).scaled(kScreenshotSide, kScreenshotSide, Qt::KeepAspectRatio,
                                                               Qt::SmoothTransformation));
    } else {
      screenshot->clear();
    }
    screenshot->setVisible(loaded);
    // Exactly one of the two is shown, so without a usable picture the details text takes its
    // place.
    details->setVisible(!loaded);
    set_if_different(details, view.details);
  }
};

// `Widgets` binds a reference to `*events_`, so `events_` has to be declared before `widgets_` in
// the class: members are initialised in that order, not in the order written here.
ReportDialog::ReportDialog(std::unique_ptr<ReportEvents> events)
    : events_(std::move(events)), widgets_(std::make_unique<Widgets>(*events_)) {
  widgets_->frame = new ReportFrame(*events_, main_window_parent());
  widgets_->build();
}

ReportDialog::~ReportDialog() {
  // The main window may have deleted its child dialog already.
  if (widgets_ && widgets_->frame) delete widgets_->frame.data();
}

// Fills both pages whichever is shown, so switching between them leaves no old values behind.
void ReportDialog::update(const ReportView& view) {
  Widgets& w = *widgets_;
  // Tested before anything else is touched, because the widgets below went with the frame.
  if (!w.frame) return;
  // Every write into a widget that reports changes belongs between this line and the one that
  // resets the flag.
  w.updating = true;
  w.fill_list(view);
  w.pages->setCurrentIndex(view.editing ? 0 : 1);
  w.fill_form(view);
  w.fill_view(view);
  w.send->setEnabled(view.can_send);
  w.status->setText(to_qstring(view.status));
  w.updating = false;
}

// `show` returns at once, so the caller goes on while the window is open. The returned object owns
// it: letting go of the pointer removes the window.
std::unique_ptr<ReportDialog> open_report_dialog(std::unique_ptr<ReportEvents> events) {
  std::unique_ptr<ReportDialog> dialog(new ReportDialog(std::move(events)));
  dialog->widgets_->frame->setModal(false);
  dialog->widgets_->frame->show();
  return dialog;
}

}  // namespace kolvo::ui::widgets
