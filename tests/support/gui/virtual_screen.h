// A display of its own for a program that a test runs as a separate process,
// and what that display's screen shows. The test run's own display cannot be
// read back from outside its clients; this one is an Xvfb that keeps its
// screen in a file (-fbdir, the XWD format), so the test reads the pixels the
// program put there without touching the program. Plain C++ (the screenshot
// is written with Qt inside), for the program tests of app/.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_folder.h"

namespace kolvo::gui_test {

// The screen at one moment: 0xRRGGBB per pixel, rows from the top.
struct ScreenPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

class VirtualScreen {
 public:
  // Starts Xvfb on a free display number (1280 × 1024 unless told, 24 bits)
  // without drawing the pointer, and waits, at most a minute, until it
  // accepts clients; a failure is a test failure and leaves display() empty.
  explicit VirtualScreen(int width = 1280, int height = 1024);
  // Ends the server (terminated, then killed past five seconds) and waits for it.
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  // ":N", the DISPLAY value of this screen; empty when it did not start.
  const std::string& display() const { return display_; }
  // The screen as it is now; none (with the reason in `why`) when the file
  // cannot be read or is in a form other than 32-bit true colour.
  std::optional<ScreenPicture> picture(std::string* why = nullptr) const;
  // The titles (WM_NAME) of the top-level windows mapped on this screen,
  // bottom to top as they are stacked; none when the screen cannot be
  // reached. Mapped is not yet painted: a test reads the pixels for that.
  std::optional<std::vector<std::string>> mapped_window_titles() const;

 private:
  test_support::TempFolder folder_;
  pid_t pid_ = -1;
  std::string display_;
};

// The pixels of the rectangle from (x, y), width × height, within the
// picture (a rectangle reaching past an edge is cut there).
ScreenPicture region(const ScreenPicture& picture, int x, int y, int width, int height);

// How many different colours the picture holds.
std::size_t distinct_colours(const ScreenPicture& picture);

// Whether the picture shows something besides its most common colour (as
// window_checks_qt.h's not_blank counts it).
bool shows_something(const ScreenPicture& picture);

// The share (0 to 1) of pixels within `tolerance` of the colour in each of
// red, green and blue.
double colour_share(const ScreenPicture& picture, std::uint32_t rgb, int tolerance = 2);

// Saves the picture as the build folder's screenshots/NAME.png; a failed
// save fails the running test.
void save_screen_picture(const ScreenPicture& picture, std::string_view name);

}  // namespace kolvo::gui_test
