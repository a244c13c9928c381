// The picker's Qt pieces that tests and benchmarks reach: the tree's fill
// and the thumbnail.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>
#include <vector>

#include "ui/widgets/events.h"

class QTreeWidget;

namespace kolvo::ui::widgets {

// Refills the picker's tree with `rows` in order, every row expanded: a row
// of depth d under the nearest row before it of depth d - 1.
void fill_picker_tree(QTreeWidget* tree, const std::vector<PickerRow>& rows);

// The flat shapes of the current product, fitted into the widget by the
// logic's `thumbnail_fit` with an 8-pixel margin; white when there is nothing
// with a width and a height to draw.
class Thumbnail : public QWidget {
 public:
  struct Shape {
    QPainterPath path;  // odd-even fill
    QColor colour;
    bool filled = false;
  };

  Thumbnail(PickerEvents& events, QWidget* parent);
  void set_shapes(std::vector<Shape> shapes, QRectF bounds);
  void clear();
  const std::vector<Shape>& shapes() const { return shapes_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PickerEvents& events_;
  std::vector<Shape> shapes_;
  QRectF bounds_;
};

}  // namespace kolvo::ui::widgets
