/*
 * Shows the stocks as a short list with buttons, a library menu and a name field, and reports what
 * the user does through `stock_action` as a word, an index and a text. The rows, the name and the
 * button states are all rebuilt by `refresh`; a button press changes none of them by itself. Two
 * pieces of state keep `refresh` and the user apart: `filling_` mutes the selection signal during
 * a rebuild, and `last_name_` holds the name last shown or sent, so an unchanged name is not
 * reported.
 */
#include "ui/widgets/stock_list_qt.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/shell/text_qt.h"
#include "ui/widgets/edited_field_qt.h"
#include "ui/widgets/frame_qt.h"

namespace kolvo::ui::widgets {

using shell::to_qstring;
using shell::to_utf8;

namespace {

// The view model appends this to the default stock's caption.
const QString default_suffix = QStringLiteral(" (default)");

// One row's height, measured on a sample row while the list is still empty.
int row_height(QListWidget* list) {
  list->addItem(QStringLiteral("Birch 3 mm"));
  int height = list->sizeHintForRow(0);
  list->clear();
  // `sizeHintForRow` can give -1; the font's height then keeps the list's maximum height above
  // zero.
  if (height <= 0) height = list->fontMetrics().height();
  return height;
}

QToolButton* tool_button(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// Menu entries go later, not at once: the entry being triggered may be among them.
void drop_entries(QMenu* menu) {
  for (QAction* entry : menu->actions()) {
    menu->removeAction(entry);
    entry->deleteLater();
  }
}

}  // namespace

StockList::StockList(StockEvents& events, QWidget* parent) : QWidget(parent), events_(events) {
  setObjectName(QStringLiteral("stocks"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new QLabel(QStringLiteral("Stocks"), this));

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("stock_list"));
  // Four rows plus the frame at top and bottom: with rows of 20 and a frame of 1 that is 82.
  // Further rows scroll.
  list_->setMaximumHeight(4 * row_height(list_) + 2 * list_->frameWidth());
  column->addWidget(list_);
  QObject::connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // The row is -1 when the list loses its current row, which is no choice by the user.
    if (row >= 0 && !filling_) raise("select", row, QString());
  });

  auto* buttons = new QHBoxLayout();
  QToolButton* add = tool_button(QStringLiteral("Add"), "stock_add", this);
  add->setPopupMode(QToolButton::InstantPopup);
  auto* add_menu = new QMenu(add);
  QObject::connect(add_menu->addAction(QStringLiteral("New Stock")), &QAction::triggered, this,
                   [this] { raise("new", 0, QString()); });
  QObject::connect(add_menu->addAction(QStringLiteral("Copy of This Stock")), &QAction::triggered, this,
                   [this] { raise("copy", 0, QString()); });
  library_menu_ = add_menu->addMenu(QStringLiteral("From the Library"));
  library_menu_->menuAction()->setEnabled(false);
  add->setMenu(add_menu);
  buttons->addWidget(add);

  up_ = tool_button(QStringLiteral("Up"), "stock_up", this);
  down_ = tool_button(QStringLiteral("Down"), "stock_down", this);
  make_default_ = tool_button(QStringLiteral("Make Default"), "stock_default", this);
  remove_ = tool_button(QStringLiteral("Remove"), "stock_remove", this);
  // The lambdas keep only the pointer to the word. That holds because string literals live as long
  // as the program.
  const std::pair<QToolButton*, const char*> plain[] = {
      {up_, "up"}, {down_, "down"}, {make_default_, "default"}, {remove_, "remove"}};
  for (const auto& [button, word] : plain) {
    QObject::connect(button, &QToolButton::clicked, this, [this, word] { raise(word, 0, QString()); });
    buttons->addWidget(button);
  }
  QToolButton* keep = tool_button(QStringLiteral("Keep in Library…"), "stock_keep", this);
  QObject::connect(keep, &QToolButton::clicked, this, [this] { keep_prompt(); });
  buttons->addWidget(keep);
  buttons->addStretch(1);
  column->addLayout(buttons);

