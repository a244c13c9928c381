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

// Replaces the tree's rows, in order, every row expanded.
void fill_picker_tree(QTreeWidget* tree, const std::vector<PickerRow>& rows);

// Fitted by `thumbnail_fit` with an 8-pixel margin; white without anything of
// width and height to draw.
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
