// The one way the window comes up: the Qt application, the main window and
// its handlers, the four client lanes, the application and the first loads.
// Once it returned, events reach the application and the loop may run.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "client/client.h"
#include "service/scheduler.h"
#include "ui/app/client_context.h"

namespace kolvo::ui {
struct AppModel;
}

namespace kolvo::ui::bridge {

struct UiStartArgs {
  client::Client client;
  std::filesystem::path data_folder;  // the per-user folder
  std::string qt_platform;            // empty: the platform's default
  std::optional<std::filesystem::path> file_to_open;
  LaneStarter start_lane = service::Lane::start;  // tests put a failing one in
};

// The window's size when shown.
inline constexpr int kStartWidth = 1040;
inline constexpr int kStartHeight = 700;
// The status line while the first loads run.
inline constexpr std::string_view kConnectingText = "Connecting \u2026";

// Once, on the thread that becomes the Qt thread. Fails with the platform's
// sentence without a display, with the system's when a lane cannot start
// (those started are closed and joined, no application exists).
Result<std::shared_ptr<AppModel>> start_ui(UiStartArgs args);

}  // namespace kolvo::ui::bridge
