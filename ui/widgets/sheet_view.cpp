// The sheet view keeps one drag at a time: a left or middle press starts it,
// the release of that same button ends it, so a second button pressed mid-drag
// can neither restart nor end it. Only the left button reports where it went
// down and came up; the middle one only pans.
#include <QAccessible>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "ui/canvas/canvas_widget_qt.h"
#include "ui/core/action_keys.h"
#include "ui/shell/text_qt.h"
#include "ui/widgets/sheet_view_qt.h"

namespace kolvo::ui::widgets {

namespace {

// `drag_button_` stores these numbers and uses 0 for "no drag", so a button that can start a drag
// must never be given the number 0.
constexpr int kLeft = 1;
constexpr int kMiddle = 2;

const char* const kNoBackTip = "Only a board engraved on both faces has a back to show";
const char* const kBackTip = "The boards turned over end for end, with their backs";

}  // namespace

SheetView::SheetView(SheetEvents& events, ShellEvents& shell, LayoutEvents& layout, QWidget* parent)
    : QWidget(parent), events_(events), shell_(shell), layout_(layout) {
  setObjectName(QStringLiteral("sheet"));
  // The callbacks are all set before `make_canvas_view`, because they are moved into it. The
  // pointer ones go through the public `pointer_` methods, so the drag rules hold for a caller of
  // those methods as well.
  canvas::CanvasCallbacks callbacks;
  callbacks.on_resize = [this](int width, int height, double ratio) {
    raise_event([&] { events_.sheet_resized(width, height, ratio); });
  };
  callbacks.on_expose = [this](bool exposed) { raise_event([&] { events_.sheet_exposed(exposed); }); };
  callbacks.on_press = [this](double x, double y, int button, bool, bool) { pointer_pressed(x, y, button); };
  callbacks.on_move = [this](double x, double y, bool any_button) { pointer_moved(x, y, any_button); };
  callbacks.on_release = [this](double x, double y, int button, bool, bool) { pointer_released(x, y, button); };
  callbacks.on_wheel = [this](double x, double y, double delta) {
    raise_event([&] { events_.sheet_wheel(x, y, delta); });
    return true;  // the sheet zooms: the wheel never scrolls what is around it
  };
  callbacks.on_paint = [this](canvas::Canvas& canvas) {
    // The painter is looked up at each paint, so it may be set after construction. A paint that
    // comes earlier is skipped, since calling an empty `std::function` throws.
    if (painter_) log::catch_logged("the sheet's paint", [&] { painter_(canvas); });
  };
  canvas_view_ = canvas::make_canvas_view(std::move(callbacks), this);
  canvas_widget_ = dynamic_cast<canvas::CanvasWidget*>(canvas_view_);
  canvas_view_->setObjectName(QStringLiteral("sheet_canvas"));
  canvas_view_->setAccessibleName(QStringLiteral("Sheet preview"));
  canvas_view_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The setters use the toolbar's controls without a null check, so the controls have to exist
  // before the constructor ends.
  column->addWidget(build_toolbar(), 0);
  column->addWidget(canvas_view_, 1);
}

// The signals are picked by who can cause them. `clicked` and `activated` come from the user
// alone, so the face buttons and the stock box can be set from code without an event going out.
// The tick box uses `toggled`, which also fires for `setChecked`, so `set_manual_layout` has to
// block it.
QWidget* SheetView::build_toolbar() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  front_ = new QToolButton(bar);
  front_->setObjectName(QString::fromLatin1(action_keys::kSheetFront));
  front_->setText(QStringLiteral("Front"));
  front_->setCheckable(true);
  front_->setChecked(true);
  front_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  back_ = new QToolButton(bar);
  back_->setObjectName(QString::fromLatin1(action_keys::kSheetBack));
  back_->setText(QStringLiteral("Back"));
  back_->setCheckable(true);
  back_->setEnabled(false);
  back_->setToolTip(QString::fromUtf8(kNoBackTip));
  back_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  faces_ = new QButtonGroup(bar);
  // With an exclusive group, checking one face unchecks the other, and a click on the checked face
  // leaves it checked.
  faces_->setExclusive(true);
  faces_->addButton(front_);
  faces_->addButton(back_);
  for (QToolButton* face : {front_, back_}) {
    connect(face, &QToolButton::clicked, this, [this, face] {
      // The object name doubles as the action key sent to the shell, so renaming a face button
      // changes which action it raises.
      const std::string key = shell::to_utf8(face->objectName());
      raise_event([&] { shell_.action(key); });
    });
  }
  back_caption_ =
      new QLabel(QStringLiteral("Seen from behind: each board turned over end for end, as its back is engraved"), bar);
  // The sentence is long. Ignoring its width hint keeps it from forcing a wide toolbar, and it is
  // cut off when space is short.
  back_caption_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  back_caption_->hide();
  stock_label_ = new QLabel(QStringLiteral("Stock"), bar);
  stock_ = new QComboBox(bar);
  stock_->setObjectName(QStringLiteral("sheet_stock"));
  stock_->setToolTip(QStringLiteral("The stock whose boards the sheet and the layout show"));
  stock_label_->setBuddy(stock_);
  stock_label_->hide();
  stock_->hide();
  connect(stock_, &QComboBox::activated, this, [this](int index) {
    raise_event([&] { events_.sheet_stock(index); });
  });
  // Here rather than in the Layout tab, which shows only in manual layout:
  // the switch into it has to be reachable from the automatic one.
  manual_ = new QCheckBox(QStringLiteral("Manual layout"), bar);
  manual_->setObjectName(QStringLiteral("manual_layout"));
  manual_->setToolTip(QStringLiteral("Place the shown stock's pieces by hand in the Layout tab"));
  connect(manual_, &QCheckBox::toggled, this, [this](bool on) { raise_event([&] { layout_.layout_toggle(on); }); });
  row->addWidget(front_);
  row->addWidget(back_);
  row->addWidget(back_caption_, 1);
  // While the caption is shown, its stretch of 1 takes the spare width. While it is hidden, this
  // spacer takes it, so the controls after it stay at the right edge.
  row->addStretch(0);
  row->addWidget(manual_);
  row->addWidget(stock_label_);
  row->addWidget(stock_);
  return bar;
}

