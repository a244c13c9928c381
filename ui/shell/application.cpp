// The Qt side of the shell: the application object with its file-open
// filter, the UI task queue's wake, the colour schemes, the failure box and
// window pictures. Everything here runs on the Qt thread except `wake_ui`,
// which only queues a call.
#include "ui/shell/application.h"

#include <QApplication>
#include <QBuffer>
#include <QFileOpenEvent>
#include <QIcon>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyleHints>
#include <QThreadPool>
#include <QUrl>
#include <QWidget>
#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define KOLVO_SHELL_HAS_XCB 1
#endif

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/unique_fd.h"
#include "ui/core/ui_tasks.h"
#include "ui/shell/file_open.h"
#include "ui/shell/text_qt.h"

namespace kolvo::ui::shell {
namespace {

// Qt keeps references to the argument count and vector for the
// application's whole life, so they live in static storage, rewritten each
// time an application is created.
struct LaunchArguments {
  int count = 1;
  std::array<std::string, 3> texts{std::string(), std::string("-platform"), std::string()};
  std::array<char*, 4> vector{};
};

LaunchArguments& launch_arguments() {
  static LaunchArguments* const arguments = new LaunchArguments;
  return *arguments;
}

// Everything but file-open requests passes on.
class FileOpenFilter : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FileOpen) {
      if (auto* open = dynamic_cast<QFileOpenEvent*>(event)) {
        QString path = open->file();
        if (path.isEmpty()) path = open->url().toLocalFile();
        if (!path.isEmpty()) {
          file_opened(to_utf8(path));
          return true;
        }
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// What "follow the system" restores. Qt 6.4 cannot switch the scheme itself,
// so light and dark are Fusion with palettes of our own.
struct SystemLook {
  QString style;
  QPalette palette;
};
std::optional<SystemLook> system_look;

void wake_ui() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  QMetaObject::invokeMethod(app, [] { run_ui_tasks(); }, Qt::QueuedConnection);
}

// The plug-in Qt will load, as QGuiApplication picks it: the argument, else
// QT_QPA_PLATFORM, else the build's default; the first of a ';'-separated
// list, without ':' options.
[[maybe_unused]] std::string platform_plugin(std::string_view platform) {
  std::string name(platform);
  if (name.empty()) {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    name = chosen != nullptr ? chosen : "";
  }
  if (name.empty()) name = "xcb";
  name = name.substr(0, name.find(';'));
  return name.substr(0, name.find(':'));
}

// An open connection to the X display, held while Qt's plug-in connects:
// an X server with no other client resets when its last one leaves, and
// would refuse Qt's connection meanwhile.
struct DisplayProbe {
#ifdef KOLVO_SHELL_HAS_XCB
  xcb_connection_t* connection = nullptr;
  ~DisplayProbe() {
    if (connection != nullptr) xcb_disconnect(connection);
  }
#endif
};

// Why the window cannot open, or nothing when it can. Qt's X11 plug-in
// aborts the whole process when it cannot reach its display; asking the X
// server first turns that into a sentence.
std::optional<std::string> display_problem(std::string_view platform, DisplayProbe& probe) {
#ifdef KOLVO_SHELL_HAS_XCB
  if (platform_plugin(platform) != "xcb") return std::nullopt;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    return "Kolvo cannot open its window: no display is set (DISPLAY is empty).";
  }
  probe.connection = xcb_connect(display, nullptr);
  if (xcb_connection_has_error(probe.connection) != 0) {
    return "Kolvo cannot open its window: the display \"" + std::string(display) + "\" does not answer.";
  }
#else
  (void)platform;
  (void)probe;
#endif
  return std::nullopt;
}

[[maybe_unused]] QPalette light_palette() {
  std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
  return fusion ? fusion->standardPalette() : QPalette(QColor(239, 239, 239));
}

// Fusion on a dark palette leaves two states without contrast: a checked
// push button (the sheet's Front and Back) is a shade darker than unchecked,
// and a check box's frame is a shade of the window's colour on a base of
// nearly the same. Both get a colour that stands out.
class [[maybe_unused]] DarkStyle final : public QProxyStyle {
 public:
  DarkStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element == PE_PanelButtonCommand && (option->state & State_On)) {
      QColor tint = option->palette.color(QPalette::Highlight);
      tint.setAlpha(120);
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(Qt::NoPen);
      painter->setBrush(tint);
      painter->drawRoundedRect(QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
      painter->restore();
    } else if (element == PE_IndicatorCheckBox) {
      painter->save();
      painter->setPen(QPen(option->palette.color(QPalette::PlaceholderText), 1));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -1.5, -1.5));
      painter->restore();
    }
  }
};

[[maybe_unused]] QPalette dark_palette() {
  QPalette p;
  const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230), dim(128, 128, 128);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, dim);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(58, 58, 62));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, QColor(255, 90, 90));
  p.setColor(QPalette::Light, QColor(75, 75, 80));
  p.setColor(QPalette::Midlight, QColor(66, 66, 70));
  p.setColor(QPalette::Mid, QColor(40, 40, 42));
  p.setColor(QPalette::Dark, QColor(25, 25, 27));
  p.setColor(QPalette::Shadow, QColor(10, 10, 10));
  p.setColor(QPalette::Highlight, QColor(53, 132, 228));
  p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
  p.setColor(QPalette::Link, QColor(110, 168, 254));
  p.setColor(QPalette::LinkVisited, QColor(170, 140, 250));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, dim);
  }
  p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 84));
  return p;
}

}  // namespace

