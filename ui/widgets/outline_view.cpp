/*
 * Shows a tree of rows above a scroll area that holds one edit card at a time, and turns the
 * user's gestures on both into events carrying plain row numbers and values. The rows come in
 * through `set_rows`, which rebuilds the whole tree and sets `refreshing_` meanwhile, so that the
 * tree's handlers do not report the rebuild as gestures. The show methods either refresh the card
 * already in place or build a new one and hand it to `replace_content`, which clears the pointers
 * to the old card's widgets. A null card pointer therefore means that kind of card is not on show,
 * and a builder has to set its pointers after that call.
 */
#include "ui/widgets/outline_view_qt.h"

#include <QComboBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "ui/shell/text_qt.h"
#include "ui/widgets/cards_qt.h"
#include "ui/widgets/edited_field_qt.h"
#include "ui/widgets/number_field_qt.h"
#include "ui/widgets/param_form_qt.h"

namespace kolvo::ui::widgets {

using shell::to_qstring;
using shell::to_utf8;

namespace {

// The row number is the position in the span last given to `set_rows`, so it means something only
// until the next rebuild.
std::int32_t row_of(const QTreeWidgetItem* item) { return item->data(0, outline_row_role).toInt(); }
int kind_of(const QTreeWidgetItem* item) { return item->data(0, outline_kind_role).toInt(); }

// Takes the old content out now and deletes it once control is back in the
// event loop: the gesture that led here may still be running inside it.
void discard(QWidget* widget) {
  // Null on the first call: the constructor's `show_nothing` finds the scroll area still empty.
  if (widget == nullptr) return;
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

}  // namespace

OutlineTree::OutlineTree(OutlineEvents& events, QWidget* parent) : QTreeWidget(parent), events_(events) {}

void OutlineTree::dropEvent(QDropEvent* event) {
  // Never the tree's own move: the rows change only through the logic.
  event->setAccepted(false);
  // The base class's handler is not called, so the tree moves nothing itself; the drop only
  // becomes an event.
  const QPoint at = event->position().toPoint();
  QTreeWidgetItem* dragged = currentItem();
  QTreeWidgetItem* target = itemAt(at);
  // Only item rows can be moved, but a row of any kind can be the target. A drop on the empty
  // space below the rows has no target and does nothing.
  if (dragged == nullptr || target == nullptr || kind_of(dragged) != outline_kind::item) return;
  // The half of the target row under the pointer decides the side. For a row 20 pixels high
  // starting at y 40 the centre is 49, so a drop at 50 is below and one at 49 is not.
  const bool below = at.y() > visualItemRect(target).center().y();
  // Both numbers are read before the event is raised, since a rebuild of the rows deletes the
  // items.
  const std::int32_t from = row_of(dragged);
  const std::int32_t to = row_of(target);
  raise_event([&] { events_.outline_drop(from, to, below); });
}

Handle::Handle(Qt::Orientation orientation, QSplitter* parent) : QSplitterHandle(orientation, parent) {}

void Handle::paintEvent(QPaintEvent* /*event*/) {
  // A hairline across the whole width with a thicker grip in its centre. At a height of 9 the line
  // is at y 4 and the grip covers y 3 to 5; at a width of 300 the grip starts at x 134.
  QPainter painter(this);
  const QColor mid = palette().color(QPalette::Mid);
  const int middle = height() / 2;
  painter.fillRect(0, middle, width(), 1, mid);
  painter.fillRect((width() - 32) / 2, middle - 1, 32, 3, mid);
}

OutlineView::OutlineView(OutlineEvents& events, CardEvents& cards, DecalEvents& decals, QWidget* parent)
    : QSplitter(Qt::Vertical, parent), events_(events), cards_(cards), decals_(decals) {
  setObjectName(QStringLiteral("outline"));
  setHandleWidth(9);

  tree_ = new OutlineTree(events, this);
  tree_->setObjectName(QStringLiteral("outline_tree"));
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  // This mode turns on dragging and dropping within the tree; what a drop does is decided by
  // `OutlineTree::dropEvent`.
  tree_->setDragDropMode(QAbstractItemView::InternalMove);
  tree_->setMinimumHeight(120);
  // The logic keeps scroll places in pixels (a row and how much of it is
  // out of sight), so the tree scrolls by pixels, not by whole rows.
  tree_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  addWidget(tree_);

  auto* lower = new QWidget(this);
  auto* column = new QVBoxLayout(lower);
  column->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(lower);
  scroll_->setObjectName(QStringLiteral("outline_edit_area"));
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setMinimumHeight(120);
  column->addWidget(scroll_, 1);
  // Under the card, not above it: showing it takes room from the card's
  // bottom, and every row of the card stays where the user aims.
  warning_ = new QLabel(lower);
  warning_->setObjectName(QStringLiteral("outline_warning"));
  warning_->setTextFormat(Qt::PlainText);
  warning_->setWordWrap(true);
  warning_->setStyleSheet(QStringLiteral("color: #b71c1c;"));
  warning_->hide();
  column->addWidget(warning_, 0);
  addWidget(lower);
  // The splitter scales these to the height it has, so they act as shares of 45 and 55 percent,
  // within the minimum heights.
  setSizes({450, 550});

  QObject::connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    if (refreshing_) return;
    // Row -1 tells the logic that no row is current.
    const std::int32_t row = current != nullptr ? row_of(current) : -1;
    raise_event([&] { events_.outline_select(row); });
  });
  QObject::connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (refreshing_) return;
    const std::int32_t row = row_of(item);
    raise_event([&] { events_.outline_expand(row, true); });
  });
  QObject::connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    if (refreshing_) return;
    const std::int32_t row = row_of(item);
    raise_event([&] { events_.outline_expand(row, false); });
  });
  // Fires for any change to an item's data, not just its tick, so the event carries the tick as it
  // now stands. Rows of other kinds have no tick to report.
  QObject::connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
    if (refreshing_ || kind_of(item) != outline_kind::item) return;
    const std::int32_t row = row_of(item);
    const bool ticked = item->checkState(0) == Qt::Checked;
    raise_event([&] { events_.outline_check(row, ticked); });
  });
  QObject::connect(tree_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrolled(); });

  // Has to come last: it goes through `replace_content`, which uses `scroll_` and `warning_`.
  show_nothing();
}