void SheetView::set_manual_layout(bool manual) {
  // Without the block, a state coming from the logic would go straight back to it as a
  // `layout_toggle`. The earlier block state is restored, not simply cleared, so that a caller's
  // own block survives.
  const bool was_blocked = manual_->blockSignals(true);
  manual_->setChecked(manual);
  manual_->blockSignals(was_blocked);
}

// Checking the wanted button is enough, as the group unchecks the other. Any face but 0 counts as
// the back. The two arguments are not compared, so the caller has to pass a face that agrees with
// `has_back`.
void SheetView::set_face(std::uint8_t face, bool has_back) {
  back_->setEnabled(has_back);
  back_->setToolTip(QString::fromUtf8(has_back ? kBackTip : kNoBackTip));
  (face == 0 ? front_ : back_)->setChecked(true);
  back_caption_->setVisible(face != 0);
}

void SheetView::set_stocks(const std::vector<std::string>& names, std::int32_t current) {
  const bool was_blocked = stock_->blockSignals(true);
  // Adding the first name to an empty box makes row 0 current, so the wanted row is set after the
  // whole list is in. For two names and `current` 1, the box goes from no row to 0 and then to 1.
  // A `current` of -1 leaves nothing selected.
  stock_->clear();
  for (const std::string& name : names) stock_->addItem(shell::to_qstring(name));
  stock_->setCurrentIndex(current);
  const bool choosable = names.size() >= 2;
  stock_label_->setVisible(choosable);
  stock_->setVisible(choosable);
  stock_->blockSignals(was_blocked);
}

void SheetView::request_frame() {
  if (canvas_widget_ != nullptr) canvas_widget_->request_frame();
}

void SheetView::pointer_pressed(double x, double y, int button) {
  // Position and button are stored before the event goes out, so the handler finds the drag
  // already under way.
  if ((button != kLeft && button != kMiddle) || drag_button_ != 0) return;
  last_x_ = x;
  last_y_ = y;
  drag_button_ = button;
  if (button == kLeft) raise_event([&] { events_.sheet_press(x, y); });
}

// Each pan is the step since the last move, not the distance from the press. After a press at (10,
// 10), a move to (14, 9) pans by (4, -1), and a further move to (15, 9) pans by (1, 0). Left and
// middle drags pan alike. Moves outside a drag need not store the position, as the next press sets
// it afresh.
void SheetView::pointer_moved(double x, double y, bool any_button) {
  if (!any_button || drag_button_ == 0) return;
  const double dx = x - last_x_;
  const double dy = y - last_y_;
  last_x_ = x;
  last_y_ = y;
  raise_event([&] { events_.sheet_pan(dx, dy); });
}

