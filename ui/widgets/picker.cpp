/*
 * Runs the modal dialog that chooses a product: a searchable tree on the left, and on the right a
 * flat thumbnail or a solid canvas stacked in one place. The tree's rows are asked of
 * `PickerEvents` again at every change of the search text. Making a row current empties the
 * preview, records the row's key and raises `picker_selected`; the answers come back through the
 * `picker_set_*` functions. These find the running dialog through `open_picker`, which points at a
 * record on `pick_product`'s stack and is set only around `exec`. An answer whose key is not the
 * recorded one changes nothing.
 */
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "ui/canvas/canvas_widget_qt.h"
#include "ui/shell/text_qt.h"
#include "ui/widgets/frame_qt.h"
#include "ui/widgets/picker.h"
#include "ui/widgets/picker_qt.h"

namespace kolvo::ui::widgets {

namespace {

constexpr double kThumbnailMargin = 8;
// The key sits in `Qt::UserRole`, so the description needs a role of its own on the same item.
constexpr int kDescriptionRole = Qt::UserRole + 1;

// What the picker operations reach while the dialog runs. The widgets are
// held weakly: they belong to the dialog.
struct Picker {
  // Key of the tree's current row, empty on a row without one. Answers are matched against it, so
  // it has to change before the new selection is announced.
  QString current_key;
  QPointer<Thumbnail> thumbnail;
  QPointer<QLabel> note;
  QPointer<QPushButton> flat_button;
  QPointer<QPushButton> solid_button;
  // Null when the view made for the preview is not a `CanvasWidget`; `solid_view` is set either
  // way.
  QPointer<canvas::CanvasWidget> solid;
  QPointer<QWidget> solid_view;  // the canvas, or the plain stand-in without GL
};

// The one open picker; null while none is open.
Picker* open_picker = nullptr;

// The gate for answers that carry a key. One that arrives late, say for the row the user has just
// left, no longer matches and gets null, so callers must test the result.
Picker* picker_for(std::string_view key) {
  if (open_picker == nullptr || open_picker->current_key != shell::to_qstring(key)) return nullptr;
  return open_picker;
}

// Refills the tree for one search text. `rows` is read as soon as `raise_event` returns, so the
// handler has to fill it during the call; if it adds nothing, the tree stays empty.
void fill_tree(QTreeWidget* tree, PickerEvents& events, const QString& search) {
  tree->clear();  // before the rows are asked for, so nothing old stays current meanwhile
  std::vector<PickerRow> rows;
  const std::string text = shell::to_utf8(search);
  raise_event([&] { rows = events.picker_rows(text); });
  fill_picker_tree(tree, rows);
}

}  // namespace

// Turns a flat list with depths into a tree. `parents` is the chain of items from the top level
// down to the row last added, so its size is the greatest depth the next row can take. For depths
// 0, 1, 2, 1 the chain has three items when the last row comes; it is cut to one, and that row
// hangs under the first, beside the second.
void fill_picker_tree(QTreeWidget* tree, const std::vector<PickerRow>& rows) {
  tree->clear();
  std::vector<QTreeWidgetItem*> parents;
  for (const PickerRow& row : rows) {
    // A row deeper than its place allows hangs under the deepest parent there is.
    if (parents.size() > row.depth) parents.resize(row.depth);
    auto* item = parents.empty() ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(parents.back());
    item->setText(0, shell::to_qstring(row.label));
    // A row with an empty key can be current but not chosen: Add stays disabled and activating it
    // does nothing.
    item->setData(0, Qt::UserRole, shell::to_qstring(row.key));
    item->setData(0, kDescriptionRole, shell::to_qstring(row.description));
    parents.push_back(item);
  }
  tree->expandAll();
}

// `events` is kept by reference and used at each paint that has something to draw, so it must
// outlive the widget.
Thumbnail::Thumbnail(PickerEvents& events, QWidget* parent) : QWidget(parent), events_(events) {
  setObjectName(QStringLiteral("product_thumbnail"));
  setMinimumSize(380, 300);
}

// `bounds` is the area of the drawing, in the shapes' own coordinates, that the fit is computed
// from. `update` only schedules a paint, so several calls in a row may cost one.
void Thumbnail::set_shapes(std::vector<Shape> shapes, QRectF bounds) {
  shapes_ = std::move(shapes);
  bounds_ = bounds;
  update();
}

void Thumbnail::clear() { set_shapes({}, QRectF()); }

void Thumbnail::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  // Written as "not greater than zero" so that a NaN size is turned away along with zero and
  // negative ones, before any fit is asked for.
  if (shapes_.empty() || !(bounds_.width() > 0) || !(bounds_.height() > 0)) return;
  const std::array<double, 4> bounds{bounds_.x(), bounds_.y(), bounds_.width(), bounds_.height()};
  ThumbnailFit fit;
  raise_event([&] { fit = events_.thumbnail_fit(width(), height(), kThumbnailMargin, bounds); });
  // Maps a drawing point to scale * x + fit.x, and y likewise: with scale 2 and fit.x 10, a point
  // at x = 5 is painted at 20. It is set after the white fill, which has to cover the widget in
  // its own pixels.
  painter.setTransform(QTransform(fit.scale, 0, 0, fit.scale, fit.x, fit.y));
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const Shape& shape : shapes_) {
    if (shape.filled) {
      painter.fillPath(shape.path, shape.colour);
    } else {
      QPen pen(shape.colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
      // A cosmetic pen ignores the transform, so outlines stay one pixel wide however far the
      // drawing is scaled.
      pen.setCosmetic(true);
      painter.strokePath(shape.path, pen);
    }
  }
}

