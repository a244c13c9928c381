// The Layout tab: parts still to place by hand, the armed piece's staging
// view, rotation, snapping, bulk actions. Placing happens on the sheet, and
// the manual-layout switch is on its toolbar.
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

// Drawn as given in the view's own pixels (150 × 150, no transform), each
// shape one closed ring.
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
