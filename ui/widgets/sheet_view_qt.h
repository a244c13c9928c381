// The sheet on the GPU canvas under a face and stock toolbar, and the Items
// tab's kept-aside banner. Views: content from the logic, each gesture back
// as one call of its pane's handler.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/widgets/events.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace kolvo::ui::canvas {
class Canvas;
class CanvasWidget;
}  // namespace kolvo::ui::canvas

namespace kolvo::ui::widgets {

class SheetView : public QWidget {
 public:
  SheetView(SheetEvents& events, ShellEvents& shell, LayoutEvents& layout, QWidget* parent);

  // Back is offered only when `has_back`; face 0 is the front, 1 the back.
  void set_face(std::uint8_t face, bool has_back);
  // Shown only for two or more stocks; never raises `sheet_stock`.
  void set_stocks(const std::vector<std::string>& names, std::int32_t current);
  // The "Manual layout" tick; never raises `layout_toggle`.
  void set_manual_layout(bool manual);
  // Run inside the canvas's paint with the context current.
  void set_painter(std::function<void(canvas::Canvas&)> painter) { painter_ = std::move(painter); }
  // Nothing where no canvas could be made.
  void request_frame();
  // Null where the process has no canvas (a plain widget stands in).
  canvas::CanvasWidget* canvas_widget() const { return canvas_widget_; }
  // The GL widget or the plain one standing in.
  QWidget* canvas_view() const { return canvas_view_; }

  // Button 1 left, 2 middle, 0 other.
  void pointer_pressed(double x, double y, int button);
  void pointer_moved(double x, double y, bool any_button);
  void pointer_released(double x, double y, int button);

 private:
  QWidget* build_toolbar();

  SheetEvents& events_;
  ShellEvents& shell_;
  LayoutEvents& layout_;
  QWidget* canvas_view_ = nullptr;
  canvas::CanvasWidget* canvas_widget_ = nullptr;
  QToolButton* front_ = nullptr;
  QToolButton* back_ = nullptr;
  QButtonGroup* faces_ = nullptr;
  QLabel* back_caption_ = nullptr;
  QLabel* stock_label_ = nullptr;
  QComboBox* stock_ = nullptr;
  QCheckBox* manual_ = nullptr;
  std::function<void(canvas::Canvas&)> painter_;
  double last_x_ = 0;
  double last_y_ = 0;
  std::int32_t drag_button_ = 0;  // 0: no drag; else the button that started it
};

class KeptAside : public QWidget {
 public:
  KeptAside(ShellEvents& events, QWidget* parent);
  // `banner` empty hides the banner; the review rows always follow `names`.
  void set_items(const QString& banner, const std::vector<std::string>& names);
  QDialog* review() const { return review_; }

 private:
  ShellEvents& events_;
  QLabel* banner_ = nullptr;
  QDialog* review_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
};

}  // namespace kolvo::ui::widgets