OutlineView::~OutlineView() = default;

// The splitter calls this as widgets are added. The calls made from the constructor's body already
// reach this override, so those handles are drawn by `Handle` too.
QSplitterHandle* OutlineView::createHandle() { return new Handle(orientation(), this); }

void OutlineView::scrolled() {
  if (refreshing_) return;
  // The item at the viewport's top left corner, null when the tree has no rows.
  const QTreeWidgetItem* top = tree_->itemAt(0, 0);
  if (top == nullptr) return;
  const std::int32_t row = row_of(top);
  // With rows 20 pixels high and the tree scrolled by 50, the top row is number 2 and its
  // rectangle starts at -10, so 10 pixels are hidden. `set_rows` takes the same pair back to
  // restore the place.
  const double hidden = -tree_->visualItemRect(top).top();
  raise_event([&] { events_.outline_scroll(row, hidden); });
}

// `rows` lists the tree from top to bottom, a parent before its children, with `depth` giving the
// nesting. A `current` or `scroll_row` that matches no row, such as -1, leaves no current row or
// skips the scrolling.
void OutlineView::set_rows(std::span<const OutlineTreeRow> rows, std::int32_t current, std::int32_t scroll_row,
                           double scroll_offset) {
  // The flag is needed beside the signal blocker: the scroll bar is an object of its own, whose
  // `valueChanged` still reaches `scrolled` while the tree's signals are blocked.
  refreshing_ = true;
  const QSignalBlocker blocked(tree_);
  // Making a row current would scroll to it and open its collapsed parents:
  // the expansion and the scroll place are the logic's.
  const bool auto_scroll = tree_->hasAutoScroll();
  tree_->setAutoScroll(false);
  tree_->clear();

  static const QString tick_tip = QStringLiteral(
      "Tick to put this item in the job; untick to park it: it stays on the cut list, but is left out of the "
      "sheet, the export and the send.");
  std::vector<QTreeWidgetItem*> parents;
  std::vector<QTreeWidgetItem*> made;
  made.reserve(rows.size());
  QTreeWidgetItem* current_item = nullptr;
  QTreeWidgetItem* scroll_item = nullptr;
  QList<QTreeWidgetItem*> top_level;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const OutlineTreeRow& row = rows[i];
    // `parents` holds the chain of rows down to the previous one, and cutting it to `depth` leaves
    // the new row's parent at the back. For depths 0, 1, 2, 1 the chain has three rows when the
    // last one comes; it is cut to one, so that row goes under the first. A depth that skips a
    // level goes under the previous row.
    if (parents.size() > row.depth) parents.resize(row.depth);
    auto* item = parents.empty() ? new QTreeWidgetItem() : new QTreeWidgetItem(parents.back());
    if (parents.empty()) top_level.push_back(item);
    item->setText(0, to_qstring(row.label));
    item->setData(0, outline_row_role, static_cast<int>(i));
    item->setData(0, outline_kind_role, static_cast<int>(row.kind));
    if (row.kind == outline_kind::item) {
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(0, row.in_job ? Qt::Checked : Qt::Unchecked);
      item->setToolTip(0, tick_tip);
    } else {
      // Dropping stays enabled, as it is by default for a tree item, so an item can be dragged
      // onto these rows though they cannot be dragged themselves.
      item->setFlags(item->flags() & ~(Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable));
    }
    parents.push_back(item);
    made.push_back(item);
    if (static_cast<std::int32_t>(i) == current) current_item = item;
    if (static_cast<std::int32_t>(i) == scroll_row) scroll_item = item;
  }
  // All top-level rows at once: one model update instead of one per row.
  tree_->addTopLevelItems(top_level);
  // Expansion belongs to the view, so setting it has an effect only once the items are in the
  // tree. `made` runs parallel to `rows`, whatever the nesting.
  for (std::size_t i = 0; i < made.size(); ++i) made[i]->setExpanded(rows[i].expanded);

  if (current_item != nullptr) {
    tree_->setCurrentItem(current_item);
  } else {
    tree_->setCurrentItem(nullptr);
    tree_->clearSelection();
  }
  if (scroll_item != nullptr) {
    // Puts the row at the very top first, then moves on by the part of it that was out of sight.
    // An offset of 12.7 moves 12 pixels, and the bar keeps the result within its range.
    tree_->scrollToItem(scroll_item, QAbstractItemView::PositionAtTop);
    QScrollBar* bar = tree_->verticalScrollBar();
    bar->setValue(bar->value() + static_cast<int>(std::trunc(scroll_offset)));
  }
  tree_->setAutoScroll(auto_scroll);
  refreshing_ = false;
}

