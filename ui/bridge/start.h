// The one way the program brings the window up: the Qt application with the
// program's identity, the main window shown with the handler its widgets
// report to, the four client lanes, the application around them, and the
// first loads from the server. Once it has returned the window's events
// reach the application and the Qt event loop may run.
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

// The window shown at this size.
inline constexpr int kStartWidth = 1040;
inline constexpr int kStartHeight = 700;
// The status line while the first loads run.
inline constexpr std::string_view kConnectingText = "Connecting \u2026";

// Runs once, on the thread that becomes the Qt thread. Fails with the
// platform's sentence when no Qt application can be made (no display), and
// with the system's sentence when a lane cannot start: the lanes already
// started are closed and joined then, and no application exists.
Result<std::shared_ptr<AppModel>> start_ui(UiStartArgs args);

}  // namespace kolvo::ui::bridge