void SheetView::pointer_released(double x, double y, int button) {
  // 0 is tested by itself because it would equal `drag_button_` when no drag is on.
  if (button == 0 || button != drag_button_) return;
  drag_button_ = 0;
  // The release is reported even if the pointer panned since the press, so telling a click from a
  // drag is left to the handler. The drag is already over by then.
  if (button == kLeft) raise_event([&] { events_.sheet_release(x, y); });
}

// The banner and its review dialog are built once and reused; `set_items` only changes the text
// and the rows. A Remove button just raises its index: its row stays until the next `set_items`.
KeptAside::KeptAside(ShellEvents& events, QWidget* parent) : QWidget(parent), events_(events) {
  setObjectName(QStringLiteral("kept_aside"));
  // A plain `QWidget` subclass does not paint a style sheet's background without this attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("background-color: #fff4ce; padding: 4px 6px;"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  banner_ = new QLabel(this);
  banner_->setTextFormat(Qt::PlainText);
  banner_->setWordWrap(true);
  row->addWidget(banner_, 1);
  auto* review_button = new QPushButton(QStringLiteral("Review…"), this);
  review_button->setObjectName(QStringLiteral("kept_review"));
  row->addWidget(review_button, 0);

  review_ = new QDialog(this);
  review_->setObjectName(QStringLiteral("kept_aside_review"));
  review_->setWindowTitle(QStringLiteral("Kept-aside items"));
  review_->setMinimumWidth(480);
  auto* column = new QVBoxLayout(review_);
  auto* intro = new QLabel(QStringLiteral("These items are off the cut list and are saved back unchanged. Remove one "
                                          "to leave it out of the next save."),
                           review_);
  intro->setWordWrap(true);
  column->addWidget(intro);
  // The rows have a layout of their own, so `set_items` can empty it without touching the intro
  // above or the Close button below.
  rows_ = new QVBoxLayout();
  column->addLayout(rows_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, review_);
  // The Close button has the reject role, so pressing it arrives as `rejected`. Hiding keeps the
  // dialog for the next Review.
  connect(buttons, &QDialogButtonBox::rejected, review_, &QDialog::hide);
  column->addWidget(buttons);
  connect(review_button, &QPushButton::clicked, this, [this] {
    // If the dialog is already open behind another window, `show` changes nothing; the two calls
    // after it bring it forward.
    review_->show();
    review_->raise();
    review_->activateWindow();
  });
  hide();
}

void KeptAside::set_items(const QString& banner, const std::vector<std::string>& names) {
  banner_->setText(banner);
  setVisible(!banner.isEmpty());
  // `takeAt` hands the item over to the caller, so each one is deleted here. The labels and
  // buttons belong to the dialog and not to the layout, so deleting the items alone would leave
  // them on screen.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QLayout* row = item->layout()) {
      while (QLayoutItem* part = row->takeAt(0)) {
        // Later, not now: the Remove button being clicked may be among them.
        // Unnamed and hidden at once, so no old row is found by its name.
        if (QWidget* widget = part->widget()) {
          widget->setObjectName(QString());
          widget->hide();
          widget->deleteLater();
        }
        delete part;
      }
    }
    // For a row, the item is the `QHBoxLayout` itself, emptied by the loop above.
    delete item;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto* row = new QHBoxLayout();
    auto* name = new QLabel(shell::to_qstring(names[i]), review_);
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    row->addWidget(name, 1);
    auto* remove = new QPushButton(QStringLiteral("Remove"), review_);
    // The index is the place in the `names` of this call, so it holds only until the next one.
    // With three names, the second row's button is `kept_remove_1` and raises 1; once that item is
    // gone and the rows are rebuilt, the old third row becomes 1.
    const auto index = static_cast<std::int32_t>(i);
    remove->setObjectName(QStringLiteral("kept_remove_%1").arg(index));
    connect(remove, &QPushButton::clicked, this, [this, index] {
      raise_event([&] { events_.kept_aside_remove(index); });
    });
    row->addWidget(remove, 0);
    rows_->addLayout(row);
  }
  // With no rows left there is nothing to review, so an open dialog closes by itself.
  if (names.empty()) review_->hide();
}

}  // namespace kolvo::ui::widgets
