/*
 * Checks the window tests' own tools: that a window really reaches the X display and can be
 * grabbed, that the pixel counts are exact on a picture drawn here, that waits end, and that a
 * hang or a missing display ends in a readable failure. The last two need a process that dies, so
 * one runs as a death test and the other starts this same binary again with a changed environment.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/gui/hang_report.h"
#include "tests/support/gui/window_checks_qt.h"
#include "tests/support/run_command.h"

namespace kolvo::gui_test {
namespace window_road_test {

TEST(WindowRoadTest, AWindowShownOnTheDisplayIsGrabbedAndShowsItsText) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "window tests draw on the X display (Xvfb in CI)";
  QWidget window;
  window.setWindowTitle("Kolvo window road");
  window.resize(320, 120);
  auto* layout = new QVBoxLayout(&window);
  auto* label = new QLabel("Kolvo draws on this display", &window);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * 1.6);
  label->setFont(font);
  layout->addWidget(label);
  window.show();
  // Grabbing waits for the exposure, which shows that the display took the window.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));
  const QImage picture = window.grab().toImage();
  save_screenshot(picture, "window-road");
  EXPECT_TRUE(not_blank(picture));
  EXPECT_GT(dark_pixels_in(picture, label->geometry()), 50) << "the label's text is drawn";
}

// A test that stops moving says where each thread waits, not only that
// CTest's time ran out: the stack of the waiting test itself is among them.
TEST(HangReportTest, AProcessStillRunningPrintsEveryThreadsStackAndAborts) {
  // In this style the child starts the binary afresh and runs only this test, rather than going on
  // from a fork of a process that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The sleep must outlast the report: 1 s before it starts and up to 120 s for gdb stay below the
  // 180 s slept. The pattern ends in this test's name, which only the sleeping thread's stack can
  // show.
  EXPECT_DEATH(
      {
        const HangReport report(std::chrono::seconds(1));
        std::this_thread::sleep_for(std::chrono::minutes(3));
      },
      "no end after 1 s.*every thread's stack.*HangReportTest_AProcessStillRunning");
}

TEST(PixelStatisticsTest, CountWhatAPictureOfKnownContentHolds) {
  // A white 100 x 50 picture with a black 10 x 10 square and a red 20 x 5 bar.
  QImage picture(100, 50, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    // The painter lives in its own block so that it has finished with the picture before the
    // pixels are counted.
    QPainter painter(&picture);
    painter.fillRect(QRect(5, 5, 10, 10), Qt::black);
    painter.fillRect(QRect(50, 40, 20, 5), QColor(220, 20, 20));
  }
  EXPECT_DOUBLE_EQ(fraction_near(picture, Qt::black), 100.0 / 5000);
  // The bar is 10 away from this colour in each channel: within 16, so its 20 x 5 pixels count,
  // but outside the 5 of the next check.
  EXPECT_DOUBLE_EQ(fraction_near(picture, QColor(230, 30, 30), 16), 100.0 / 5000);
  EXPECT_DOUBLE_EQ(fraction_near(picture, QColor(230, 30, 30), 5), 0);
  // 5000 pixels less 100 of the square and 100 of the bar.
  EXPECT_DOUBLE_EQ(fraction_near(picture, Qt::white), 4800.0 / 5000);
  EXPECT_EQ(dark_pixels_in(picture, QRect(0, 0, 10, 10)), 25);  // the square's corner inside
  EXPECT_EQ(dark_pixels_in(picture, QRect(-20, -20, 500, 500)), 100) << "clipped to the picture; the red is no ink";
  EXPECT_EQ(dark_pixels_in(picture, QRect(20, 20, 10, 10)), 0);
  EXPECT_TRUE(not_blank(picture));

  QImage blank(100, 50, QImage::Format_RGB32);
  blank.fill(QColor(240, 240, 240));
  EXPECT_FALSE(not_blank(blank));
  blank.setPixel(3, 3, qRgb(0, 0, 0));  // one stray pixel is not content
  EXPECT_FALSE(not_blank(blank));
  EXPECT_FALSE(not_blank(QImage()));
  EXPECT_DOUBLE_EQ(fraction_near(QImage(), Qt::black), 0);
}

TEST(WindowRoadTest, WaitsAreBoundedAndSeeEventsDelivered) {
  bool fired = false;
  QTimer::singleShot(20, [&fired] { fired = true; });
  EXPECT_TRUE(wait_until([&fired] { return fired; }));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(wait_until([] { return false; }, std::chrono::milliseconds(100)));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << "the wait ends at its bound";
}

TEST(WindowRoadTest, WithoutADisplayTheBinaryFailsWithASentenceInsteadOfSkippingOrAborting) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // These tests need no window, so they would pass if the binary went on without a display. The
  // filter also leaves this test out, so the child does not start itself again, and stderr is
  // joined in because main prints its sentence there.
  const std::string filter = " --gtest_filter=PixelStatisticsTest.* 2>&1";
  const struct {
    const char* display;
    const char* sentence;
  } cases[] = {
      {"env -u DISPLAY", "no display is set (DISPLAY is empty)"},
      {"env DISPLAY=", "no display is set (DISPLAY is empty)"},
      {"env DISPLAY=:4711", "the display \":4711\" does not answer"},
  };
  for (const auto& c : cases) {
    const test_support::CommandRun run = test_support::run_command(
        std::string(c.display) + " QT_QPA_PLATFORM=xcb " + test_support::shell_quoted(self) + filter);
    // 1 is what main returns when the application cannot be made.
    EXPECT_EQ(run.status, 1) << c.display << "\n" << run.output;
    EXPECT_NE(run.output.find(c.sentence), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("PASSED"), std::string::npos) << "no test may run, nor be skipped as passing";
  }
}

}  // namespace window_road_test
}  // namespace kolvo::gui_test
