/*
 * Runs the window's process from launch to exit. A launch first tries to become the user's single
 * instance or hands its file to the one already running, then settles on a server to talk to,
 * starts the UI and blocks in the event loop. Later launches, desktop file-open requests and
 * termination signals come in through callbacks that hold the model weakly, so that they never
 * keep it alive. The time of the first termination signal is shared state: it sets both the
 * watchdog that forces the process to end and the limit for joining parked threads afterwards.
 * Teardown order matters, and a failed UI start goes through the same steps.
 */
#include "app/gui.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "base/log.h"
#include "base/unicode.h"
#include "bug_report/courier.h"
#include "service/deferred_join.h"
#include "service/instance.h"
#include "service/scheduler.h"
#include "ui/app/app_model.h"
#include "ui/app/setup/first_run_setup.h"
#include "ui/app/shell/design_files.h"
#include "ui/app/shell/preferences_file.h"
#include "ui/app/shell/recovery.h"
#include "ui/bridge/identity.h"
#include "ui/bridge/start.h"
#include "ui/bridge/ui_thread.h"
#include "ui/core/ui_tasks.h"
#include "ui/shell/application.h"
#include "ui/shell/file_open.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/main_window.h"

namespace kolvo::app {

namespace {

constexpr std::string_view kTarget = "kolvo::gui";
// The lock, the hand-off and the listener must all use this same name, or a later launch would not
// find the running instance.
constexpr std::string_view kInstanceName = "kolvo";

// The file named on the command line, when it is there to open.
std::optional<std::filesystem::path> existing_file(const std::optional<std::string>& file) {
  if (!file) return std::nullopt;
  std::error_code error;
  (void)std::filesystem::status(*file, error);
  // A path whose status cannot be read is dropped like a missing one, and the launch goes on
  // without a file.
  if (error || !std::filesystem::exists(*file, error)) {
    log::warn(kTarget, "the file to open does not exist: " + *file);
    return std::nullopt;
  }
  return std::filesystem::path(*file);
}

// An empty `hosted` in the result means the server belongs to someone else, and run_gui then
// leaves it running.
Result<ServerConnection> settle_server(const LaunchOptions& options, const std::optional<std::string>& program_path) {
  if (options.mode == LaunchMode::ClientOnly) {
    const std::string url = options.server_url.value_or("");
    client::Client client = client::Client::create(url);
    if (client::ClientResult<void> probed = probe_kolvo_server(client); !probed) {
      return fail("Cannot reach the Kolvo server at " + url + ": " + probed.error().text());
    }
    log::info(kTarget, "connecting to the Kolvo server at " + url);
    return ServerConnection{std::nullopt, std::move(client)};
  }
  // Port 0 names no place to look for a running server, so nothing is probed and no port is asked
  // for.
  if (options.port == 0) return hosted_server_result(host_embedded_server(program_path, std::nullopt));
  client::Client client = client::Client::create(local_url(options.port));
  // Any failed probe, whether nothing answered or another program did, leads to hosting on this
  // very port.
  if (probe_kolvo_server(client)) {
    log::info(kTarget, "attaching to the Kolvo server already on port " + std::to_string(options.port));
    return ServerConnection{std::nullopt, std::move(client)};
  }
  return hosted_server_result(host_embedded_server(program_path, options.port));
}

using Clock = std::chrono::steady_clock;

// When the first termination signal came (the clock's count; 0 for none).
std::atomic<Clock::rep> signalled_at{0};

// Has a meaning only once `signalled_at` is set, so callers store or check it first.
Clock::time_point signal_deadline() {
  return Clock::time_point(Clock::duration(signalled_at.load())) + kSignalExitLimit;
}

// Once armed by a termination signal, ends the process when the shut-down
// has not finished by the deadline: a lane waiting on a slow answer, a
// server draining its connections or a thread pool must not keep a session
// that ends. Disarmed and joined when the shut-down is done.
class ExitDeadline {
 public:
  ExitDeadline() = default;
  ExitDeadline(const ExitDeadline&) = delete;
  ExitDeadline& operator=(const ExitDeadline&) = delete;
  ~ExitDeadline() { disarm(); }

