// What a user waits for after `kolvo examples/workshop.kolvo`: from starting
// the program to the first paint of the design's nested sheet. Each
// repetition is a new process (this binary again, with `--child`), which
// starts as the program does: its own hosted server from the per-user
// configuration, the window, and the design named at launch. The time runs
// from the spawn to the child's word that the sheet's canvas painted the
// example's boards; the child says on standard error when its window was up,
// the design applied, the first sheet installed and painted.
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24" window_first_sheet_bench
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/embed/embedded_server.h"
#include "bench/route_bench_support.h"
#include "client/client.h"
#include "service/instance.h"
#include "service/scheduler.h"
#include "ui/app/app_model.h"
#include "ui/app/pane_states.h"
#include "ui/bridge/sheet/sheet_window.h"
#include "ui/bridge/start.h"
#include "ui/bridge/ui_thread.h"
#include "ui/shell/application.h"

extern char** environ;

namespace {

using namespace kolvo;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kDrawLimit{120};
constexpr std::string_view kDrawnWord = "drawn";

double ms_since(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Runs the Qt event loop until `done` holds (checked after every batch of
// events, with a timer waking the loop at least every 2 ms) or `limit` passes.
bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  QTimer wake;
  wake.start(2);
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// The child: the program's start on the design at `file`, until its sheet
// painted the design's pieces.
int run_child(const std::string& file) {
  const Clock::time_point began = Clock::now();
  client::init_http_client();
  app::install_program_services();
  client::ClientResult<server::ServerParts> state = app::build_server_state(std::nullopt);
  if (!state) {
    std::fprintf(stderr, "%s\n", state.error().text().c_str());
    return 1;
  }
  client::ClientResult<app::EmbeddedServer> hosted = app::EmbeddedServer::start(*state, std::nullopt);
  if (!hosted) {
    std::fprintf(stderr, "%s\n", hosted.error().text().c_str());
    return 1;
  }
  const double served = ms_since(began);
  Result<std::shared_ptr<ui::AppModel>> started = ui::bridge::start_ui(
      ui::bridge::UiStartArgs{hosted->client(), service::instance_folder(), "", std::filesystem::path(file)});
  if (!started) {
    std::fprintf(stderr, "the window did not start: %s\n", started.error().message.c_str());
    return 1;
  }
  std::shared_ptr<ui::AppModel> model = *started;
  const double shown = ms_since(began);
  std::optional<double> applied, installed;
  const bool drawn = run_until(
      [&] {
        if (!applied) {
          std::lock_guard guard(model->editor->lock);
          if (model->editor->design && !model->editor->design->items.empty()) applied = ms_since(began);
        }
        if (!installed) {
          std::lock_guard guard(model->sheet->lock);
          if (model->sheet->drawing && !model->sheet->drawing->paths.empty()) installed = ms_since(began);
        }
        bool painted = false;
        ui::bridge::with_sheet_window([&](ui::bridge::SheetWindow& sheet) {
          painted = sheet.frames_drawn > 0 && sheet.meshes.has_value() && !sheet.paint_pending &&
                    !sheet.model.items.empty();
        });
        return painted;
      },
      kDrawLimit);
  if (drawn) {
    std::printf("%s\n", kDrawnWord.data());
    std::fflush(stdout);
    std::fprintf(stderr, "server %.0f ms, window %.0f ms, design %.0f ms, sheet installed %.0f ms, painted %.0f ms\n",
                 served, shown, applied.value_or(-1), installed.value_or(-1), ms_since(began));
  } else {
    std::fprintf(stderr, "the sheet was not drawn within %lld s\n", static_cast<long long>(kDrawLimit.count()));
  }
  ui::bridge::close_windows();
  hosted->stop();
  model->context->close_lanes();
  model.reset();
  ui::shell::destroy_application();
  service::shutdown_scheduler();
  return drawn ? 0 : 1;
}

std::string self_path() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

// One child from spawn to its word; none when it failed or said nothing in time.
std::optional<double> time_one_start(const std::string& home, const std::string& file) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  const std::string program = self_path();
  std::vector<std::string> env_text{"HOME=" + home};
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::strncmp(*entry, "HOME=", 5) != 0) env_text.emplace_back(*entry);
  std::vector<char*> env;
  for (std::string& entry : env_text) env.push_back(entry.data());
  env.push_back(nullptr);
  std::string child_flag = "--child";
  std::string file_arg = file;
  char* argv[] = {const_cast<char*>(program.c_str()), child_flag.data(), file_arg.data(), nullptr};
  pid_t child = 0;
  const Clock::time_point spawned = Clock::now();
  const int failed = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (failed != 0) {
    ::close(pipe_ends[0]);
    return std::nullopt;
  }
  std::optional<double> elapsed;
  std::string said;
  const auto deadline = spawned + kDrawLimit;
  while (!elapsed && Clock::now() < deadline) {
    pollfd wait{pipe_ends[0], POLLIN, 0};
    if (::poll(&wait, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (got <= 0) break;
    said.append(buffer, static_cast<std::size_t>(got));
    if (said.find(kDrawnWord) != std::string::npos) elapsed = ms_since(spawned);
  }
  ::close(pipe_ends[0]);
  int status = 0;
  if (!elapsed) ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return elapsed;
}

void BM_StartToFirstSheet(benchmark::State& state) {
  bench::BenchFolder home;
  const std::filesystem::path design = std::filesystem::path(home.path()) / "workshop.kolvo";
  for (auto _ : state) {
    std::error_code copied;
    std::filesystem::copy_file(KOLVO_EXAMPLE_DESIGN, design, std::filesystem::copy_options::overwrite_existing,
                               copied);
    if (copied) {
      state.SkipWithError(("cannot copy the example design: " + copied.message()).c_str());
      break;
    }
    const std::optional<double> elapsed = time_one_start(home.path(), design.string());
    if (!elapsed) {
      state.SkipWithError("the program's start did not draw the sheet (it needs a display)");
      break;
    }
    state.SetIterationTime(*elapsed / 1000.0);
  }
}
BENCHMARK(BM_StartToFirstSheet)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--child") return run_child(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
