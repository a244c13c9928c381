// Closing the window: the close request, which asks to save unsaved changes
// and saves before closing, and the shut-down, which stops both event
// subscriptions and closes the client lanes, each step guarded, and then
// ends the Qt event loop. The lanes' threads are joined when the model is
// released after the loop; a task posted to a closed lane is dropped unrun.
//
// Threads: Qt thread; only the save runs on the writes lane.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace kolvo::ui {

struct AppModel;

inline constexpr std::string_view kGuardsLogTarget = "kolvo_ui_app::guards";

// The window's close button and the "quit" action. Not dirty: shuts down.
// Otherwise asks: Discard shuts down, Cancel keeps the window, Save saves
// (to the design's file or through the save dialog) and shuts down once the
// save succeeded; a cancelled dialog or a failed save keeps the window open.
void request_close(AppModel& model);
// Marks the model closing, stops both subscriptions, closes the lanes, and
// asks the window to end the event loop.
void shutdown_app(AppModel& model);

using ShutdownStep = std::function<void()>;
// Runs every step in order; one that throws is logged ("a shutdown step
// failed; continuing with the rest") and the next one runs.
void run_shutdown_steps(std::vector<ShutdownStep> steps);

}  // namespace kolvo::ui
