#include "ui/shell/application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QMessageBox>
#include <QPalette>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/gui/window_checks_qt.h"
#include "ui/core/ui_tasks.h"

namespace kolvo::ui::shell {
namespace application_test {

using gui_test::wait_until;

// The test main made the application: "Kolvo", desktop file "kolvo-window-tests",
// no icon, the platform from QT_QPA_PLATFORM (offscreen here).
TEST(ApplicationTest, ASecondCreateChangesNothingNotEvenTheNameOrTheIcon) {
  QCoreApplication* first = QCoreApplication::instance();
  ASSERT_NE(first, nullptr);
  const Status again = create_application("Other", "other.desktop", ":/icons/other.png", "minimal");
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(QCoreApplication::instance(), first);
  EXPECT_EQ(QCoreApplication::applicationName(), "Kolvo");
  EXPECT_EQ(QGuiApplication::desktopFileName(), "kolvo-window-tests");
  EXPECT_TRUE(QGuiApplication::windowIcon().isNull());
  EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
}

TEST(ApplicationTest, TasksRunOnTheQtThreadFromTheEventLoopInPostingOrder) {
  const std::thread::id qt_thread = std::this_thread::get_id();
  std::vector<std::string> ran;
  bool off_thread = false;
  std::thread worker([&] {
    for (const char* name : {"a", "b", "c"}) {
      post_ui_task([&, name] {
        if (std::this_thread::get_id() != qt_thread) off_thread = true;
        ran.emplace_back(name);
      });
    }
  });
  worker.join();
  // A post from the Qt thread itself runs later too, never inside the post.
  post_ui_task([&ran] { ran.emplace_back("from the Qt thread"); });
  EXPECT_TRUE(ran.empty());
  ASSERT_TRUE(wait_until([&ran] { return ran.size() == 4; })) << ran.size();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "from the Qt thread"}));
  EXPECT_FALSE(off_thread);
}

TEST(ApplicationTest, DestroyDeletesDeferredObjectsFirstAndThenDropsEveryPost) {
  // Scheduled for deletion: it must go while the application still exists.
  bool deleted_with_application = false;
  auto* deferred = new QObject;
  QObject::connect(deferred, &QObject::destroyed,
                   [&] { deleted_with_application = QCoreApplication::instance() != nullptr; });
  deferred->deleteLater();
  auto queued = std::make_shared<int>(0);
  std::weak_ptr<int> queued_alive = queued;
  int runs = 0;
  post_ui_task([&runs, held = std::move(queued)] { ++runs; });

  destroy_application();
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
  EXPECT_TRUE(deleted_with_application);
  EXPECT_TRUE(queued_alive.expired()) << "a task queued at the end is dropped with the application";
  auto later = std::make_shared<int>(0);
  std::weak_ptr<int> later_alive = later;
  post_ui_task([&runs, held = std::move(later)] { ++runs; });
  EXPECT_TRUE(later_alive.expired()) << "a post after the end is destroyed at once, not kept";
  destroy_application();  // without an application: nothing
  // The other services do nothing, or fall back, rather than abort.
  set_color_scheme(2);
  EXPECT_TRUE(grab_window_png("main_window").empty());
  ::testing::internal::CaptureStderr();
  show_fatal_message("Kolvo", "Kolvo cannot open its window.");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Kolvo: Kolvo cannot open its window.\n");

  // A new application can be made, with its own identity, and is woken again.
  const Status made = create_application("Kolvo again", "kolvo-again", "", "offscreen");
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(QCoreApplication::applicationName(), "Kolvo again");
  post_ui_task([&runs] { ++runs; });
  EXPECT_TRUE(wait_until([&runs] { return runs == 1; }));
  EXPECT_EQ(runs, 1);
}

TEST(ApplicationTest, ExecRunsUntilQuitAndReturnsItsCode) {
  QTimer::singleShot(0, [] { quit_application(); });
  QTimer guard;  // a loop that never quits fails the test instead of hanging it
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(10000);
  EXPECT_EQ(exec_application(), 0);
}

