/*
 * Gives window tests bounded waits that turn the Qt event loop, a place to save screenshots, and
 * counts of pixels by colour. Both waits share one helper that processes events and delivers
 * deferred deletions; without an application object they sleep alone. The pixel functions convert
 * the image to 32-bit RGB before reading its rows, and not_blank() finds the commonest colour,
 * then leaves the rest to fraction_near().
 */
#include "tests/support/gui/window_checks_qt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QThread>
#include <string>
#include <thread>

#ifndef KOLVO_SCREENSHOT_FOLDER
#error "KOLVO_SCREENSHOT_FOLDER names the build folder's screenshots/"
#endif

namespace kolvo::gui_test {
namespace {

using Clock = std::chrono::steady_clock;

void turn_event_loop() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Deferred deletions run only from the loop they were scheduled in; a test
  // waits outside every loop, so it delivers them itself.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each channel is compared by itself: with tolerance 16 a pixel 10 off in red, green and blue is
// near, one 17 off in red alone is not.
bool near(QRgb pixel, QColor colour, int tolerance) {
  return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
         std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

}  // namespace

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // Tested before the deadline, so the condition is asked at least once even with a zero limit,
    // and once more after the last sleep.
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    if (QCoreApplication::instance() != nullptr) {
      turn_event_loop();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void pump_events(std::chrono::milliseconds span) {
  const auto deadline = Clock::now() + span;
  while (Clock::now() < deadline) {
    if (QCoreApplication::instance() != nullptr) turn_event_loop();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::filesystem::path screenshot_folder() {
  std::filesystem::path folder(KOLVO_SCREENSHOT_FOLDER);
  std::error_code ignored;
  // An error is dropped here; a folder that could not be made shows up as a failed save in
  // save_screenshot().
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

std::filesystem::path save_screenshot(const QImage& image, std::string_view name) {
  const std::filesystem::path path = screenshot_folder() / (std::string(name) + ".png");
  if (image.isNull() || !image.save(QString::fromStdString(path.string()), "PNG")) {
    ADD_FAILURE() << "cannot save the screenshot " << path;
  }
  return path;
}

double fraction_near(const QImage& image, QColor colour, int tolerance) {
  if (image.isNull() || image.width() == 0 || image.height() == 0) return 0;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  long long hits = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) hits += near(row[x], colour, tolerance) ? 1 : 0;
  }
  return double(hits) / (double(rgb.width()) * rgb.height());
}

int dark_pixels_in(const QImage& image, QRect area, int max_lightness) {
  if (image.isNull()) return 0;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const QRect clipped = area.intersected(rgb.rect());
  int dark = 0;
  for (int y = clipped.top(); y <= clipped.bottom() && !clipped.isEmpty(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = clipped.left(); x <= clipped.right(); ++x) {
      if (QColor(row[x]).lightness() <= max_lightness) ++dark;
    }
  }
  return dark;
}

bool not_blank(const QImage& image, double min_fraction, int tolerance) {
  if (image.isNull() || image.width() == 0 || image.height() == 0) return false;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  QHash<QRgb, long long> counts;
  QRgb common = 0;
  long long most = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      // The top byte of a 32-bit RGB pixel carries no colour, so it is set to one value; otherwise
      // equal colours could land under different keys.
      const long long n = ++counts[row[x] | 0xff000000u];
      if (n > most) {
        most = n;
        common = row[x] | 0xff000000u;
      }
    }
  }
  // With the default 0.002, 3 differing pixels in 1000 give 0.003 and count as a picture; 1 in
  // 1000 gives 0.001 and does not.
  return 1.0 - fraction_near(rgb, QColor(common), tolerance) > min_fraction;
}

}  // namespace kolvo::gui_test
