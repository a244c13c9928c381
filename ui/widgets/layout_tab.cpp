/*
 * Shows the controls for placing parts by hand: a list of parts, a small preview of the selected
 * piece, turn and fill buttons and a snap box. User actions go through raise_event to events_, and
 * set_view writes new state back with the list and the box blocked, so a refresh isn't reported as
 * an action. The preview keeps one path, replaced by set_shapes and drawn by paintEvent.
 */
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/shell/text_qt.h"
#include "ui/widgets/layout_tab_qt.h"

namespace kolvo::ui::widgets {

namespace {

// Built on first use and then shared, so repaints don't parse the colour text again.
const QColor& staging_fill() {
  static const QColor fill(QStringLiteral("#eeeeee"));
  return fill;
}

const QColor& staging_outline() {
  static const QColor outline(QStringLiteral("#1e88e5"));
  return outline;
}

}  // namespace

StagingView::StagingView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("staging"));
  // Shapes are drawn without scaling or shifting, so their coordinates are widget pixels and
  // whatever lies outside 0 to 150 is cut off.
  setFixedSize(150, 150);
  path_.setFillRule(Qt::OddEvenFill);
}

// All shapes share one path with odd-even fill, so an outline inside another becomes a hole.
// Points are flat x, y pairs: 7 numbers give a count of 3.
void StagingView::set_shapes(const std::vector<FlatShape>& shapes) {
  path_ = QPainterPath();
  path_.setFillRule(Qt::OddEvenFill);
  for (const FlatShape& shape : shapes) {
    const std::size_t count = shape.points.size() / 2;  // an odd last number has no partner
    if (count == 0) continue;
    path_.moveTo(shape.points[0], shape.points[1]);
    for (std::size_t i = 1; i < count; ++i) path_.lineTo(shape.points[2 * i], shape.points[2 * i + 1]);
    path_.closeSubpath();
  }
  update();
}

void StagingView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setPen(QPen(QColor(QStringLiteral("#cccccc")), 1));
  // A one-pixel pen draws the right and bottom edges at x + width and y + height, so 149 keeps
  // them inside the 150-pixel widget.
  painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.fillPath(path_, staging_fill());
  painter.strokePath(path_, QPen(staging_outline(), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
}

LayoutTab::LayoutTab(LayoutEvents& events, QWidget* parent) : QWidget(parent), events_(events) {
  setObjectName(QStringLiteral("layout_tab"));
  auto* column = new QVBoxLayout(this);

  panel_ = new QWidget(this);
  auto* rows = new QVBoxLayout(panel_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->addWidget(new QLabel(QStringLiteral("Parts to place"), panel_));
  palette_ = new QListWidget(panel_);
  palette_->setObjectName(QStringLiteral("palette"));
  // This also fires when code changes the row, and with -1 when none is current, so set_view
  // blocks it while refilling.
  connect(palette_, &QListWidget::currentRowChanged, this,
          [this](int row) { raise_event([&] { events_.layout_arm(row); }); });
  rows->addWidget(palette_, 1);
  rows->addWidget(new QLabel(QStringLiteral("Selected piece"), panel_));
  staging_ = new StagingView(panel_);
  rows->addWidget(staging_);

  const auto add_button = [this](QHBoxLayout* row, const char* text, const char* key) {
    auto* button = new QPushButton(QString::fromUtf8(text), panel_);
    button->setObjectName(QString::fromLatin1(key));
    connect(button, &QPushButton::clicked, this, [this, key] { raise_event([&] { events_.layout_action(key); }); });
    row->addWidget(button);
  };
  auto* turns = new QHBoxLayout();
  add_button(turns, "⟲ 90", "rotate_left");
  add_button(turns, "⟳ 90", "rotate_right");
  rows->addLayout(turns);
  snap_ = new QCheckBox(QStringLiteral("Snap to parts && walls"), panel_);  // && shows one &, not a shortcut
  snap_->setObjectName(QStringLiteral("snap"));
  connect(snap_, &QCheckBox::toggled, this, [this](bool on) { raise_event([&] { events_.layout_snap(on); }); });
  rows->addWidget(snap_);
  auto* bulk = new QHBoxLayout();
  add_button(bulk, "Re-seed from auto", "reseed");
  add_button(bulk, "Auto-fill", "auto_fill");
  add_button(bulk, "Take off", "unplace");
  rows->addLayout(bulk);
  status_ = new QLabel(panel_);
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);
  rows->addWidget(status_);
  // Hidden until a set_view with manual set.
  panel_->hide();
  column->addWidget(panel_, 1);
}

void LayoutTab::set_view(bool manual, const std::vector<std::string>& parts, const QString& status,
                         const std::vector<FlatShape>& staging, bool snap) {
  const bool snap_blocked = snap_->blockSignals(true);
  const bool palette_blocked = palette_->blockSignals(true);
  panel_->setVisible(manual);
  snap_->setChecked(snap);
  // Read before clear() loses it, and restored by position, not by part: with three parts now
  // listed, row 1 is selected again, while row 4 leaves none current.
  const int armed = palette_->currentRow();
  palette_->clear();
  for (const std::string& part : parts) palette_->addItem(shell::to_qstring(part));
  if (armed >= 0 && armed < palette_->count()) palette_->setCurrentRow(armed);
  status_->setText(status);
  staging_->set_shapes(staging);
  palette_->blockSignals(palette_blocked);
  snap_->blockSignals(snap_blocked);
}

}  // namespace kolvo::ui::widgets