Status create_application(std::string_view name, std::string_view desktop_file_name, std::string_view icon_path,
                          std::string_view platform) {
  if (QCoreApplication::instance() != nullptr) return ok();
  DisplayProbe probe;
  if (auto problem = display_problem(platform, probe)) return fail(*problem, "no_display");

  LaunchArguments& arguments = launch_arguments();
  arguments.texts[0] = std::string(name);
  arguments.vector = {arguments.texts[0].data(), nullptr, nullptr, nullptr};
  arguments.count = 1;
  if (!platform.empty()) {
    arguments.texts[2] = std::string(platform);
    arguments.vector = {arguments.texts[0].data(), arguments.texts[1].data(), arguments.texts[2].data(), nullptr};
    arguments.count = 3;
  }
  auto* app = new QApplication(arguments.count, arguments.vector.data());
  QCoreApplication::setApplicationName(to_qstring(name));
  QGuiApplication::setDesktopFileName(to_qstring(desktop_file_name));
  if (!icon_path.empty()) QGuiApplication::setWindowIcon(QIcon(to_qstring(icon_path)));
  app->installEventFilter(new FileOpenFilter(app));
  install_ui_wake(&wake_ui);
  return ok();
}

namespace {

// The signal handler's only work: one byte into the pipe the Qt thread reads.
int signal_pipe_write = -1;

void on_termination_signal(int) {
  const int saved = errno;
  const char byte = 1;
  if (signal_pipe_write >= 0) (void)::write(signal_pipe_write, &byte, 1);
  errno = saved;
}

}  // namespace

Status quit_on_termination_signals(std::function<void()> on_signal) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return fail("no application to deliver the signals to");
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return fail(std::string("cannot make a pipe: ") + std::strerror(errno));
  signal_pipe_write = fds[1];
  auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, app);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd = fds[0], on_signal = std::move(on_signal)] {
    char bytes[16];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
    if (on_signal) on_signal();
  });
  // The notifier owns the pipe: its ends close when it goes, once the signal
  // handler no longer writes.
  auto closing = [read_end = UniqueFd(fds[0]), write_end = UniqueFd(fds[1])]() mutable {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(SIGINT, &plain, nullptr);
    ::sigaction(SIGTERM, &plain, nullptr);
    signal_pipe_write = -1;
    read_end.reset();
    write_end.reset();
  };
  QObject::connect(notifier, &QObject::destroyed, std::move(closing));
  struct sigaction handled {};
  handled.sa_handler = on_termination_signal;
  sigemptyset(&handled.sa_mask);
  handled.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &handled, nullptr);
  ::sigaction(SIGTERM, &handled, nullptr);
  return ok();
}

int exec_application() { return QApplication::exec(); }

void quit_application() { QCoreApplication::quit(); }

void destroy_application() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  // No wake is in flight once this returns, so no thread touches the
  // application while it goes.
  close_ui_tasks();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Qt scales and converts large images on its global pool, whose idle
  // threads otherwise linger for half a minute after the window has gone:
  // end them with the application, within a bound.
  QThreadPool::globalInstance()->waitForDone(5000);
  system_look.reset();
  delete app;
}

void set_color_scheme(std::uint8_t code) {
  if (QCoreApplication::instance() == nullptr) return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  QGuiApplication::styleHints()->setColorScheme(code == 1   ? Qt::ColorScheme::Light
                                                : code == 2 ? Qt::ColorScheme::Dark
                                                            : Qt::ColorScheme::Unknown);
#else
  if (!system_look) system_look = SystemLook{QApplication::style()->name(), QApplication::palette()};
  if (code == 1 || code == 2) {
    if (code == 2) {
      QApplication::setStyle(new DarkStyle());  // the application owns it
    } else {
      QApplication::setStyle(QStringLiteral("Fusion"));
    }
    QApplication::setPalette(code == 1 ? light_palette() : dark_palette());
  } else {
    QApplication::setStyle(system_look->style);
    QApplication::setPalette(system_look->palette);
  }
#endif
}

void show_fatal_message(std::string_view title, std::string_view text) {
  // Without an application (it could not be created) a box would abort the
  // process; the sentence still reaches the user's terminal.
  if (QCoreApplication::instance() == nullptr) {
    std::fprintf(stderr, "%.*s: %.*s\n", int(title.size()), title.data(), int(text.size()), text.data());
    return;
  }
  auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, to_qstring(title), to_qstring(text),
                                           QMessageBox::Ok, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  box->exec();
}

std::vector<std::uint8_t> grab_window_png(std::string_view name) {
  std::vector<std::uint8_t> png;
  const QString wanted = to_qstring(name);
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible() || widget->objectName() != wanted) continue;
    const QPixmap picture = widget->grab(QRect(QPoint(0, 0), QSize(-1, -1)));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (picture.save(&buffer, "PNG", -1)) {
      const QByteArray& bytes = buffer.data();
      png.assign(bytes.begin(), bytes.end());
    }
    break;
  }
  return png;
}

}  // namespace kolvo::ui::shell
