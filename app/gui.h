// The window's process: one GUI per user (a later launch hands its file to
// the running one), the server found or hosted, the window run until it
// quits, then everything taken down in order.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/embed/embedded_server.h"
#include "base/result.h"
#include "client/client.h"

namespace kolvo::ui {
struct AppModel;
}

namespace kolvo::app {

// The server the window talks to; `hosted` only when this process serves it.
struct ServerConnection {
  std::optional<EmbeddedServer> hosted;
  client::Client client;
};

// A 2xx GET /health without the Kolvo-Server header is some other program.
client::ClientResult<void> probe_kolvo_server(const client::Client& client);

// Logs the port; fails "cannot start the Kolvo server: {code}: {message}".
Result<ServerConnection> hosted_server_result(client::ClientResult<EmbeddedServer> started);

// Fails with the sentence `main` shows: another instance refused the launch,
// no server reached or started, no UI (e.g. no display), or an event loop
// that ended with an error status.
Status run_gui(const LaunchOptions& options, const std::optional<std::string>& program_path);

// After a termination signal the program ends within this time, whatever is
// open or running; the unsaved design is kept before the window goes.
inline constexpr std::chrono::milliseconds kSignalExitLimit{2000};

// For the parked threads: the usual bound, or what is left of
// `kSignalExitLimit` once a termination signal came.
std::chrono::milliseconds exit_join_limit();

// On standard error and, with a display, in a blocking box naming the log file.
void show_start_failure(const std::string& failure, const std::string& log_path);

// From a later process or the desktop: raises the window and opens the file
// as File > Open would (unsaved changes asked about first).
void handle_launch(const std::optional<std::string>& path, const std::weak_ptr<ui::AppModel>& model);

// Earlier and later desktop file-open requests go to handle_launch on the Qt thread.
void register_file_open_handler(const std::shared_ptr<ui::AppModel>& model);

}  // namespace kolvo::app