void OutlineView::set_warning(std::string_view text) {
  warning_->setText(to_qstring(text));
  // A hidden label takes no room in the column, so an empty text gives the height back to the
  // card.
  warning_->setVisible(!text.empty());
}

// Drops the text being typed in the current content and returns the sentence to tell the user,
// empty when nothing was dropped. Showing the sentence is left to the caller.
QString OutlineView::give_up_edit() {
  if (content_ == nullptr) return QString();
  const QString dropped = drop_focused_edit(content_);
  if (dropped.isEmpty()) return QString();
  return dropped + QStringLiteral(" was not applied: what it was typed for is no longer shown here.");
}

// Swaps in new content and takes over `content`, which comes without a parent. With `wrap` it sits
// at the top of a column at its own height; otherwise it fills the area.
void OutlineView::replace_content(QWidget* content, bool wrap) {
  // A value typed in the card going away belongs to what it showed: taking
  // the focus away would commit it to what is shown now.
  const QString dropped = give_up_edit();
  // Remembered while the card still exists, so an item card built later, even after a part or an
  // order was shown, opens on the same group.
  if (item_card_ != nullptr) kept_group_ = item_card_->form().current_group();
  // The old widgets live on until the event loop deletes them, so the pointers are cleared here.
  // This is also what makes the next show method build its card anew.
  item_card_ = nullptr;
  part_card_ = nullptr;
  decal_card_ = nullptr;
  order_name_ = nullptr;
  order_count_ = nullptr;
  placing_mode_ = nullptr;
  placing_width_ = nullptr;
  placing_length_ = nullptr;
  order_note_ = nullptr;
  ungroup_ = nullptr;

  QWidget* shown = content;
  if (wrap) {
    shown = new QWidget();
    auto* column = new QVBoxLayout(shown);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
    // The scroll area stretches its widget to fill the view; the spare height goes to this stretch
    // and not between the card's rows.
    column->addStretch(1);
  }
  // Taken out first because `setWidget` deletes the widget it replaces at once, which `discard`
  // puts off.
  discard(scroll_->takeWidget());
  scroll_->setWidget(shown);
  content_ = shown;
  // With nothing dropped this passes an empty text, so a warning about the previous content goes
  // away with it.
  set_warning(to_utf8(dropped));
}

