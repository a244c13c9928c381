// The canvas widget and the probe owners ask before they make one. Qt 6.4's
// offscreen platform crashes when it flushes a shown window that holds a GL
// widget, so there the probe says no and owners show a plain widget.
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLWindow>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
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
  // A core context that is not forward-compatible keeps lines wider than a
  // pixel, which the canvas draws hairlines with (none of the deprecated
  // calls are used).
  format.setOption(QSurfaceFormat::DeprecatedFunctions);
  // The canvas draws into its own 4-sample targets and resolves into the
  // widget's framebuffer, which needs neither samples nor depth.
  format.setSamples(0);
  format.setDepthBufferSize(0);
  format.setStencilBufferSize(0);
  return format;
}

// Empty when the process can have a canvas.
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

// Paints when exposed or asked, straight into its own back buffer, and
// passes all input through to the widget beneath.
class CanvasWindow : public QOpenGLWindow {
 public:
  explicit CanvasWindow(CanvasWidget& owner) : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate), owner_(owner) {
    setFormat(canvas_format());
    setFlag(Qt::WindowTransparentForInput, true);
  }

  // A paint on the next turn of the event loop. Qt's update waits out an idle
  // pause first (5 ms on X11); this folds a burst into one paint as well,
  // without the pause every new sheet would wait. A window not shown takes
  // Qt's way: its showing paints it.
  void request_paint() {
    if (!isExposed()) {
      update();
      return;
    }
    if (paint_posted_) return;
    paint_posted_ = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest));
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest) paint_posted_ = false;
    return QOpenGLWindow::event(event);
  }
  void initializeGL() override { owner_.initialize_gl(); }
  void paintGL() override { owner_.paint_gl(); }

 private:
  CanvasWidget& owner_;
  bool paint_posted_ = false;
};

CanvasWidget::CanvasWidget(CanvasCallbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  gl_window_ = new CanvasWindow(*this);
  connect(gl_window_, &QOpenGLWindow::frameSwapped, this, [this] { ++frames_presented_; });
  container_ = QWidget::createWindowContainer(gl_window_, this);
  // Input goes to this widget, never to the container or the GL window.
  container_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  container_->setFocusPolicy(Qt::NoFocus);
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(container_);
}

CanvasWidget::~CanvasWidget() {
  // The GL window goes with its container after this body: its context's
  // last signal must not reach the part of the widget already gone.
  disconnect(context_watch_);
  disconnect(screen_watch_);
  if (canvas_ && context() != nullptr) {
    makeCurrent();
    drop_canvas();
    doneCurrent();
  }
  canvas_.reset();
}

void CanvasWidget::request_frame() {
  asked_since_grab_ = true;
  gl_window_->request_paint();
}

QOpenGLContext* CanvasWidget::context() const { return gl_window_->context(); }

void CanvasWidget::makeCurrent() {
  if (context() != nullptr) gl_window_->makeCurrent();
}

void CanvasWidget::doneCurrent() {
  if (context() != nullptr) gl_window_->doneCurrent();
}

void CanvasWidget::drop_canvas() {
  if (!canvas_) return;
  gl::release_gl(*canvas_);
  canvas_.reset();
}

void CanvasWidget::initialize_gl() {
  // Called again after the context was lost: the old canvas went with it.
  canvas_.reset();
  failure_.clear();
  auto made = Canvas::create(context(), [this] {
    if (offscreen_target_ != 0) return offscreen_target_;
    return static_cast<std::uint32_t>(gl_window_->defaultFramebufferObject());
  });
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

void CanvasWidget::paint_owner() {
  if (!canvas_ || !callbacks_.on_paint) return;
  gl::set_painting(*canvas_, true);
  // A failure in the owner's drawing is logged; it must not unwind into Qt.
  log::catch_logged("the canvas's paint", [&] { callbacks_.on_paint(*canvas_); });
  gl::set_painting(*canvas_, false);
}

void CanvasWidget::paint_gl() {
  report_size_if_ratio_changed();
  paint_owner();
}

QImage CanvasWidget::grabFramebuffer() {
  if (context() == nullptr || !canvas_) return {};
  const double ratio = gl_window_->devicePixelRatio();
  const QSize size(static_cast<int>(physical_pixels(width(), ratio)),
                   static_cast<int>(physical_pixels(height(), ratio)));
  if (size.isEmpty()) return {};
  report_size_if_ratio_changed();
  makeCurrent();
  QImage image;
  {
    QOpenGLFramebufferObject target(size);
    if (target.isValid()) {
      offscreen_target_ = target.handle();
      paint_owner();
      offscreen_target_ = 0;
      image = target.toImage();
    }
  }
  doneCurrent();
  image.setDevicePixelRatio(ratio);
  return image;
}

void CanvasWidget::paintEvent(QPaintEvent*) {
  // On the screen the GL window covers this widget; what is painted here
  // shows only in a grab of it or of the window around it.
  const int frames = canvas_ ? canvas_->counts().frames_2d + canvas_->counts().frames_3d : -1;
  if (asked_since_grab_ || frames != grabbed_at_frame_ || grabbed_.deviceIndependentSize().toSize() != size()) {
    grabbed_ = grabFramebuffer();
    grabbed_at_frame_ = canvas_ ? canvas_->counts().frames_2d + canvas_->counts().frames_3d : -1;
    asked_since_grab_ = false;
  }
  if (grabbed_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(QPointF(0, 0), grabbed_);
}

void CanvasWidget::report_size() {
  reported_ratio_ = devicePixelRatioF();
  if (callbacks_.on_resize) callbacks_.on_resize(width(), height(), reported_ratio_);
}

void CanvasWidget::report_size_if_ratio_changed() {
  if (devicePixelRatioF() != reported_ratio_) report_size();
}

void CanvasWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  report_size();
}

void CanvasWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (QWindow* top = window()->windowHandle(); top != nullptr) {
    disconnect(screen_watch_);
    screen_watch_ = connect(top, &QWindow::screenChanged, this, [this] { report_size_if_ratio_changed(); });
  }
  report_size();
  if (callbacks_.on_expose) callbacks_.on_expose(true);
}

void CanvasWidget::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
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
  QWidget::keyPressEvent(event);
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
