// The widget a GL canvas lives in: reports size, visibility and input to its
// owner's callbacks; the owner draws only inside its paint. `request_frame`
// bursts give one paint with the latest state; there is no render loop.
//
// The canvas draws into its own native GL window inside the widget (not a
// texture the window composes), so a frame swaps only the canvas's pixels and
// the widgets around it (a blinking caret, a status line) repaint without GL
// composition or a canvas frame. The GL window takes no input: pointer and
// keys reach this widget as any other. A grab of the widget (or a window
// holding it) draws one frame offscreen into the picture.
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
  // Takes the callbacks over, fixed for its life; asks for a 3.3 core context
  // with debug messages.
  explicit CanvasWidget(CanvasCallbacks callbacks, QWidget* parent = nullptr);
  ~CanvasWidget() override;

  void request_frame();

  // Null before the context exists, and for good when it could not carry one
  // (`failure` then holds the logged sentence).
  Canvas* canvas() { return canvas_.get(); }
  const std::string& failure() const { return failure_; }

  // Null until the GL window is first shown; made current, GPU objects can be
  // made or freed.
  QOpenGLContext* context() const;
  void makeCurrent();
  void doneCurrent();
  // One frame of the owner's paint offscreen at physical size, read back, row
  // 0 at the top; null when the GL window or its canvas is not made.
  QImage grabFramebuffer();
  // Swapped onto the screen.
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
  // For the GL window's (re)made context and its paint.
  void initialize_gl();
  void paint_gl();

  void report_size();
  // Qt 6.4 tells a widget of no change of scale, so the ratio is compared
  // wherever it can have changed.
  void report_size_if_ratio_changed();
  void drop_canvas();
  void paint_owner();

  CanvasCallbacks callbacks_;
  CanvasWindow* gl_window_ = nullptr;  // owned by its container, a child of this widget
  QWidget* container_ = nullptr;
  std::unique_ptr<Canvas> canvas_;
  std::string failure_;
  double reported_ratio_ = 0;
  int frames_presented_ = 0;
  // Set while a grab draws: frames resolve into it, not the GL window.
  std::uint32_t offscreen_target_ = 0;
  // Kept while nothing new was drawn or asked for, so the widget's own
  // repaints (a relayout around it) show it without drawing the canvas.
  QImage grabbed_;
  int grabbed_at_frame_ = -1;
  bool asked_since_grab_ = true;
  QMetaObject::Connection screen_watch_;
  QMetaObject::Connection context_watch_;
};

// A plain widget unless `canvas_supported()` (the process logs once why).
QWidget* make_canvas_view(CanvasCallbacks callbacks, QWidget* parent = nullptr);

// The sentence logged for a plain widget or a context without canvas; empty
// while the canvas works or is not made yet.
std::string canvas_view_failure(const QWidget* view);

// Nothing for a plain widget or unmade context; for freeing GPU objects.
void with_canvas_context(QWidget* view, const std::function<void()>& call);

}  // namespace kolvo::ui::canvas