void OutlineView::show_nothing() {
  auto* label = new QLabel(QStringLiteral("Select an item, a part or a decal to edit it."));
  label->setObjectName(QStringLiteral("nothing_selected"));
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setWordWrap(true);
  label->setMargin(9);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
  label->setPalette(palette);
  // Not wrapped: the label fills the area and its own alignment keeps the text at the top.
  replace_content(label, false);
}

// Has three cases: a new card is built, the card stays but turns to another item, or the same item
// is refreshed. All of them end in `refresh`, which fills in the panel's values.
void OutlineView::show_item(const ItemPanel& panel, bool rebuild) {
  if (rebuild || item_card_ == nullptr) {
    // The open tab of the card going away is the one the new card opens on.
    if (item_card_ != nullptr) kept_group_ = item_card_->form().current_group();
    auto* card = new ItemCard(cards_, panel, nullptr);
    card->form().set_current_group(kept_group_);
    replace_content(card, true);
    // Set after `replace_content`, which reads the old card's group through this pointer and then
    // clears it.
    item_card_ = card;
  } else if (item_card_->id() != panel.id) {
    // The card is reused for another item, so a text typed for the previous one is dropped before
    // the refresh. With nothing dropped, a warning already on show stays.
    if (const QString dropped = give_up_edit(); !dropped.isEmpty()) set_warning(to_utf8(dropped));
  }
  item_card_->refresh(panel);
}

void OutlineView::show_part(const PartPanel& panel, bool rebuild) {
  // The pointer is null whenever something else was shown last, so coming back to a part builds a
  // card even without `rebuild`.
  if (rebuild || part_card_ == nullptr) {
    auto* card = new PartCard(decals_, nullptr);
    replace_content(card, true);
    part_card_ = card;
  }
  part_card_->refresh(panel);
}

void OutlineView::show_decal(const DecalPanel& panel, bool rebuild) {
  if (rebuild || decal_card_ == nullptr) {
    auto* card = new DecalCard(decals_, nullptr);
    replace_content(card, true);
    decal_card_ = card;
  }
  decal_card_->refresh(panel);
}

void OutlineView::show_order(const OrderPanel& panel, bool rebuild) {
  // `order_name_` stands for the whole order card: its pointers are set and cleared together.
  if (rebuild || order_name_ == nullptr) build_order_card();
  refresh_order(panel);
}