  // Repeated calls keep the first watch, and after disarm() none is started, so a late signal
  // cannot leave a thread behind.
  void arm() {
    std::lock_guard guard(lock_);
    if (watch_.joinable() || disarmed_) return;
    watch_ = std::thread([this] {
      std::unique_lock guard(lock_);
      // Waits until 1900 ms after the signal, given the 2000 ms limit, which leaves 100 ms for the
      // log line and the flush. The predicate also covers a disarm that came before the wait
      // began.
      if (wake_.wait_until(guard, signal_deadline() - std::chrono::milliseconds(100), [this] { return disarmed_; }))
        return;
      log::error(kTarget, "the shut-down after a termination signal did not finish in time; the program ends now");
      (void)std::fflush(nullptr);
      // Skips destructors and exit handlers, which could wait on the very threads that are stuck.
      // That is why the streams are flushed by hand just before.
      std::_Exit(0);
    });
  }
  // The thread is moved out under the lock but joined outside it: the watch needs the lock to wake
  // and see `disarmed_`, so joining while holding it would deadlock. A second call, such as the
  // destructor's, finds nothing to join.
  void disarm() {
    std::thread watch;
    {
      std::lock_guard guard(lock_);
      disarmed_ = true;
      watch = std::move(watch_);
    }
    wake_.notify_all();
    if (watch.joinable()) watch.join();
  }

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  bool disarmed_ = false;
  std::thread watch_;
};

// The termination signal, on the Qt thread: the unsaved design kept, the
// deadline armed, the window's quit asked for.
void end_on_signal(const std::weak_ptr<ui::AppModel>& weak, ExitDeadline& deadline) {
  const bool first = signalled_at.load() == 0;
  // Stored before arm(), because the watch computes its deadline from it. Later signals leave it
  // alone, so repeating the signal cannot push the end back.
  if (first) signalled_at.store(Clock::now().time_since_epoch().count());
  deadline.arm();
  if (!first) return;
  log::info(kTarget, "a termination signal came; ending");
  if (const std::shared_ptr<ui::AppModel> model = weak.lock()) ui::keep_unsaved_design(*model);
  // Makes exec_application return in run_gui, which then does the teardown.
  ui::bridge::post_quit();
}

}  // namespace

std::chrono::milliseconds exit_join_limit() {
  if (signalled_at.load() == 0) return service::kDeferredJoinLimit;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(signal_deadline() - Clock::now());
  // A signal 1500 ms ago leaves 500 ms, so the limit is 450 ms, or the usual bound if that is
  // shorter. Past the deadline the difference is negative and becomes 0.
  return std::clamp(left - std::chrono::milliseconds(50), std::chrono::milliseconds(0), service::kDeferredJoinLimit);
}

client::ClientResult<void> probe_kolvo_server(const client::Client& client) {
  client::ClientResult<client::Answer> answer = client.request("GET", "/health");
  if (!answer) return client_failure(std::move(answer).error());
  if (!answer->header(client::kServerHeader)) {
    return client_failure(client::ClientError{"not_kolvo",
                                              "the program answering at " + client.base() +
                                                  " does not say it is a Kolvo server",
                                              answer->status});
  }
  return {};
}

Result<ServerConnection> hosted_server_result(client::ClientResult<EmbeddedServer> started) {
  if (!started) return fail("cannot start the Kolvo server: " + started.error().text());
  log::info(kTarget, "started a Kolvo server on port " + std::to_string(started->port()));
  // Taken before `started` is moved from in the next statement.
  client::Client client = started->client();
  return ServerConnection{std::move(*started), std::move(client)};
}

void handle_launch(const std::optional<std::string>& path, const std::weak_ptr<ui::AppModel>& model) {
  // The window is raised even when no file came with the launch.
  ui::bridge::ui_thread_state().with_window([](ui::widgets::MainWindow& window) { window.bring_to_front(); });
  const std::shared_ptr<ui::AppModel> live = model.lock();
  if (!path || !live) return;
  // Only the log gets the converted text; the path is opened with its original bytes.
  log::info(kTarget, "asked to open " + unicode::lossy_utf8(*path));
  ui::open_design_path(*live, std::filesystem::path(*path));
}

void register_file_open_handler(const std::shared_ptr<ui::AppModel>& model) {
  // The handler stays registered after run_gui lets go of the model, so a shared pointer here
  // would keep the model alive past the teardown.
  std::weak_ptr<ui::AppModel> weak = model;
  ui::shell::set_file_open_handler([weak](const std::string& path) {
    ui::post_ui_task([weak, path] { handle_launch(path, weak); });
  });
}

Status run_gui(const LaunchOptions& options, const std::optional<std::string>& program_path) {
  const std::filesystem::path folder = service::instance_folder();
  const std::optional<std::filesystem::path> file = existing_file(options.file);

  std::optional<service::InstanceLock> lock;
  Result<std::optional<service::InstanceLock>> taken = service::InstanceLock::take(folder, kInstanceName);
  // Three outcomes: an error continues without a lock, an empty value means another instance holds
  // it, and otherwise this process keeps it until the end of the teardown.
  if (!taken) {
    log::warn(kTarget, "cannot take the single-instance lock, continuing without it: " + taken.error().message);
  } else if (!*taken) {
    if (!service::hand_off(folder, kInstanceName, service::handoff_message(file))) {
      return fail("Kolvo is already running.");
    }
    log::info(kTarget, "handed the launch to the running Kolvo");
    return ok();
  } else {
    lock = std::move(*taken);
  }

  // Comes after the hand-off, so a launch that only passes on its file never starts a server.
  Result<ServerConnection> connection = settle_server(options, program_path);
  if (!connection) return fail(connection.error().message);

  // Everything below ends in this order whatever happens: the listener, the
  // windows, the hosted server (so no lane waits on it), the application
  // with its lanes, the Qt application, the lock.
  ExitDeadline deadline;
  std::unique_ptr<service::HandoffListener> listener;
  std::unique_ptr<bug_report::Courier> courier;
  std::shared_ptr<ui::AppModel> model;
  int status = 0;
  Result<std::shared_ptr<ui::AppModel>> started = ui::bridge::start_ui(
      ui::bridge::UiStartArgs{connection->client, folder, std::string(), file});
  // Kept rather than returned at once, so that a hosted server and the application are still taken
  // down when the UI fails to start.
  std::optional<std::string> failure;
  if (!started) {
    failure = "cannot start the UI: " + started.error().message;
  } else {
    model = std::move(*started);
    std::weak_ptr<ui::AppModel> weak = model;
    Result<std::unique_ptr<service::HandoffListener>> listening = service::HandoffListener::start(
        folder, kInstanceName, [weak](std::optional<std::string> path) {
          // Posted as a UI task because handle_launch touches the window and the model.
          ui::post_ui_task([weak, path = std::move(path)] { handle_launch(path, weak); });
        });
    if (listening) {
      listener = std::move(*listening);
    } else {
      log::warn(kTarget, "cannot listen for later launches: " + listening.error().message);
    }
    register_file_open_handler(model);
    // A session that ends (or `kill`) takes the same road as the window's quit.
    if (Status handled =
            ui::shell::quit_on_termination_signals([weak, &deadline] { end_on_signal(weak, deadline); });
        !handled) {
      log::warn(kTarget, "cannot take the termination signals: " + handled.error().message);
    }
    // The courier works on the model's outbox, so it is stopped and freed below before the model
    // is released.
    if (model->outbox) courier = bug_report::start_courier(*model->outbox);
    ui::count_start(model->preferences_path);
    // A server whose setup was never saved opens the setup wizard.
    ui::post_first_run_check(*model);
    // A design kept when the last run was ended from outside is offered;
    // until its question is asked, an end from outside leaves it.
    ui::hold_kept_design_for_offer(*model);
    ui::post_ui_task([weak] {
      if (const std::shared_ptr<ui::AppModel> live = weak.lock()) ui::offer_kept_design(*live);
    });
    log::info(kTarget, "Kolvo ready");
    status = ui::shell::exec_application();
  }

  // Stopped first, so that no later launch posts work to a UI that is closing.
  if (listener) listener->stop();
  listener.reset();
  ui::bridge::close_windows();
  if (courier) courier->stop();
  courier.reset();
  if (connection->hosted) {
    log::info(kTarget, "stopping the Kolvo server.");
    connection->hosted->stop();
  }
  if (model) model->context->close_lanes();
  model.reset();
  ui::shell::destroy_application();
  service::shutdown_scheduler();
  // Released only once the server and the UI are gone, so a new launch cannot take over while they
  // are still closing.
  if (lock) lock->release();
  // Comes after the slow steps, so the deadline covers all of them.
  deadline.disarm();
  if (failure) return fail(*failure);
  if (status != 0) return fail("the UI stopped with status " + std::to_string(status));
  return ok();
}

void show_start_failure(const std::string& failure, const std::string& log_path) {
  // Written before any UI call, so the message is out even when no application can be created.
  std::fprintf(stderr, "%s\n", failure.c_str());
  (void)std::fflush(stderr);
  const ui::bridge::ApplicationIdentity identity = ui::bridge::application_identity("");
  ui::widgets::register_icons();
  // Without a display there is no box to show: standard error has it all.
  if (!ui::shell::create_application(identity.name, identity.desktop_file_name, identity.icon_path, "")) return;
  ui::shell::show_fatal_message("Kolvo", "Kolvo could not start.\n\n" + failure + "\n\nThe log is " + log_path + ".");
  ui::shell::destroy_application();
}

}  // namespace kolvo::app
