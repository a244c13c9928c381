// The widget a GL canvas lives in: reports size, visibility and input to its
// owner's callbacks, and lets the owner draw only inside its paint. An owner
// asks for a frame with `request_frame` (Qt's update(): a burst of requests
// gives one paint with the latest state); there is no render loop.
#pragma once

#include <QOpenGLWidget>
#include <functional>
#include <memory>
#include <string>

#include "ui/canvas/canvas.h"

namespace kolvo::ui::canvas {

class CanvasWidget : public QOpenGLWidget {
 public:
  // Takes the callbacks over; they stay fixed for the widget's life. The
  // widget asks for a 3.3 core context with debug messages.
  explicit CanvasWidget(CanvasCallbacks callbacks, QWidget* parent = nullptr);
  ~CanvasWidget() override;

  void request_frame() { update(); }

  // The canvas once the context exists; null before, and for good when the
  // context could not carry one (`failure` then holds the logged sentence).
  Canvas* canvas() { return canvas_.get(); }
  const std::string& failure() const { return failure_; }

 protected:
  void initializeGL() override;
  void paintGL() override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void report_size();
  // Qt 6.4 tells a widget of no change of scale, so the ratio is compared
  // wherever it can have changed.
  void report_size_if_ratio_changed();
  void drop_canvas();

  CanvasCallbacks callbacks_;
  std::unique_ptr<Canvas> canvas_;
  std::string failure_;
  double reported_ratio_ = 0;
  QMetaObject::Connection screen_watch_;
  QMetaObject::Connection context_watch_;
};

// The owner's view for a canvas: a CanvasWidget where `canvas_supported()`,
// else a plain widget (the process logs once why there is no canvas).
QWidget* make_canvas_view(CanvasCallbacks callbacks, QWidget* parent = nullptr);

// Why a view made by `make_canvas_view` cannot draw: the sentence logged for
// a plain widget or for a context that carries no canvas; empty while the
// canvas works or is not made yet.
std::string canvas_view_failure(const QWidget* view);

// Runs `call` with the view's GL context current (nothing for a plain
// widget or one whose context is not made), so GPU objects of its canvas
// can be freed.
void with_canvas_context(QWidget* view, const std::function<void()>& call);

}  // namespace kolvo::ui::canvas
