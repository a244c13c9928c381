// The canvas widget and the probe owners ask before they make one. Qt 6.4's
// offscreen platform crashes when it flushes a shown window that holds a GL
// widget, so there the probe says no and owners show a plain widget.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>
#include <atomic>

#include "base/log.h"
#include "ui/canvas/canvas_gl_qt.h"
#include "ui/canvas/canvas_widget_qt.h"

namespace kolvo::ui::canvas {
namespace {

constexpr std::string_view kPresent = "lib_dorrick::present";
// A plain stand-in widget keeps the sentence of why it is no canvas.
constexpr const char* kNoCanvasProperty = "kolvo_no_canvas";

int button_code(Qt::MouseButton button) {
  if (button == Qt::LeftButton) return kLeftButton;
  if (button == Qt::MiddleButton) return kMiddleButton;
  return kOtherButton;
}

bool control_or_meta(Qt::KeyboardModifiers modifiers) {
  return modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::MetaModifier);
}

QSurfaceFormat canvas_format() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setOption(QSurfaceFormat::DebugContext);
  // The canvas draws into its own 4-sample targets and resolves into the
  // widget's framebuffer, which needs neither samples nor depth.
  format.setSamples(0);
  format.setDepthBufferSize(0);
  format.setStencilBufferSize(0);
  return format;
}

// Why this process has no canvas, or empty when it can have one.
std::string unsupported_reason() {
  if (QGuiApplication::instance() == nullptr) return "there is no application";
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
    return "the offscreen platform shows no OpenGL widget";
  }
  QOpenGLContext probe;
  probe.setFormat(canvas_format());
  if (!probe.create()) return "none could be made";
  const auto [major, minor] = probe.format().version();
  if (probe.isOpenGLES() || major < 3 || (major == 3 && minor < 3)) {
    return "version " + std::to_string(major) + "." + std::to_string(minor);
  }
  return {};
}

}  // namespace

bool canvas_supported() { return unsupported_reason().empty(); }

CanvasWidget::CanvasWidget(CanvasCallbacks callbacks, QWidget* parent)
    : QOpenGLWidget(parent), callbacks_(std::move(callbacks)) {
  setFormat(canvas_format());
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

CanvasWidget::~CanvasWidget() {
  // The base class destroys the context after this body: its last signal
  // must not reach the part of the widget already gone.
  disconnect(context_watch_);
  disconnect(screen_watch_);
  if (canvas_) {
    makeCurrent();
    drop_canvas();
    doneCurrent();
  }
}

void CanvasWidget::drop_canvas() {
  if (!canvas_) return;
  gl::release_gl(*canvas_);
  canvas_.reset();
}

void CanvasWidget::initializeGL() {
  // Called again after the context was lost (the widget moved to another
  // window): the old canvas went with the old context.
  canvas_.reset();
  failure_.clear();
  auto made = Canvas::create(context(), [this] { return static_cast<std::uint32_t>(defaultFramebufferObject()); });
  if (!made) {
    failure_ = made.error().message;
    log::error(kPresent, failure_);
    return;
  }
  canvas_ = std::move(*made);
  disconnect(context_watch_);
  context_watch_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
    makeCurrent();
    drop_canvas();
    doneCurrent();
  });
}

void CanvasWidget::paintGL() {
  report_size_if_ratio_changed();
  if (!canvas_ || !callbacks_.on_paint) return;
  gl::set_painting(*canvas_, true);
  // A failure in the owner's drawing is logged; it must not unwind into Qt.
  log::catch_logged("the canvas's paint", [&] { callbacks_.on_paint(*canvas_); });
  gl::set_painting(*canvas_, false);
}

void CanvasWidget::report_size() {
  reported_ratio_ = devicePixelRatioF();
  if (callbacks_.on_resize) callbacks_.on_resize(width(), height(), reported_ratio_);
}

void CanvasWidget::report_size_if_ratio_changed() {
  if (devicePixelRatioF() != reported_ratio_) report_size();
}

void CanvasWidget::resizeEvent(QResizeEvent* event) {
  QOpenGLWidget::resizeEvent(event);
  report_size();
}

void CanvasWidget::showEvent(QShowEvent* event) {
  QOpenGLWidget::showEvent(event);
  if (QWindow* top = window()->windowHandle(); top != nullptr) {
    disconnect(screen_watch_);
    screen_watch_ = connect(top, &QWindow::screenChanged, this, [this] { report_size_if_ratio_changed(); });
  }
  report_size();
  if (callbacks_.on_expose) callbacks_.on_expose(true);
}

void CanvasWidget::hideEvent(QHideEvent* event) {
  QOpenGLWidget::hideEvent(event);
  if (callbacks_.on_expose) callbacks_.on_expose(false);
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
  if (!callbacks_.on_press) return;
  const QPointF at = event->position();
  callbacks_.on_press(at.x(), at.y(), button_code(event->button()), control_or_meta(event->modifiers()),
                      event->modifiers().testFlag(Qt::ShiftModifier));
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!callbacks_.on_release) return;
  const QPointF at = event->position();
  callbacks_.on_release(at.x(), at.y(), button_code(event->button()), control_or_meta(event->modifiers()),
                        event->modifiers().testFlag(Qt::ShiftModifier));
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!callbacks_.on_move) return;
  const QPointF at = event->position();
  callbacks_.on_move(at.x(), at.y(), event->buttons() != Qt::NoButton);
}

void CanvasWidget::wheelEvent(QWheelEvent* event) {
  const QPointF at = event->position();
  if (callbacks_.on_wheel && callbacks_.on_wheel(at.x(), at.y(), static_cast<double>(event->angleDelta().y()))) {
    event->accept();
    return;
  }
  // Unhandled: Qt passes the wheel on to the widgets around the canvas.
  event->ignore();
}

void CanvasWidget::keyPressEvent(QKeyEvent* event) {
  if (callbacks_.on_key) {
    const Qt::KeyboardModifiers m = event->modifiers();
    if (callbacks_.on_key(event->key(), event->text().toStdString(), control_or_meta(m),
                          m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::AltModifier))) {
      return;
    }
  }
  QOpenGLWidget::keyPressEvent(event);
}

QWidget* make_canvas_view(CanvasCallbacks callbacks, QWidget* parent) {
  const std::string reason = unsupported_reason();
  if (reason.empty()) return new CanvasWidget(std::move(callbacks), parent);
  static std::atomic<bool> reported{false};
  const std::string message = gl::no_context_message(reason);
  if (!reported.exchange(true)) log::error(kPresent, message);
  auto* plain = new QWidget(parent);
  plain->setProperty(kNoCanvasProperty, QString::fromStdString(message));
  return plain;
}

std::string canvas_view_failure(const QWidget* view) {
  if (view == nullptr) return {};
  if (const auto* widget = dynamic_cast<const CanvasWidget*>(view)) return widget->failure();
  return view->property(kNoCanvasProperty).toString().toStdString();
}

void with_canvas_context(QWidget* view, const std::function<void()>& call) {
  auto* widget = dynamic_cast<CanvasWidget*>(view);
  if (widget == nullptr || widget->context() == nullptr) return;
  widget->makeCurrent();
  call();
  widget->doneCurrent();
}

}  // namespace kolvo::ui::canvas
