// The files the operating system asks the running application to open. The
// requests arrive on the Qt thread before the UI is ready to take them, so
// they wait here until the program installs its handler, and then arrive in
// the order the system sent them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kolvo::ui::shell {

// Takes one path (UTF-8). Copyable: the program's handler holds only a weak
// reference to the UI's state. It should post its work and return.
using FileOpenHandler = std::function<void(const std::string& path)>;

// A file-open request: handed to the installed handler at once, or kept
// until one is installed. Called by the application's file-open filter.
void file_opened(std::string_view path);

// Installs `handler` (replacing any earlier one) and delivers the paths that
// arrived without one, each as a UI task with its own copy of the handler,
// in arrival order, once the event loop runs.
void set_file_open_handler(FileOpenHandler handler);

}  // namespace kolvo::ui::shell
