// The item, part and decal cards of the Items tab (one translation unit, so
// the Qt headers are read once for all three).
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "ui/shell/text_qt.h"
#include "ui/widgets/cards_qt.h"
#include "ui/widgets/edited_field_qt.h"
#include "ui/widgets/number_field_qt.h"
#include "ui/widgets/param_form_qt.h"

namespace kolvo::ui::widgets {

using shell::to_qstring;
using shell::to_utf8;

namespace {

// The zero margins matter where one form sits inside another: the stock roles' rows have to start
// at the same x as the item card's own rows, which line_up_rows relies on.
void set_up_form(QFormLayout* form) {
  form->setContentsMargins(0, 0, 0, 0);
  form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
}

// The object name is more than a label for tests: the decal card sends the names of several of its
// boxes as the key of the event, so renaming a box changes what the receiver gets.
QComboBox* combo(const char* name, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

QComboBox* wide_combo(const char* name, QWidget* parent) {
  QComboBox* box = combo(name, parent);
  // Takes the width hint from eight characters instead of the longest entry, so a long stock or
  // box name cannot push the card wider.
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box->setMinimumContentsLength(8);
  return box;
}

// The cards send the object name of most of their buttons as the action, so it has to match what
// the receiver of the event expects.
QPushButton* button(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

// A range that excludes the field's starting value of 0 changes that value at once. Connect
// valueChanged after this call, as the cards do, or building the field would report an edit.
NumberField* number_field(const QString& name, double minimum, double maximum, double step, QWidget* parent) {
  auto* field = new NumberField(parent);
  field->setObjectName(name);
  field->setRange(minimum, maximum);
  field->setSingleStep(step);
  return field;
}

// As one row of a form.
QWidget* side_by_side(QWidget* first, QWidget* second, QWidget* parent) {
  // The box takes over both widgets, so callers may create them with a null parent. Equal stretch
  // shares the width between the two.
  auto* box = new QWidget(parent);
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  first->setParent(box);
  second->setParent(box);
  line->addWidget(first, 1);
  line->addWidget(second, 1);
  return box;
}

// Out of the card now, deleted back in the event loop: it may be the widget
// whose signal led to this refresh.
void discard(QWidget* widget) {
  // Once it has no parent, findChild no longer reaches it from the card, so a replacement with the
  // same object name is the one found. Until the event loop deletes it, its own signal handler can
  // still return into a living widget.
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

// Filling an empty box can make Qt select its first entry, so callers set the index they want
// afterwards.
void set_items(QComboBox* box, const std::vector<std::string>& entries) {
  box->clear();
  for (const std::string& entry : entries) box->addItem(to_qstring(entry));
}

// Rewrites the list only when its length changed, then selects `index`
// (none when it is outside the list).
void fill_and_select(QComboBox* box, const std::vector<std::string>& entries, std::int32_t index) {
  if (box->count() != static_cast<int>(entries.size())) set_items(box, entries);
  // With three entries, 0 to 2 select an entry, while -1 and 3 both leave the box with no
  // selection.
  box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

// For a box whose entries are already in place: the same range rule as fill_and_select, without
// touching the list.
void select(QComboBox* box, std::int32_t index) {
  box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

}  // namespace

// ---------------------------------------------------------------------------
// The item card

ItemCard::ItemCard(CardEvents& events, const ItemPanel& panel, QWidget* parent)
    : QWidget(parent), events_(events), id_(panel.id) {
  setObjectName(QStringLiteral("item_card"));

  auto* top = new QWidget(this);
  auto* top_column = new QVBoxLayout(top);
  top_column->setContentsMargins(0, 0, 0, 0);
  top_rows_ = new QFormLayout();
  set_up_form(top_rows_);
  top_column->addLayout(top_rows_);

  quantity_ = new WholeNumberField(top);
  quantity_->setObjectName(QStringLiteral("quantity"));
  // A spin box starts at 0, so this range moves it to 1 and emits valueChanged. The connection is
  // made further down, so no quantity edit is reported while the card is being built.
  quantity_->setRange(1, 9999);
  top_rows_->addRow(QStringLiteral("Qty"), quantity_);

  presets_ = wide_combo("presets", top);
  presets_->setPlaceholderText(QStringLiteral("Choose…"));
  top_rows_->addRow(QStringLiteral("Size"), presets_);

  fits_in_ = wide_combo("fits_in", top);
  fits_in_->setToolTip(
      QStringLiteral("The box this goes in: it is sized from the box, and follows it when the box changes."));
  top_rows_->addRow(QStringLiteral("Fits in"), fits_in_);

  full_height_ = new QCheckBox(QStringLiteral("Full height"), top);
  full_height_->setObjectName(QStringLiteral("full_height"));
  full_height_->setToolTip(QStringLiteral(
      "Stand alone the whole height under the lid, instead of stacking with the box's other inserts: a divider "
      "below the trays, a tray on top."));
  top_rows_->addRow(full_height_);

  fill_finish_ = combo("fill_finish", top);
  // The order is a contract: the index goes through the finishes table in the handler below, and
  // refresh selects by the same numbers.
  fill_finish_->addItems({QStringLiteral("As the CAM setting"), QStringLiteral("Cleared"), QStringLiteral("Outlined")});
  fill_finish_->setToolTip(QStringLiteral(
      "How the item's filled areas (lettering, logos, codes) are engraved where a decal does not say: as the CAM "
      "tab's Outline filled regions says, always cleared, or always outlined to paint in."));
  top_rows_->addRow(QStringLiteral("Filled areas"), fill_finish_);

  stock_ = wide_combo("item_stock", top);
  stock_->setToolTip(QStringLiteral("The design stock this item is cut from: the default, or another the Setup tab lists."));
  top_rows_->addRow(QStringLiteral("Stock"), stock_);

  // The roles have a form of their own inside one spanning row, so refresh_roles can rebuild them
  // and hide them as a whole without disturbing the rows around them.
  roles_box_ = new QWidget(top);
  roles_box_->setObjectName(QStringLiteral("stock_roles"));
  roles_ = new QFormLayout(roles_box_);
  set_up_form(roles_);
  top_rows_->addRow(roles_box_);

  auto* bottom = new QWidget(this);
  auto* bottom_column = new QVBoxLayout(bottom);
  bottom_column->setContentsMargins(0, 0, 0, 0);
  readouts_ = new QVBoxLayout();
  bottom_column->addLayout(readouts_);
  auto* buttons = new QHBoxLayout();
  QPushButton* duplicate = button(QStringLiteral("Duplicate"), "duplicate", bottom);
  duplicate->setToolTip(QStringLiteral(
      "Add a copy of this item: the same product, dimensions, quantity, artwork and in-job state, after the last "
      "item."));
  QPushButton* remove = button(QStringLiteral("Remove"), "remove", bottom);
  remove->setToolTip(QStringLiteral("Remove this item from the cut list."));
  buttons->addWidget(duplicate, 1);
  buttons->addWidget(remove, 1);
  bottom_column->addLayout(buttons);

  // The form reports an edit as text and number together, and the kind decides which of the two is
  // passed on. The closure keeps a reference to events, so that object has to outlive the card.
  form_ = new ParamForm(
      true,
      [&events](std::string_view key, std::uint8_t kind, std::string_view text, double number) {
        if (kind == field_kind::number) {
          events.item_param_number(key, number);
        } else if (kind == field_kind::list) {
          events.item_param_list(key, text);
        } else {
          events.item_param_text(key, text);
        }
      },
      this);
  form_->set_item_tab(to_qstring(panel.tab), top, bottom);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(form_);

  // QComboBox emits activated when the user picks an entry, not when code sets the index, so the
  // selections made in refresh do not come back as edits.
  QObject::connect(presets_, &QComboBox::activated, this, [this](int index) {
    raise_event([&] { events_.item_preset(index); });
    // The list is a menu of sizes, not a state: it goes back to "Choose…".
    const QSignalBlocker blocked(presets_);
    presets_->setCurrentIndex(-1);
  });
  // Unlike activated and clicked, valueChanged also fires when code changes the value. That is why
  // refresh writes this field through show_design_value and not with a plain setValue.
  QObject::connect(quantity_, &QSpinBox::valueChanged, this,
                   [this](int quantity) { raise_event([&] { events_.item_quantity(quantity); }); });
  QObject::connect(fits_in_, &QComboBox::activated, this,
                   [this](int index) { raise_event([&] { events_.item_fits_in(index); }); });
  // Uses clicked and not toggled, since setChecked in refresh emits toggled as well. Ticking the
  // box sends "full_height", clearing it sends "stacked".
  QObject::connect(full_height_, &QCheckBox::clicked, this, [this](bool checked) {
    raise_event([&] { events_.item_action(checked ? "full_height" : "stacked"); });
  });
  QObject::connect(stock_, &QComboBox::activated, this,
                   [this](int index) { raise_event([&] { events_.item_stock(index); }); });
  QObject::connect(fill_finish_, &QComboBox::activated, this, [this](int index) {
    static constexpr const char* finishes[] = {"inherit", "fill", "outline"};
    // Keeps the table read in range, as Qt uses -1 for no entry. Index 1, "Cleared", is sent as
    // "fill_finish:fill".
    if (index < 0 || index > 2) return;
    const std::string action = std::string("fill_finish:") + finishes[index];
    raise_event([&] { events_.item_action(action); });
  });
  for (QPushButton* b : {duplicate, remove}) {
    QObject::connect(b, &QPushButton::clicked, this, [this, b] {
      // The object name is the action, "duplicate" or "remove". The closure below refers to this
      // local string, so raise_event has to run it before returning; the same holds for the other
      // closures here that capture by reference.
      const std::string name = to_utf8(b->objectName());
      raise_event([&] { events_.item_action(name); });
    });
  }
}

ItemCard::~ItemCard() = default;

void ItemCard::refresh(const ItemPanel& panel) {
  // An answer to an earlier keystroke never replaces the keys typed since;
  // the answer to the edit's last one follows. The card's owner gives up an
  // edit before it shows another item here.
  quantity_->show_design_value(panel.quantity);
  id_ = panel.id;

  // takeAt hands the layout item to the caller and leaves its widget alone, so both are deleted
  // here. The labels have no connections that could lead to this refresh, so they need no detour
  // through discard.
  while (QLayoutItem* item = readouts_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The readouts layout is nested in the column of the bottom widget, and parentWidget finds that
  // widget through the outer layout.
  QWidget* readouts_parent = readouts_->parentWidget();
  for (const ItemReadout& readout : panel.readouts) {
    const QString label = to_qstring(readout.label);
    const QString value = to_qstring(readout.value);
    auto* line = new QLabel(readouts_parent);
    line->setTextFormat(Qt::RichText);
    // Label and value are escaped because the line is rich text: a value such as "3 < 4" would
    // otherwise be read as markup. Both go into one arg call, so a "%2" inside the label stays as
    // it is and is not filled with the value.
    line->setText(QStringLiteral("<b>%1</b>: %2").arg(label.toHtmlEscaped(), value.toHtmlEscaped()));
    // Keeps the unescaped text beside the markup, so the line can be read back without parsing
    // HTML.
    line->setProperty("plain", QStringLiteral("%1: %2").arg(label, value));
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: #666;"));
    readouts_->addWidget(line);
  }
  for (const std::string& warning : panel.warnings) {
    const QString text = to_qstring(warning);
    auto* line = new QLabel(readouts_parent);
    // A QLabel guesses the format by default, so a warning that contains something like a tag
    // could be shown as markup.
    line->setTextFormat(Qt::PlainText);
    line->setText(text);
    line->setProperty("plain", text);
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: #8a6d00;"));
    readouts_->addWidget(line);
  }

  {
    const QSignalBlocker blocked(presets_);
    set_items(presets_, panel.presets);
    // Filling the list may have selected its first size. Without this the box would show that size
    // as if it were the item's state, in place of "Choose…".
    presets_->setCurrentIndex(-1);
  }
  top_rows_->setRowVisible(presets_, !panel.presets.empty());

  {
    const QSignalBlocker blocked(fits_in_);
    fits_in_->clear();
    // "Nothing" takes entry 0 and moves the boxes up by one: fits_in -1 selects entry 0, and box 2
    // selects entry 3. The activated handler sends the entry's index unchanged, so the receiver of
    // item_fits_in gets the shifted number.
    fits_in_->addItem(QStringLiteral("Nothing"));
    for (const std::string& box : panel.boxes) fits_in_->addItem(to_qstring(box));
    select(fits_in_, panel.fits_in + 1);
  }
  top_rows_->setRowVisible(fits_in_, panel.fits_in_shown);

  {
    const QSignalBlocker blocked(full_height_);
    // full_height has three cases: a negative value hides the row, 1 ticks the box, and any other
    // value shows it unticked. It can be changed only while the item goes in a box.
    full_height_->setChecked(panel.full_height == 1);
    full_height_->setEnabled(panel.fits_in >= 0);
  }
  top_rows_->setRowVisible(full_height_, panel.full_height >= 0);

  {
    const QSignalBlocker blocked(fill_finish_);
    select(fill_finish_, panel.fill_finish);
  }

  {
    const QSignalBlocker blocked(stock_);
    stock_->clear();
    for (std::size_t i = 0; i < panel.stocks.size(); ++i) {
      const QString name = to_qstring(panel.stocks[i]);
      // The suffix is for display alone. The choice is sent as an index, so the altered text never
      // has to be turned back into a stock name.
      stock_->addItem(i == 0 ? QStringLiteral("%1 (default)").arg(name) : name);
    }
    select(stock_, panel.stock);
  }
  // With fewer than two stocks there is nothing to choose, so the row is hidden.
  top_rows_->setRowVisible(stock_, panel.stocks.size() >= 2);
  refresh_roles(panel);

  form_->set_fields(panel.fields);
  // Has to come last: the role rows and the product's fields may just have been replaced, and both
  // the focus order and the label widths are taken from the widgets as they now stand.
  line_up_rows();
}

// Gathers the focusable widgets in screen order and the captions beside them, hands the first to
// the form for the Tab order and gives the second one common width. It keeps nothing between
// calls, so it can follow each refresh.
void ItemCard::line_up_rows() {
  // Tab follows the screen: the card's tab bar, its own rows, the product's
  // fields, the buttons below them.
  std::vector<QWidget*> rows{quantity_, presets_, fits_in_, full_height_, fill_finish_, stock_};
  std::vector<QLabel*> labels;
  // full_height_ is in the focus order but not here, because its row is the check box alone, with
  // its text inside and no caption. The casts give the list a single element type.
  for (QWidget* field : {static_cast<QWidget*>(quantity_), static_cast<QWidget*>(presets_),
                         static_cast<QWidget*>(fits_in_), static_cast<QWidget*>(fill_finish_),
                         static_cast<QWidget*>(stock_)}) {
    if (auto* label = qobject_cast<QLabel*>(top_rows_->labelForField(field))) labels.push_back(label);
  }
  for (int j = 0; j < roles_->rowCount(); ++j) {
    if (QLayoutItem* field = roles_->itemAt(j, QFormLayout::FieldRole); field != nullptr && field->widget() != nullptr)
      rows.push_back(field->widget());
    if (QLayoutItem* label = roles_->itemAt(j, QFormLayout::LabelRole); label != nullptr)
      if (auto* text = qobject_cast<QLabel*>(label->widget())) labels.push_back(text);
  }
  // The two buttons are not members, so they are looked up by the object names given in the
  // constructor.
  form_->order_focus(rows, {findChild<QWidget*>(QStringLiteral("duplicate")), findChild<QWidget*>(QStringLiteral("remove"))});

  // One label column for the card's rows, the stock roles and the product's
  // fields, so every field starts at one x: as wide as the widest label, long
  // captions wrapping within it.
  const std::vector<QLabel*> captions = form_->item_tab_captions();
  labels.insert(labels.end(), captions.begin(), captions.end());
  // The cap follows the font. With an average character width of 7 it is 112: captions that want
  // 60, 90 and 140 give a column of 112, while 60 and 90 alone give 90.
  const int widest = 16 * fontMetrics().averageCharWidth();
  int column = 0;
  for (QLabel* label : labels) column = std::max(column, std::min(label->sizeHint().width(), widest));
  for (QLabel* label : labels) label->setFixedWidth(column);
}

// Works in two steps: the rows are rebuilt only when the role names changed, then the entries and
// selections of each box are renewed in any case. A box therefore survives a refresh that only
// brings other stocks.
void ItemCard::refresh_roles(const ItemPanel& panel) {
  if (panel.stock_roles != role_names_) {
    while (roles_->rowCount() > 0) {
      // takeRow removes the row without deleting anything, where removeRow would delete its
      // widgets at once. One of these boxes may be the sender of the signal that led here, so the
      // widgets go through discard and only the layout items are deleted directly.
      const QFormLayout::TakeRowResult row = roles_->takeRow(0);
      for (QLayoutItem* item : {row.labelItem, row.fieldItem}) {
        if (item == nullptr) continue;
        if (QWidget* widget = item->widget()) discard(widget);
        delete item;
      }
    }
    for (std::size_t j = 0; j < panel.stock_roles.size(); ++j) {
      auto* box = new QComboBox(roles_box_);
      box->setObjectName(QStringLiteral("stock_role_%1").arg(j));
      box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
      box->setMinimumContentsLength(8);
      // The role is sent as its position in stock_roles, copied into the closure. This stays right
      // because a change in the names or their order rebuilds the rows.
      const auto role = static_cast<std::int32_t>(j);
      QObject::connect(box, &QComboBox::activated, this,
                       [this, role](int index) { raise_event([&] { events_.item_stock_role(role, index); }); });
      auto* caption = new QLabel(to_qstring(panel.stock_roles[j]), roles_box_);
      caption->setTextFormat(Qt::PlainText);
      roles_->addRow(caption, box);
    }
    // Remembered for the comparison at the next refresh, which decides whether the rows can stay.
    role_names_ = panel.stock_roles;
  }
  for (int j = 0; j < roles_->rowCount(); ++j) {
    QLayoutItem* field = roles_->itemAt(j, QFormLayout::FieldRole);
    auto* box = field != nullptr ? qobject_cast<QComboBox*>(field->widget()) : nullptr;
    if (box == nullptr) continue;
    const QSignalBlocker blocked(box);
    box->clear();
    // Entry 0 stands for no stock of its own, so stock n is entry n + 1, and the activated handler
    // sends that entry number as it is.
    box->addItem(QStringLiteral("As the item"));
    for (const std::string& stock : panel.stocks) box->addItem(to_qstring(stock));
    const auto index = static_cast<std::size_t>(j);
    // role_stocks already counts in entries, so no 1 is added here, unlike for fits_in_: 0 is "As
    // the item" and 2 is the second stock. A role beyond the end of the list falls back to 0.
    select(box, index < panel.role_stocks.size() ? panel.role_stocks[index] : 0);
  }
  top_rows_->setRowVisible(roles_box_, panel.stocks.size() >= 2 && !panel.stock_roles.empty());
}

// ---------------------------------------------------------------------------
// The part card

namespace {

// Builds names such as "mount_7_x" for mount 7. build_rows sets them and refresh looks the fields
// up by them, so both have to use this function.
QString mount_name(std::int32_t id, const char* field) {
  return QStringLiteral("mount_%1_%2").arg(id).arg(QString::fromLatin1(field));
}

// One number field of a mount. The field text serves both as the last part of the object name and
// as the key sent with mount_edit; the caption is UTF-8, since it may hold a degree sign.
struct MountNumber {
  const char* field;
  const char* caption;
  double minimum;
  double maximum;
};

// The order has to match the values array in PartCard::refresh, which pairs the two by position.
// An entry added here needs its value added there at the same place.
constexpr MountNumber mount_numbers[] = {
    {"diameter", "Diameter (mm)", 0.1, 10000},  {"length", "Slot length (mm)", 0, 10000},
    {"angle", "Slot angle (°)", -360, 360},     {"x", "X (mm)", -10000, 10000},
    {"y", "Y (mm)", -10000, 10000},
};

}  // namespace

PartCard::PartCard(DecalEvents& events, QWidget* parent) : QWidget(parent), events_(events) {
  setObjectName(QStringLiteral("part_card"));
  auto* column = new QVBoxLayout(this);
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  title_->setStyleSheet(QStringLiteral("font-weight: bold;"));
  column->addWidget(title_);
  auto* branding = new QLabel(QStringLiteral("Add branding (a QR code, text, or SVG) to this part."), this);
  branding->setWordWrap(true);
  column->addWidget(branding);
  QPushButton* add_decal = button(QStringLiteral("+ Add decal"), "add_decal", this);
  column->addWidget(add_decal);
  auto* heading = new QLabel(QStringLiteral("Mounting holes and slots"), this);
  heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
  column->addWidget(heading);
  mounts_ = new QVBoxLayout();
  column->addLayout(mounts_);
  QPushButton* add_mount = button(QStringLiteral("+ Add hole"), "add_mount", this);
  add_mount->setToolTip(QStringLiteral("A 4 mm hole at the part's centre: set its size, slot and place below."));
  column->addWidget(add_mount);

  QObject::connect(add_decal, &QPushButton::clicked, this, [this] { raise_event([&] { events_.part_add_decal(); }); });
  // There is no mount to name yet, so the id is -1, and the 0 only fills the value argument.
  QObject::connect(add_mount, &QPushButton::clicked, this,
                   [this] { raise_event([&] { events_.mount_edit(-1, "add", 0); }); });
}

PartCard::~PartCard() = default;

// Replaces all mount rows and records their ids in the same order, so row n, row_ids_[n] and
// panel.mounts[n] belong together. The number fields and the selected place are left for refresh
// to fill.
void PartCard::build_rows(const PartPanel& panel) {
  while (QLayoutItem* item = mounts_->takeAt(0)) {
    // The row may hold the Remove button or the field whose signal led here, so it must not be
    // deleted on the spot.
    if (QWidget* widget = item->widget()) discard(widget);
    delete item;
  }
  row_ids_.clear();
  for (const MountRow& mount : panel.mounts) {
    const std::int32_t id = mount.id;
    auto* row = new QWidget(this);
    row->setProperty("mount", id);
    auto* form = new QFormLayout(row);
    set_up_form(form);

    QComboBox* spot = wide_combo("", row);
    spot->setObjectName(mount_name(id, "spot"));
    set_items(spot, panel.spots);
    form->addRow(QStringLiteral("Place"), spot);
    QObject::connect(spot, &QComboBox::activated, this,
                     [this, id](int index) { raise_event([&] { events_.mount_edit(id, "spot", index); }); });

    for (const MountNumber& number : mount_numbers) {
      NumberField* field = number_field(mount_name(id, number.field), number.minimum, number.maximum, 1, row);
      form->addRow(QString::fromUtf8(number.caption), field);
      // The id and the field name are copied into the closure, because the MountRow belongs to the
      // panel and need not exist when the signal fires. The name points into the constant table,
      // which lasts as long as the program.
      QObject::connect(field, &QDoubleSpinBox::valueChanged, this, [this, id, name = number.field](double value) {
        raise_event([&] { events_.mount_edit(id, name, value); });
      });
    }

    QPushButton* remove = button(QStringLiteral("Remove"), "", row);
    remove->setObjectName(mount_name(id, "remove"));
    form->addRow(remove);
    QObject::connect(remove, &QPushButton::clicked, this,
                     [this, id] { raise_event([&] { events_.mount_edit(id, "remove", 0); }); });

    mounts_->addWidget(row);
    row_ids_.push_back(id);
  }
}

// Settles first whether the rows can stay, then writes the panel's values into them. The lookups
// by name depend on that order, since the names contain the mount ids.
void PartCard::refresh(const PartPanel& panel) {
  title_->setText(QStringLiteral("Part: ") + to_qstring(panel.name));
  // Rows are kept while the same mounts stand at the same places, so an edit
  // in progress keeps its focus; a mount with another number in a row's
  // place rebuilds them, so every edit names the mount the user sees.
  const bool same_mounts =
      std::ranges::equal(row_ids_, panel.mounts, [](std::int32_t id, const MountRow& m) { return id == m.id; });
  // The comparison covers length and order: ids 3, 5 against 5, 3 rebuild the rows, and so does an
  // added mount. Afterwards there are as many rows as mounts, which keeps the indexing below in
  // range.
  if (!same_mounts) build_rows(panel);

  for (int n = 0; n < mounts_->count(); ++n) {
    QWidget* row = mounts_->itemAt(n)->widget();
    const MountRow& mount = panel.mounts[static_cast<std::size_t>(n)];
    // The plain cast holds because build_rows gives each row a QFormLayout.
    auto* form = static_cast<QFormLayout*>(row->layout());
    if (auto* spot = row->findChild<QComboBox*>(mount_name(mount.id, "spot"))) {
      const QSignalBlocker blocked(spot);
      select(spot, mount.spot);
    }
    const double values[] = {mount.diameter, mount.length, mount.angle, mount.x, mount.y};
    for (std::size_t f = 0; f < std::size(mount_numbers); ++f) {
      auto* field = row->findChild<NumberField*>(mount_name(mount.id, mount_numbers[f].field));
      if (field == nullptr) continue;
      field->show_design_value(values[f]);
    }
    for (const char* axis : {"x", "y"}) {
      auto* field = row->findChild<NumberField*>(mount_name(mount.id, axis));
      if (field == nullptr) continue;
      if (auto* caption = qobject_cast<QLabel*>(form->labelForField(field))) {
        const QString name = QString::fromLatin1(axis).toUpper();
        // With a place chosen, x and y are offsets from it, so spot 2 gives "Offset X (mm)", while
        // spot 0 gives "X (mm)". The caption is set on each refresh, because the place can change
        // while the row stays.
        caption->setText(mount.spot > 0 ? QStringLiteral("Offset %1 (mm)").arg(name)
                                        : QStringLiteral("%1 (mm)").arg(name));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The decal card

DecalCard::DecalCard(DecalEvents& events, QWidget* parent) : QWidget(parent), events_(events) {
  setObjectName(QStringLiteral("decal_card"));
  auto* column = new QVBoxLayout(this);
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  title_->setStyleSheet(QStringLiteral("font-weight: bold;"));
  column->addWidget(title_);
  auto* form = new QFormLayout();
  set_up_form(form);
  column->addLayout(form);

  kind_ = combo("kind", this);
  form->addRow(QStringLiteral("Kind"), kind_);
  face_ = combo("face", this);
  face_->addItems({QStringLiteral("Front"), QStringLiteral("Back")});
  form->addRow(QStringLiteral("Face"), face_);

  // Made without a parent, like the other fields that share a row; side_by_side gives them one a
  // few lines later.
  payload_ = new TextField();
  payload_->setObjectName(QStringLiteral("payload"));
  // A text decal's line breaks make a block of lines; a code may hold them.
  payload_->keep_line_breaks(true);
  choose_svg_ = button(QStringLiteral("Choose SVG…"), "choose_svg", nullptr);
  payload_caption_ = new QLabel(this);
  payload_caption_->setTextFormat(Qt::PlainText);
  form->addRow(payload_caption_, side_by_side(payload_, choose_svg_, this));

  font_ = combo("font", nullptr);
  choose_font_ = button(QStringLiteral("Choose font…"), "choose_font", nullptr);
  font_row_ = side_by_side(font_, choose_font_, this);
  form->addRow(QStringLiteral("Font"), font_row_);

  qr_level_ = combo("qr_level", nullptr);
  // For the two QR boxes the entry's text is the data: it is sent as it stands and refresh finds
  // it by exact match. Changing the wording here changes the value, not just the display.
  qr_level_->addItems({QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("Q"), QStringLiteral("H")});
  qr_encoding_ = combo("qr_encoding", nullptr);
  qr_encoding_->addItems({QStringLiteral("compact"), QStringLiteral("verbatim")});
  qr_row_ = side_by_side(qr_level_, qr_encoding_, this);
  form->addRow(QStringLiteral("QR"), qr_row_);

  spot_ = combo("spot", this);
  form->addRow(QStringLiteral("Placement"), spot_);
  margin_ = number_field(QStringLiteral("margin"), 0, 10000, 0.5, this);
  form->addRow(QStringLiteral("Margin"), margin_);
  anchor_ = combo("anchor", this);
  form->addRow(QStringLiteral("Anchor"), anchor_);
  offset_x_ = number_field(QStringLiteral("offset_x"), -10000, 10000, 0.5, nullptr);
  offset_y_ = number_field(QStringLiteral("offset_y"), -10000, 10000, 0.5, nullptr);
  form->addRow(QStringLiteral("Offset x, y"), side_by_side(offset_x_, offset_y_, this));
  x_ = number_field(QStringLiteral("x"), -10000, 10000, 0.5, nullptr);
  y_ = number_field(QStringLiteral("y"), -10000, 10000, 0.5, nullptr);
  form->addRow(QStringLiteral("Centre x, y"), side_by_side(x_, y_, this));
  width_ = number_field(QStringLiteral("width"), 0.5, 10000, 0.5, nullptr);
  height_ = number_field(QStringLiteral("height"), 0.5, 10000, 0.5, nullptr);
  form->addRow(QStringLiteral("Size w, h"), side_by_side(width_, height_, this));

  turns_ = new WholeNumberField(this);
  turns_->setObjectName(QStringLiteral("turns"));
  turns_->setRange(0, 3);
  // Stepping up from 3 goes to 0 and down from 0 to 3, as four quarter-turns end where they began.
  turns_->setWrapping(true);
  form->addRow(QStringLiteral("Quarter-turns"), turns_);
  block_ = new TextField(this);
  block_->setObjectName(QStringLiteral("block"));
  form->addRow(QStringLiteral("Block"), block_);
  fill_finish_ = combo("fill_finish", this);
  fill_finish_->addItems({QStringLiteral("As its item"), QStringLiteral("Cleared"), QStringLiteral("Outlined")});
  fill_finish_->setToolTip(QStringLiteral(
      "How the filled areas of this decal's block are engraved: as its item's filled areas, always cleared, or "
      "always outlined to paint in."));
  form->addRow(QStringLiteral("Finish"), fill_finish_);

  QPushButton* pick = button(QStringLiteral("Pick on preview"), "pick", this);
  QPushButton* remove = button(QStringLiteral("Delete decal"), "remove", this);
  column->addWidget(pick);
  column->addWidget(remove);

  QObject::connect(kind_, &QComboBox::activated, this,
                   [this](int index) { raise_event([&] { events_.decal_choice("kind", index); }); });
  for (QComboBox* box : {face_, spot_, anchor_, fill_finish_}) {
    QObject::connect(box, &QComboBox::activated, this, [this, box](int index) {
      // The object name is the key: "face", "spot", "anchor" or "fill_finish". The index is sent
      // unchanged, so the order of a box's entries matters to the receiver.
      const std::string key = to_utf8(box->objectName());
      raise_event([&] { events_.decal_choice(key, index); });
    });
  }
  QObject::connect(turns_, &QSpinBox::valueChanged, this,
                   [this](int turns) { raise_event([&] { events_.decal_choice("turns", turns); }); });
  payload_->on_finished([this](const QString& text) { send_text("payload", text); });
  block_->on_finished([this](const QString& text) { send_text("block", text); });
  // Covers picks from the list; text typed into the box arrives through the on_finished handler
  // that refresh sets on its line edit. While the box is not editable, lineEdit() is null, the
  // cast gives null and the pick is sent directly.
  QObject::connect(font_, &QComboBox::activated, this, [this] {
    const QString font = font_->currentText();
    // A named font is typed: an entry picked from the list is its text.
    if (auto* typed = dynamic_cast<TextField*>(font_->lineEdit())) {
      // Picking the font that the design already has is no change, so nothing is sent.
      if (font == typed->design_text()) return;
      typed->show_design_text(font);
    }
    send_text("font", font);
  });
  for (QComboBox* box : {qr_level_, qr_encoding_}) {
    QObject::connect(box, &QComboBox::activated, this, [this] {
      // Either box sends level and encoding together, so the receiver gets a complete QR setting
      // whichever of them changed.
      const std::string level = to_utf8(qr_level_->currentText());
      const std::string encoding = to_utf8(qr_encoding_->currentText());
      raise_event([&] { events_.decal_qr(level, encoding); });
    });
  }
  // The margin is a single number sent through the pair event, with 0 in the second place.
  QObject::connect(margin_, &QDoubleSpinBox::valueChanged, this,
                   [this](double margin) { raise_event([&] { events_.decal_pair("margin", margin, 0); }); });
  // A pair always goes whole: one field changed sends both current values.
  const struct {
    const char* key;
    NumberField* first;
    NumberField* second;
  } pairs[] = {{"offset", offset_x_, offset_y_}, {"centre", x_, y_}, {"size", width_, height_}};
  for (const auto& pair : pairs) {
    for (NumberField* field : {pair.first, pair.second}) {
      // The closure copies the key and the two field pointers, because pairs is a local array that
      // is gone once the constructor returns.
      QObject::connect(field, &QDoubleSpinBox::valueChanged, this,
                       [this, key = pair.key, first = pair.first, second = pair.second] {
                         // Both values are read before the event is raised, so the pair goes out
                         // as it stood at the change. With offsets 2 and 5, changing the first to
                         // 3 sends "offset", 3, 5.
                         const double a = first->value();
                         const double b = second->value();
                         raise_event([&] { events_.decal_pair(key, a, b); });
                       });
    }
  }
  for (QPushButton* b : {choose_svg_, choose_font_, pick, remove}) {
    QObject::connect(b, &QPushButton::clicked, this, [this, b] {
      // Sends "choose_svg", "choose_font", "pick" or "remove", taken from the button's object
      // name.
      const std::string name = to_utf8(b->objectName());
      raise_event([&] { events_.decal_action(name); });
    });
  }
}

DecalCard::~DecalCard() = default;

// The common way out for the payload, block and font texts: converts to UTF-8 and raises one
// decal_text event under the given key.
void DecalCard::send_text(const char* key, const QString& text) {
  const std::string value = to_utf8(text);
  raise_event([&] { events_.decal_text(key, value); });
}

void DecalCard::refresh(const DecalPanel& panel) {
  // Blocks the signals of all the card's descendants until the function returns, so that writing
  // the panel into the fields is not reported as user edits. The search is recursive, which brings
  // in the widgets inside the side-by-side boxes. Destroying the blockers restores the earlier
  // state.
  std::vector<QSignalBlocker> blocked;
  const QList<QWidget*> descendants = findChildren<QWidget*>();
  blocked.reserve(static_cast<std::size_t>(descendants.size()));
  for (QWidget* widget : descendants) blocked.emplace_back(widget);

  title_->setText(QStringLiteral("Decal on ") + to_qstring(panel.part));
  fill_and_select(kind_, panel.kinds, panel.kind);

  select(face_, panel.face);
  // A decal already on the back keeps the box enabled even where the back is not allowed, so the
  // user can still move it to the front.
  face_->setEnabled(panel.back_allowed || panel.face == 1);

  payload_caption_->setText(to_qstring(panel.payload_caption));
  payload_->show_design_text(to_qstring(panel.payload));
  payload_->setEnabled(panel.payload_enabled);
  choose_svg_->setVisible(panel.svg_choosable);

  const QString font = to_qstring(panel.font);
  if (font_->count() != static_cast<int>(panel.fonts.size())) set_items(font_, panel.fonts);
  // A font that is not in the list gives -1 and leaves no entry selected; in mode 2 its name is
  // still shown through the line edit below.
  font_->setCurrentIndex(font_->findText(font, Qt::MatchExactly | Qt::MatchCaseSensitive));
  // Comes before the line edit is looked at, since an editable box has one and a box that is not
  // editable has none. Turning editing off deletes the line edit, so a later return to mode 2 goes
  // through the creation below again.
  font_->setEditable(panel.font_mode == 2);
  if (panel.font_mode == 2) {
    auto* typed = dynamic_cast<TextField*>(font_->lineEdit());
    // Qt gives a newly editable box a plain QLineEdit, so the cast fails the first time and a
    // TextField takes its place. The box owns it from then on, and later refreshes in mode 2 find
    // it and add no second handler.
    if (typed == nullptr) {
      typed = new TextField(font_);
      font_->setLineEdit(typed);
      typed->on_finished([this](const QString& text) { send_text("font", text); });
    }
    // Follows the selection above, because setting the index of an editable box also rewrites its
    // text.
    typed->show_design_text(font);
  }
  choose_font_->setVisible(panel.font_mode == 2);
  // Mode 1 offers the list alone, and mode 2 adds typing and the choose button. In any other mode
  // the whole row is disabled.
  font_row_->setEnabled(panel.font_mode == 1 || panel.font_mode == 2);

  qr_row_->setEnabled(panel.qr_enabled);
  for (const auto& [box, text] : {std::pair{qr_level_, &panel.qr_level}, std::pair{qr_encoding_, &panel.qr_encoding}}) {
    const int index = box->findText(to_qstring(*text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Unlike select, a text that is not among the entries leaves the present choice standing.
    if (index >= 0) box->setCurrentIndex(index);
  }

  fill_and_select(spot_, panel.spots, panel.spot);
  margin_->show_design_value(panel.margin);
  fill_and_select(anchor_, panel.anchors, panel.anchor);

  offset_x_->show_design_value(panel.offset_x);
  offset_y_->show_design_value(panel.offset_y);
  // The two offsets are enabled separately, so a placement can leave just one of them open to
  // change.
  offset_x_->setEnabled(panel.offset_x_enabled);
  offset_y_->setEnabled(panel.offset_y_enabled);
  x_->show_design_value(panel.x);
  y_->show_design_value(panel.y);
  width_->show_design_value(panel.width);
  height_->show_design_value(panel.height);

  turns_->show_design_value(panel.turns);
  select(fill_finish_, panel.fill_finish);

  block_->show_design_text(to_qstring(panel.block));
}

}  // namespace kolvo::ui::widgets