TEST(ApplicationTest, ColourSchemesSwitchAndAnyOtherCodeRestoresTheFirstLook) {
  const QPalette first = QApplication::palette();
  const QString first_style = QApplication::style()->name();
  const auto window_lightness = [] { return QApplication::palette().color(QPalette::Window).lightness(); };
  const auto text_lightness = [] { return QApplication::palette().color(QPalette::WindowText).lightness(); };

  set_color_scheme(2);
  EXPECT_LT(window_lightness(), 80);
  EXPECT_GT(text_lightness(), 180);
  const QStyle* dark = QApplication::style();
  if (const auto* touched = qobject_cast<const QProxyStyle*>(dark)) dark = touched->baseStyle();
  EXPECT_EQ(dark->name().toLower(), "fusion");
  set_color_scheme(1);
  EXPECT_GT(window_lightness(), 200);
  EXPECT_LT(text_lightness(), 80);

  for (int code : {0, 3, 255}) {
    set_color_scheme(2);
    set_color_scheme(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(QApplication::palette() == first) << "code " << code;
    EXPECT_EQ(QApplication::style()->name(), first_style) << "code " << code;
  }
}

// How far a widget drawn on its own leans to the highlight's blue: the mean
// of blue less red over its pixels.
double mean_blue_lean(QWidget& widget) {
  widget.ensurePolished();
  widget.resize(widget.sizeHint());
  const QImage image = widget.grab().toImage();
  double sum = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) sum += image.pixelColor(x, y).blue() - image.pixelColor(x, y).red();
  return sum / std::max(1, image.width() * image.height());
}

// How many pixels of a widget stand out from its window colour.
int pixels_off_window(QWidget& widget) {
  widget.ensurePolished();
  widget.resize(widget.sizeHint());
  const QImage image = widget.grab().toImage();
  const int window = QApplication::palette().color(QPalette::Window).lightness();
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += std::abs(image.pixelColor(x, y).lightness() - window) > 40 ? 1 : 0;
  return count;
}

// In the dark look a checked toggle looks checked, and an empty check box
// keeps a frame that shows against the window.
TEST(ApplicationTest, TheDarkLookShowsCheckedTogglesAndCheckBoxFrames) {
  set_color_scheme(2);
  QPushButton checked(QStringLiteral("Front"));
  checked.setCheckable(true);
  checked.setChecked(true);
  QPushButton unchecked(QStringLiteral("Front"));
  unchecked.setCheckable(true);
  // A grey a shade darker reads as unchecked: the checked one takes the highlight.
  EXPECT_GT(mean_blue_lean(checked), mean_blue_lean(unchecked) + 15) << "checked and unchecked look alike";
  QCheckBox box;  // no text: only the indicator
  EXPECT_GT(pixels_off_window(box), 20) << "the empty box has no visible frame";
  set_color_scheme(0);
}

TEST(ApplicationTest, GrabFindsTheFirstVisibleWindowOfTheName) {
  EXPECT_TRUE(grab_window_png("main_window").empty()) << "no window of the name";
  QWidget hidden;
  hidden.setObjectName("main_window");
  hidden.resize(30, 20);
  EXPECT_TRUE(grab_window_png("main_window").empty()) << "a hidden window is not grabbed";

  QWidget wide, tall;
  for (QWidget* w : {&wide, &tall}) {
    w->setObjectName("main_window");
    w->setAutoFillBackground(true);
  }
  wide.resize(120, 40);
  tall.resize(40, 90);
  wide.show();
  tall.show();
  QSize expected;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->objectName() == "main_window") {
      expected = w->size();
      break;
    }
  }
  const std::vector<std::uint8_t> png = grab_window_png("main_window");
  ASSERT_FALSE(png.empty());
  const QImage picture = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
  ASSERT_FALSE(picture.isNull()) << "the bytes are a PNG";
  EXPECT_EQ(picture.size(), expected);
  EXPECT_TRUE(grab_window_png("main_window ").empty()) << "names compare exactly";
}

TEST(ApplicationTest, TheFatalMessageIsACriticalBoxWithOneOkButton) {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  bool had_parent = true;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->standardButtons();
    had_parent = box->parentWidget() != nullptr;
    box->button(QMessageBox::Ok)->click();
  });
  poll.start(10);
  // Bounded: a box nobody closes ends the loop it runs in after 10 s.
  QTimer::singleShot(10000, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  show_fatal_message("Kolvo", "The server could not start — port 8788 is taken.");
  poll.stop();
  EXPECT_EQ(title, "Kolvo");
  EXPECT_EQ(text, QString::fromUtf8("The server could not start — port 8788 is taken."));
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_FALSE(had_parent);
}

}  // namespace application_test
}  // namespace kolvo::ui::shell
