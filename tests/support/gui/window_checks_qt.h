// What window tests share: bounded waits that keep the event loop turning,
// screenshots kept under the build folder's screenshots/ for a person to look
// at, and pixel statistics that let a test check a picture without a golden
// image (fonts and styles differ between machines).
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

namespace kolvo::gui_test {

// Processes events (deferred deletions included) until `done` holds or
// `limit` has passed; returns whether it held. Never waits without a bound.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30));

// Processes events for `span` (for a check that something does NOT happen).
void pump_events(std::chrono::milliseconds span);

// The build folder's screenshots/ (made on first use).
std::filesystem::path screenshot_folder();

// Saves `image` as screenshots/NAME.png and returns the path; a failed save
// fails the running test.
std::filesystem::path save_screenshot(const QImage& image, std::string_view name);

// The share (0 to 1) of pixels whose red, green and blue each lie within
// `tolerance` of `colour`; 0 for an empty image.
double fraction_near(const QImage& image, QColor colour, int tolerance = 16);

// Pixels inside `area` (clipped to the image) whose lightness (HSL, 0-255)
// is at most `max_lightness`: the ink of text and lines on a light ground.
int dark_pixels_in(const QImage& image, QRect area, int max_lightness = 96);

// Whether the picture shows something: more than `min_fraction` of its pixels
// differ by more than `tolerance` from its most common colour.
bool not_blank(const QImage& image, double min_fraction = 0.002, int tolerance = 24);

}  // namespace kolvo::gui_test