namespace {

// Down or Page Down in the search box goes on to the results: the tree takes
// the focus with the first product it shows current, as Down in the tree
// itself would go on from there.
class SearchToResults final : public QObject {
 public:
  SearchToResults(QTreeWidget* tree, QObject* parent) : QObject(parent), tree_(tree) {}

  // Sits on the search box and sees its keys first. Keys other than a plain Down or Page Down go
  // on to the box as usual; those two are consumed by returning true.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Down && key->key() != Qt::Key_PageDown) || key->modifiers() != Qt::NoModifier)
      return QObject::eventFilter(watched, event);
    QTreeWidgetItem* current = tree_->currentItem();
    // A current row that can be seen is kept, so going back and forth between box and tree does
    // not lose the choice.
    if (current == nullptr || current->isHidden()) {
      // `NoChildren` skips the rows that have others under them and stops at the first visible
      // leaf. With no such row the iterator gives null, and only the focus moves.
      QTreeWidgetItemIterator first(tree_, QTreeWidgetItemIterator::NotHidden | QTreeWidgetItemIterator::NoChildren);
      // This runs the dialog's `currentItemChanged` handler, so the product is announced and its
      // preview asked for just as after a click.
      if (*first != nullptr) tree_->setCurrentItem(*first);
    }
    tree_->setFocus(Qt::TabFocusReason);
    return true;
  }

 private:
  QTreeWidget* tree_;
};

}  // namespace

