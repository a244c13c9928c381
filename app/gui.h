// The window's process: one GUI per user (a later launch hands its file to
// the running one), the server settled (one already on the port, one hosted
// here, or the one named by URL), the window started and run until it quits,
// then everything taken down in order. And the box that tells the user why
// the program could not start.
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

// Whether a Kolvo server answers GET /health at the client's base: a 2xx
// answer without the Kolvo-Server header is some other program.
client::ClientResult<void> probe_kolvo_server(const client::Client& client);

// The connection of a started server (logging its port), or "cannot start
// the Kolvo server: {code}: {message}".
Result<ServerConnection> hosted_server_result(client::ClientResult<EmbeddedServer> started);

// Runs the window until it quits. Fails with the sentence `main` shows:
// another instance that would not take the launch, a server that cannot be
// reached or started, a UI that cannot start (no display among them), or an
// event loop that ended with an error status.
Status run_gui(const LaunchOptions& options, const std::optional<std::string>& program_path);

// After a termination signal the program ends within this time, whatever
// dialog is open or whatever still runs: a session that ends waits for no
// one. The unsaved design is kept before the window goes.
inline constexpr std::chrono::milliseconds kSignalExitLimit{2000};

// How long the program's end may still wait for its parked threads: the
// usual bound, or what is left of `kSignalExitLimit` once a termination
// signal came.
std::chrono::milliseconds exit_join_limit();

// The failure on standard error and, where there is a display, in a
// blocking error box naming the log file.
void show_start_failure(const std::string& failure, const std::string& log_path);

// A launch handed over by a later process, or a file the desktop asks to
// open: the window raised and the file opened as File > Open would (unsaved
// changes asked about first).
void handle_launch(const std::optional<std::string>& path, const std::weak_ptr<ui::AppModel>& model);

// The desktop's file-open requests from now on, and the ones that arrived
// before, go to handle_launch on the Qt thread.
void register_file_open_handler(const std::shared_ptr<ui::AppModel>& model);

}  // namespace kolvo::app
