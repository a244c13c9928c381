// The window checks in plain C++, for window tests of the folders that may
// not include Qt (the bridge): what a top-level window shows, bounded waits
// with the event loop turning, a bounded run of the event loop, and its
// screenshot kept under the build folder's screenshots/.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvo::gui_test {

struct WindowFacts {
  bool visible = false;
  int width = 0;
  int height = 0;
  std::string title;
  // Every label's text and tooltip under the window (an elided label's whole
  // text is its tooltip).
  std::vector<std::string> label_texts;
};

// The first top-level widget whose object name is `name`, or none.
std::optional<WindowFacts> window_facts(std::string_view name);

// Turns the event loop until `done` holds or `limit` has passed.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs the application's event loop until it is quit, or ends it after
// `limit`: whether it was quit in time.
bool event_loop_quit_within(std::chrono::milliseconds limit);

// Saves the window named `name` as screenshots/FILE.png; answers whether the
// picture shows something (false, and a test failure, without the window).
bool save_window_screenshot(std::string_view name, std::string_view file);

}  // namespace kolvo::gui_test
