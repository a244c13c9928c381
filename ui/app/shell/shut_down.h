// Closing the window: the close request (asks to save), and the shut-down
// (stops both subscriptions, closes the lanes, each step guarded, ends the
// event loop). The lanes' threads are joined at the model's release after
// the loop; a task posted to a closed lane is dropped unrun.
//
// Qt thread; only the save runs on the writes lane.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace kolvo::ui {

struct AppModel;

inline constexpr std::string_view kGuardsLogTarget = "kolvo_ui_app::guards";

// The close button and "quit": `settle_unsaved_changes`, then the shut-down.
void request_close(AppModel& model);
// Marks the model closing before the steps.
void shutdown_app(AppModel& model);

using ShutdownStep = std::function<void()>;
// Runs every step in order; one that throws is logged
// ("a shutdown step failed; continuing with the rest") and the next one runs.
void run_shutdown_steps(std::vector<ShutdownStep> steps);

}  // namespace kolvo::ui