// Builds the dialog, runs it and returns the chosen key. Many of the connected lambdas hold
// `events` or this function's locals by reference; that holds up because the dialog is gone,
// deleted here or by its parent, before the function returns.
std::string pick_product(PickerEvents& events, std::function<void(canvas::Canvas&)> solid_painter) {
  // Held weakly: the parent may go while the dialog runs its own loop.
  QPointer<QDialog> dialog = new QDialog(dialog_parent());
  dialog->setObjectName(QStringLiteral("add_item_picker"));
  dialog->setWindowTitle(QStringLiteral("Add item"));
  dialog->resize(640, 440);
  dialog->setModal(true);

  auto* columns = new QHBoxLayout();
  auto* left = new QVBoxLayout();
  auto* search = new QLineEdit(dialog);
  search->setObjectName(QStringLiteral("product_search"));
  search->setPlaceholderText(QStringLiteral("Search products"));
  left->addWidget(search, 0);
  auto* tree = new QTreeWidget(dialog);
  tree->setObjectName(QStringLiteral("products"));
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  left->addWidget(tree, 1);
  columns->addLayout(left, 1);

  auto* right = new QVBoxLayout();
  auto* views = new QHBoxLayout();
  auto* flat_button = new QPushButton(QStringLiteral("2D"), dialog);
  flat_button->setObjectName(QStringLiteral("product_2d"));
  flat_button->setCheckable(true);
  flat_button->setChecked(true);
  auto* solid_button = new QPushButton(QStringLiteral("3D"), dialog);
  solid_button->setObjectName(QStringLiteral("product_3d"));
  solid_button->setCheckable(true);
  // Stays disabled until `picker_set_solid` reports a solid view for the current product.
  solid_button->setEnabled(false);
  auto* view_group = new QButtonGroup(dialog);
  // Checking one button unchecks the other. Code that wants the flat view back therefore only
  // checks `flat_button`: the 3D button's `toggled` signal then follows and switches the page.
  view_group->setExclusive(true);
  view_group->addButton(flat_button);
  view_group->addButton(solid_button);
  views->addWidget(flat_button);
  views->addWidget(solid_button);
  views->addStretch(1);
  right->addLayout(views, 0);

  auto* stack = new QStackedWidget(dialog);
  auto* thumbnail = new Thumbnail(events, stack);
  // The order of adding matters: the thumbnail becomes page 0 and the solid view page 1, the
  // indexes used when the 3D button toggles.
  stack->addWidget(thumbnail);
  canvas::CanvasCallbacks callbacks;
  callbacks.on_resize = [&events](int width, int height, double ratio) {
    raise_event([&] { events.mesh_resized(width, height, ratio); });
  };
  callbacks.on_expose = [&events](bool exposed) { raise_event([&] { events.mesh_exposed(exposed); }); };
  callbacks.on_press = [&events](double x, double y, int, bool, bool) {
    raise_event([&] { events.mesh_pressed(x, y); });
  };
  callbacks.on_move = [&events](double x, double y, bool any_button) {
    // Moves without a button held are dropped, so the handler hears of drags only.
    if (any_button) raise_event([&] { events.mesh_dragged(x, y); });
  };
  callbacks.on_wheel = [&events](double, double, double angle) {
    raise_event([&] { events.mesh_scrolled(angle); });
    return true;
  };
  callbacks.on_paint = [painter = std::move(solid_painter)](canvas::Canvas& canvas) {
    // The painter may be empty, as it is by default, and calling an empty `std::function` throws.
    if (painter) log::catch_logged("the 3-D preview's paint", [&] { painter(canvas); });
  };
  QWidget* solid_view = canvas::make_canvas_view(std::move(callbacks), stack);
  solid_view->setObjectName(QStringLiteral("product_solid"));
  stack->addWidget(solid_view);
  right->addWidget(stack, 1);
  auto* description = new QLabel(dialog);
  description->setObjectName(QStringLiteral("product_description"));
  // Product texts are data; as plain text, anything in them that looks like markup is shown as
  // written.
  description->setTextFormat(Qt::PlainText);
  description->setWordWrap(true);
  description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  right->addWidget(description, 0);
  auto* note = new QLabel(dialog);
  note->setObjectName(QStringLiteral("product_note"));
  note->setTextFormat(Qt::PlainText);
  note->setStyleSheet(QStringLiteral("color: #555555;"));
  right->addWidget(note, 0);
  columns->addLayout(right, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog);
  QPushButton* add = buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole);
  add->setObjectName(QStringLiteral("picker_add"));
  // Enabled only while the current row has a key.
  add->setEnabled(false);
  auto* column = new QVBoxLayout(dialog);
  column->addLayout(columns, 1);
  column->addWidget(buttons, 0);

  Picker picker;
  picker.thumbnail = thumbnail;
  picker.note = note;
  picker.flat_button = flat_button;
  picker.solid_button = solid_button;
  picker.solid = dynamic_cast<canvas::CanvasWidget*>(solid_view);
  picker.solid_view = solid_view;

  QDialog* d = dialog;
  search->installEventFilter(new SearchToResults(tree, search));
  QObject::connect(search, &QLineEdit::textChanged, d,
                   [tree, &events](const QString& text) { fill_tree(tree, events, text); });
  // Order matters here: the old product's shapes, note and 3D state are cleared and the new key is
  // recorded before `picker_selected` is raised. The handler may answer inside that call, and an
  // answer given earlier would be dropped for its key or wiped by the clearing.
  QObject::connect(tree, &QTreeWidget::currentItemChanged, d, [&, add](QTreeWidgetItem* current) {
    const QString key = current != nullptr ? current->data(0, Qt::UserRole).toString() : QString();
    const QString text = current != nullptr ? current->data(0, kDescriptionRole).toString() : QString();
    add->setEnabled(!key.isEmpty());
    description->setText(text);
    picker.current_key = key;
    thumbnail->clear();
    note->clear();
    // The last product may have been left in 3D; this brings the thumbnail page back before the 3D
    // button is disabled.
    flat_button->setChecked(true);
    solid_button->setEnabled(false);
    if (!key.isEmpty()) {
      const std::string chosen = shell::to_utf8(key);
      raise_event([&] { events.picker_selected(chosen); });
    }
  });
  // Enter or a double click on a product accepts at once, like Add.
  QObject::connect(tree, &QTreeWidget::itemActivated, d, [d](QTreeWidgetItem* item) {
    if (item != nullptr && !item->data(0, Qt::UserRole).toString().isEmpty()) d->accept();
  });
  QObject::connect(solid_button, &QPushButton::toggled, d,
                   [stack](bool checked) { stack->setCurrentIndex(checked ? 1 : 0); });
  QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);

  // Filled before `open_picker` is set, so a `picker_set_*` call made during this first fill is
  // dropped.
  fill_tree(tree, events, QString());
  open_picker = &picker;
  // Runs a nested event loop. If the parent is destroyed meanwhile it takes the dialog along, and
  // the `QPointer` turns null.
  const int answer = dialog->exec();
  // `picker` is a local, so the pointer has to be cleared before this function returns.
  open_picker = nullptr;
  raise_event([&] { events.mesh_closed(); });
  std::string chosen;
  // The dialog is tested first: `tree` is its child, and the raw pointer is dangling once the
  // dialog has gone.
  if (dialog != nullptr && answer == QDialog::Accepted && tree->currentItem() != nullptr) {
    chosen = shell::to_utf8(tree->currentItem()->data(0, Qt::UserRole).toString());
  }
  // Does nothing if the parent has deleted the dialog already.
  delete dialog.data();
  return chosen;
}