  auto* name_row = new QHBoxLayout();
  auto* caption = new QLabel(QStringLiteral("Name"), this);
  name_row->addWidget(caption);
  name_ = new TextField(this);
  name_->setObjectName(QStringLiteral("stock_name"));
  name_->setPlaceholderText(QStringLiteral("Named from its material and thickness"));
  caption->setBuddy(name_);
  name_row->addWidget(name_, 1);
  column->addLayout(name_row);
  name_->on_finished([this](const QString&) { name_finished(); });

  // This comes last because `refresh` uses the controls made above. With no captions and row -1 it
  // leaves the name blank and the four plain buttons disabled.
  refresh({}, -1, {});
}

void StockList::refresh(const std::vector<std::string>& captions, std::int32_t current_row,
                        const std::vector<std::string>& library) {
  // Clearing the list and setting its row both emit `currentRowChanged`; without the flag, each
  // refresh could come back as a "select".
  filling_ = true;
  list_->clear();
  for (const std::string& caption : captions) list_->addItem(to_qstring(caption));
  list_->setCurrentRow(current_row);
  filling_ = false;

  const auto count = static_cast<std::int64_t>(captions.size());
  QString name;
  // A row outside the captions, such as -1, leaves the name empty.
  if (current_row >= 0 && current_row < count) name = to_qstring(captions[static_cast<std::size_t>(current_row)]);
  // Only the default's own suffix is dropped: a name without it stays whole.
  if (current_row == 0 && name.endsWith(default_suffix)) name.chop(default_suffix.size());
  // Set together with the field, so that `name_finished` compares against what the user was shown.
  // For "Birch (default)" at row 0 both hold "Birch".
  last_name_ = name;
  name_->show_design_text(name);

  up_->setEnabled(current_row > 0);
  // The sum is done in 64 bits so that adding 1 cannot overflow. With two stocks, row 0 gives 1 <
  // 2 and can move down, while row 1 gives 2 < 2 and cannot.
  down_->setEnabled(current_row + std::int64_t{1} < count);
  make_default_->setEnabled(current_row > 0);
  // The last remaining stock cannot be removed from here.
  remove_->setEnabled(count >= 2);

  drop_entries(library_menu_);
  for (const std::string& entry : library) {
    QObject::connect(library_menu_->addAction(literal_menu_text(to_qstring(entry))), &QAction::triggered, this,
                     [this, text = to_qstring(entry)] { raise("library", 0, text); });
  }
  library_menu_->menuAction()->setEnabled(!library.empty());
}

// Only "select" passes a real row; the other words pass 0, which is no position. The name hides
// `QWidget::raise`, so a call meant to bring the widget to the front must name the base class.
void StockList::raise(const char* word, std::int32_t index, const QString& text) {
  const std::string argument = to_utf8(text);
  raise_event([&] { events_.stock_action(word, index, argument); });
}

void StockList::name_finished() {
  const QString text = name_->text();
  if (text == last_name_) return;
  // Stored before the event, so finishing again with the same text raises nothing. An emptied
  // field does count as a change and is sent as a rename to "".
  last_name_ = text;
  raise("rename", 0, text);
}

void StockList::keep_prompt() {
  bool accepted = false;
  // The call blocks until the prompt is closed. Cancel leaves `accepted` false, and a name of
  // spaces alone trims to nothing, so neither raises "keep". Typing " Oak " keeps "Oak".
  const QString typed = QInputDialog::getText(this, QStringLiteral("Keep in Library"),
                                              QStringLiteral("Keep this stock as:"), QLineEdit::Normal, last_name_,
                                              &accepted);
  const QString name = typed.trimmed();
  if (accepted && !name.isEmpty()) raise("keep", 0, name);
}

}  // namespace kolvo::ui::widgets
