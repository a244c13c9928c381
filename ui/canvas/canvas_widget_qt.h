// The widget a GL canvas lives in: reports size, visibility and input to its
// owner's callbacks, and lets the owner draw only inside its paint. An owner
// asks for a frame with `request_frame` (a burst of requests gives one paint
// with the latest state); there is no render loop.
//
// The canvas draws into a native GL window of its own held inside the widget
// (not into a texture the window composes): a frame swaps only the canvas's
// pixels, and the widgets around it (a blinking caret, a status line) repaint
// without the window being composed through GL and without a frame of the
// canvas. The GL window takes no input itself: the pointer and the keys
// reach this widget as they reach any other. A grab of the widget (or of a
// window holding it) draws one frame offscreen and shows it in the picture.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "ui/canvas/canvas.h"

class QOpenGLContext;

namespace kolvo::ui::canvas {

class CanvasWindow;

class CanvasWidget : public QWidget {
 public:
  // Takes the callbacks over; they stay fixed for the widget's life. The
  // widget asks for a 3.3 core context with debug messages.
  explicit CanvasWidget(CanvasCallbacks callbacks, QWidget* parent = nullptr);
  ~CanvasWidget() override;

  void request_frame();

  // The canvas once the context exists; null before, and for good when the
  // context could not carry one (`failure` then holds the logged sentence).
  Canvas* canvas() { return canvas_.get(); }
  const std::string& failure() const { return failure_; }

  // The GL context (null until the GL window is first shown) and making it
  // current on the GL window, so that GPU objects can be made or freed.
  QOpenGLContext* context() const;
  void makeCurrent();
  void doneCurrent();
  // One frame drawn by the owner's paint into an offscreen target of the
  // canvas's physical size and read back, row 0 at the top; null when the
  // GL window or its canvas is not made.
  QImage grabFramebuffer();
  // Frames the GL window has swapped onto the screen.
  int frames_presented() const { return frames_presented_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class CanvasWindow;
  // The GL window's (re)made context and its paint.
  void initialize_gl();
  void paint_gl();

  void report_size();
  // Qt 6.4 tells a widget of no change of scale, so the ratio is compared
  // wherever it can have changed.
  void report_size_if_ratio_changed();
  void drop_canvas();
  // The owner's paint with the canvas told it paints.
  void paint_owner();

  CanvasCallbacks callbacks_;
  CanvasWindow* gl_window_ = nullptr;  // owned by its container, a child of this widget
  QWidget* container_ = nullptr;
  std::unique_ptr<Canvas> canvas_;
  std::string failure_;
  double reported_ratio_ = 0;
  int frames_presented_ = 0;
  // Set while a grab draws: the framebuffer frames resolve into instead of
  // the GL window's.
  std::uint32_t offscreen_target_ = 0;
  // The last grab's picture, kept while nothing new was drawn or asked for:
  // the widget's own repaints (the window around it laid out again) show it
  // without drawing the canvas again.
  QImage grabbed_;
  int grabbed_at_frame_ = -1;
  bool asked_since_grab_ = true;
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