// Builds one path per shape from flat x, y pairs. `ring_starts` counts points, not numbers: with
// 14 numbers (7 points) and starts 0 and 4, the rings are points 0 to 3 and 4 to 6. The odd-even
// rule makes a ring inside another a hole.
void picker_set_shapes(std::string_view key, std::vector<FlatShape> shapes, double x, double y, double width,
                       double height) {
  Picker* picker = picker_for(key);
  if (picker == nullptr || picker->thumbnail == nullptr) return;
  std::vector<Thumbnail::Shape> painted;
  painted.reserve(shapes.size());
  for (const FlatShape& shape : shapes) {
    Thumbnail::Shape one;
    one.path.setFillRule(Qt::OddEvenFill);
    // Whole points only; a last x without its y is left out.
    const std::size_t count = shape.points.size() / 2;
    for (std::size_t ring = 0; ring < shape.ring_starts.size(); ++ring) {
      const std::size_t start = shape.ring_starts[ring];
      // A start past the points, or a list out of order, leaves that ring out
      // rather than reading beyond the points.
      const std::size_t end =
          std::min<std::size_t>(ring + 1 < shape.ring_starts.size() ? shape.ring_starts[ring + 1] : count, count);
      if (start >= end) continue;
      // `moveTo` begins a new subpath, which keeps the rings apart. Filling closes each one by
      // itself, while an outline is stroked only along the points given.
      one.path.moveTo(shape.points[2 * start], shape.points[2 * start + 1]);
      for (std::size_t i = start + 1; i < end; ++i) one.path.lineTo(shape.points[2 * i], shape.points[2 * i + 1]);
    }
    // Keeps the low 24 bits as red, green and blue: 0x80FF0000 gives plain red, drawn opaque.
    one.colour = QColor::fromRgb(shape.color & 0xFFFFFFu);
    one.colour.setAlpha(255);
    one.filled = shape.filled;
    painted.push_back(std::move(one));
  }
  picker->thumbnail->set_shapes(std::move(painted), QRectF(x, y, width, height));
}

void picker_set_note(std::string_view key, std::string_view text) {
  Picker* picker = picker_for(key);
  if (picker != nullptr && picker->note != nullptr) picker->note->setText(shell::to_qstring(text));
}

// Turning the view on only enables the button and leaves the page as it is. Turning it off also
// checks the 2D button, or the solid page would stay in front with its button disabled.
bool picker_set_solid(std::string_view key, bool available) {
  Picker* picker = picker_for(key);
  if (picker == nullptr) return false;
  if (picker->solid_button != nullptr) picker->solid_button->setEnabled(available);
  if (!available && picker->flat_button != nullptr) picker->flat_button->setChecked(true);
  return true;
}

// Takes no key: it acts on whichever picker is open.
void picker_request_solid_frame() {
  if (open_picker != nullptr && open_picker->solid != nullptr) open_picker->solid->request_frame();
}

std::string picker_solid_failure() {
  if (open_picker == nullptr || open_picker->solid_view == nullptr) return {};
  return canvas::canvas_view_failure(open_picker->solid_view);
}

}  // namespace kolvo::ui::widgets
