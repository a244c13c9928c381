// The process's one Qt application and the services around it that the rest
// of the program calls without touching Qt: creating it with the program's
// identity, running and ending its event loop, destroying it, the colour
// scheme, the start-up failure box and a PNG of a top-level window. Qt
// thread only: the thread that creates the application is the Qt thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kolvo::ui::shell {

// Creates the application unless one exists (then nothing changes, not even
// the name or the icon). `platform` picks the Qt platform plug-in; empty
// takes QT_QPA_PLATFORM or the platform's default. The UI task queue is
// woken from this application on. Fails, with the sentence for the user and
// nothing created, when the platform needs a display that cannot be reached:
// Qt itself would abort the process there.
Status create_application(std::string_view name, std::string_view desktop_file_name, std::string_view icon_path,
                          std::string_view platform);

// From now until the application is destroyed, SIGINT and SIGTERM (a
// session ending, `kill`) run `on_signal` on the Qt thread from its event
// loop instead of ending the process at once, so the program shuts down in
// order; afterwards they end it as before. Needs the application.
Status quit_on_termination_signals(std::function<void()> on_signal);

// Runs the event loop until `quit_application`; returns its exit code.
int exec_application();
void quit_application();

// Destroys the application once its loop has returned; objects scheduled for
// deletion go first. UI tasks still queued, and any posted from now until a
// new application exists, are destroyed unrun. No application: nothing.
void destroy_application();

// 1 light, 2 dark, anything else follows the system: the style and palette
// the application had before the first change. No application: nothing.
void set_color_scheme(std::uint8_t code);

// A blocking error box for the start-up failure path, after create_application;
// when there is no application, the title and text go to standard error.
void show_fatal_message(std::string_view title, std::string_view text);

// The PNG of the first visible top-level widget whose object name is `name`
// (the bug report's screenshot of "main_window"); empty when none matches or
// the picture cannot be encoded.
std::vector<std::uint8_t> grab_window_png(std::string_view name);

}  // namespace kolvo::ui::shell
