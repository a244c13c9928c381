// Files the operating system asks the application to open. They arrive on
// the Qt thread before the UI is ready, so they wait here for the handler,
// then arrive in the order sent.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kolvo::ui::shell {

// Takes one path (UTF-8). Copyable: the program's handler holds only a weak
// reference to the UI's state. It should post its work and return.
using FileOpenHandler = std::function<void(const std::string& path)>;

// Handed to the handler at once, or kept until one is installed. Called by
// the application's file-open filter.
void file_opened(std::string_view path);

// Replaces any earlier one; the waiting paths go in arrival order, each as a
// UI task with its own copy of the handler, once the event loop runs.
void set_file_open_handler(FileOpenHandler handler);

}  // namespace kolvo::ui::shell
