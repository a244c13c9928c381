// The Layout tab: the parts still to place by hand, the armed piece in a
// small staging view, rotation, snapping and the bulk actions. The placing
// itself happens on the sheet, and the switch into manual layout sits on the
// sheet's toolbar; this tab shows what the logic gives it.
#pragma once

#include <QPainterPath>
#include <QWidget>
#include <string>
#include <vector>

#include "ui/widgets/events.h"

class QCheckBox;
class QLabel;
class QListWidget;

namespace kolvo::ui::widgets {

// The armed piece, drawn as given in the view's own pixels (150 × 150, no
// transform): each shape's points as one closed ring.
class StagingView : public QWidget {
 public:
  explicit StagingView(QWidget* parent);
  void set_shapes(const std::vector<FlatShape>& shapes);
  const QPainterPath& path() const { return path_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPainterPath path_;
};

class LayoutTab : public QWidget {
 public:
  LayoutTab(LayoutEvents& events, QWidget* parent);
  // Raises nothing; the armed row stays current while the list still has it.
  void set_view(bool manual, const std::vector<std::string>& parts, const QString& status,
                const std::vector<FlatShape>& staging, bool snap);

 private:
  LayoutEvents& events_;
  QWidget* panel_ = nullptr;
  QListWidget* palette_ = nullptr;
  StagingView* staging_ = nullptr;
  QCheckBox* snap_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace kolvo::ui::widgets
