// The process's one Qt application and the services the rest of the program
// calls without touching Qt. Qt thread only: the thread that creates the
// application is the Qt thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kolvo::ui::shell {

// Only when none exists (else not even the name or icon change). `platform`
// picks the Qt platform plug-in; empty takes QT_QPA_PLATFORM or the default.
// The UI task queue is woken from it on. Fails with the user's sentence,
// nothing created, when the display cannot be reached: Qt itself would abort
// the process there.
Status create_application(std::string_view name, std::string_view desktop_file_name, std::string_view icon_path,
                          std::string_view platform);

// Until the application is destroyed, SIGINT and SIGTERM (session end,
// `kill`) run `on_signal` on the Qt thread from its loop instead of ending
// the process, so it shuts down in order. Needs the application.
Status quit_on_termination_signals(std::function<void()> on_signal);

// Until `quit_application`; returns the exit code.
int exec_application();
void quit_application();

// Once its loop has returned; objects scheduled for deletion go first. UI tasks
// queued, or posted until a new application exists, go unrun. None: nothing.
void destroy_application();

// 1 light, 2 dark, anything else follows the system: the style and palette
// the application had before the first change. No application: nothing.
void set_color_scheme(std::uint8_t code);

// Blocking, for start-up failures after create_application; without an
// application, title and text go to standard error.
void show_fatal_message(std::string_view title, std::string_view text);

// The first visible top-level widget named `name` (the bug report's
// "main_window"); empty when none matches or encoding fails.
std::vector<std::uint8_t> grab_window_png(std::string_view name);

}  // namespace kolvo::ui::shell