void OutlineView::build_order_card() {
  auto* card = new QWidget();
  card->setObjectName(QStringLiteral("order_card"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(0, 0, 0, 0);
  auto* form = new QFormLayout();
  form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  column->addLayout(form);

  auto* name = new TextField(card);
  name->setObjectName(QStringLiteral("order_name"));
  name->setToolTip(QStringLiteral(
      "The order's name or number. Its items' parts nest together, and a board shared by several orders engraves "
      "a border round each with its name."));
  form->addRow(QStringLiteral("Order"), name);
  auto* mode = new QComboBox(card);
  mode->setObjectName(QStringLiteral("placing_mode"));
  mode->addItems({QStringLiteral("Auto"), QStringLiteral("Fixed size"), QStringLiteral("Distribute")});
  form->addRow(QStringLiteral("Placing"), mode);
  auto* width = new NumberField(card);
  width->setObjectName(QStringLiteral("placing_width"));
  width->setRange(1, 100000);
  form->addRow(QStringLiteral("Width (mm)"), width);
  auto* length = new NumberField(card);
  length->setObjectName(QStringLiteral("placing_length"));
  length->setRange(1, 100000);
  form->addRow(QStringLiteral("Length (mm)"), length);

  auto* note = new QLabel(card);
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  column->addWidget(note);
  auto* count = new QLabel(card);
  count->setObjectName(QStringLiteral("item_count"));
  column->addWidget(count);
  auto* hint = new QLabel(QStringLiteral("Select the order, or one of its items, and Add item puts the new item in "
                                         "it. Drag an item onto the order to move it in."),
                          card);
  hint->setWordWrap(true);
  column->addWidget(hint);
  auto* ungroup = new QPushButton(QStringLiteral("Ungroup"), card);
  ungroup->setObjectName(QStringLiteral("ungroup"));
  ungroup->setToolTip(
      QStringLiteral("Take every item out of this order, into the order with no number; they keep their places."));
  column->addWidget(ungroup);

  // The members are filled in only now because this call clears them.
  replace_content(card, true);
  order_name_ = name;
  order_count_ = count;
  placing_mode_ = mode;
  placing_width_ = width;
  placing_length_ = length;
  order_note_ = note;
  ungroup_ = ungroup;

  name->on_finished([this](const QString& typed) {
    std::string text = to_utf8(typed);
    // Finishing the field without a change raises nothing. The new name is noted before the event,
    // so finishing again with the same text does not rename twice.
    if (text == order_name_shown_) return;
    order_name_shown_ = text;
    raise_event([&] { cards_.order_rename(text); });
  });
  QObject::connect(ungroup, &QPushButton::clicked, this,
                   [this] { raise_event([&] { cards_.order_action("ungroup"); }); });
  // `activated` comes from the user's choice alone, while a spin box also emits `valueChanged`
  // when code sets it; `refresh_order` blocks the signals for that reason.
  QObject::connect(mode, &QComboBox::activated, this, [this] { raise_placing(); });
  QObject::connect(width, &QDoubleSpinBox::valueChanged, this, [this] { raise_placing(); });
  QObject::connect(length, &QDoubleSpinBox::valueChanged, this, [this] { raise_placing(); });
}

void OutlineView::raise_placing() {
  // Null once the order card has been replaced; there is no placing to report then.
  if (placing_mode_ == nullptr || placing_width_ == nullptr || placing_length_ == nullptr) return;
  // The three values go out together whichever one changed, so the width and length are sent in
  // every mode, also while their fields are disabled.
  const std::int32_t mode = placing_mode_->currentIndex();
  const double width = placing_width_->value();
  const double length = placing_length_->value();
  raise_event([&] { cards_.order_placing(mode, width, length); });
}

void OutlineView::refresh_order(const OrderPanel& panel) {
  // The name that later edits are compared with: a finished text equal to it is not sent as a
  // rename.
  order_name_shown_ = panel.name;
  order_name_->show_design_text(to_qstring(panel.name));
  order_name_->setPlaceholderText(QStringLiteral("no number"));
  order_count_->setText(panel.item_count == 1 ? QStringLiteral("1 item")
                                              : QStringLiteral("%1 items").arg(panel.item_count));

  // The blockers last to the end of the function, so filling in the panel's values does not come
  // back through `raise_placing` as an edit.
  const QSignalBlocker mode_blocked(placing_mode_.data());
  const QSignalBlocker width_blocked(placing_width_.data());
  const QSignalBlocker length_blocked(placing_length_.data());
  // A mode outside the list shows as no choice: with three entries, 0 to 2 are selected as given,
  // and 3 becomes -1.
  placing_mode_->setCurrentIndex(panel.placing_mode >= 0 && panel.placing_mode < placing_mode_->count()
                                     ? panel.placing_mode
                                     : -1);
  placing_mode_->setEnabled(panel.has_items);
  placing_mode_->setToolTip(
      panel.has_items
          ? QStringLiteral("Auto: its parts keep to the smallest area that holds them, or the whole board when it is "
                           "the only order. Fixed size: they keep to an area of the width and length below. "
                           "Distribute: they fill the room the other orders leave.")
          : QStringLiteral("Add an item to the order to place it."));
  // Index 1 is "Fixed size", so this test depends on the order of the entries in
  // `build_order_card`. In the other modes the two fields keep the numbers they had and are
  // disabled.
  const bool fixed = panel.placing_mode == 1;
  if (fixed) {
    placing_width_->show_design_value(panel.width);
    placing_length_->show_design_value(panel.length);
  }
  placing_width_->setEnabled(panel.has_items && fixed);
  placing_length_->setEnabled(panel.has_items && fixed);
  order_note_->setText(to_qstring(panel.note));
  ungroup_->setEnabled(panel.can_ungroup);
}

}  // namespace kolvo::ui::widgets
