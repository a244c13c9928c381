// What a session's end costs (SIGTERM, as a logout or a service manager
// sends it) while the window holds an unsaved edit of the example design and
// the setup wizard of a first start is open: from the signal to the
// program's exit, the edited design kept in the per-user recovery folder.
// Goal: under 2 s (a session manager waits little longer before it kills);
// the tests only wait, up to a minute, for the end and the kept design. Each
// repetition starts the program anew (outside the timing) on a fresh copy.
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24 -nocursor" window_signal_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/calls_design.h"
#include "client/client.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Polls `done` every 50 ms up to `limit`.
bool eventually(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// The port of the server the latest start hosted, from the log's start line.
std::optional<std::string> hosted_port(const std::string& log) {
  const std::string said = "started a Kolvo server on port ";
  const std::size_t at = log.rfind(said);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t begin = at + said.size();
  const std::size_t end = log.find_first_not_of("0123456789", begin);
  if (end == begin) return std::nullopt;
  return log.substr(begin, end - begin);
}

// The program started on `design` with HOME and its configuration in
// `home`; -1 when it could not be started.
pid_t start_program(const std::string& home, const std::string& design) {
  std::vector<std::string> env_text;
  const auto ours = [](const std::string& entry) {
    for (const char* set_here : {"HOME=", "KOLVO_", "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY="})
      if (entry.starts_with(set_here)) return true;
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!ours(*entry)) env_text.emplace_back(*entry);
  env_text.push_back("HOME=" + home);
  env_text.push_back("KOLVO_CONFIG=" + home + "/config/kolvo.toml");
  env_text.push_back("KOLVO_LIBRARY=" + home + "/config/library.toml");
  std::vector<char*> envp;
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{KOLVO_PROGRAM_PATH, "--port", "0", design};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = home + "/program.out";
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, KOLVO_PROGRAM_PATH, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

void BM_WindowEndsOnTerminationKeepingTheDesign(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) return state.SkipWithError("no display: run under xvfb-run");
  kolvo::client::init_http_client();
  std::string pattern = (fs::temp_directory_path() / "kolvo-signal-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return state.SkipWithError("no temporary folder");
  const std::string home = pattern;
  const std::string log_path = home + "/.kolvo/kolvo.log";
  const std::string design = home + "/workshop.kolvo";
  const std::string kept = home + "/.kolvo/recovery/workshop.kolvo";
  const auto fail = [&](const std::string& why) {
    state.SkipWithError((why + "\n" + file_text(home + "/program.out")).c_str());
  };
  for (auto _ : state) {
    std::error_code ignored;
    fs::remove_all(home + "/.kolvo/recovery", ignored);
    fs::copy_file(KOLVO_EXAMPLE_DESIGN, design, fs::copy_options::overwrite_existing, ignored);
    const std::size_t ready_before = file_text(log_path).rfind("Kolvo ready");
    const pid_t pid = start_program(home, design);
    if (pid < 0) return fail("cannot start " KOLVO_PROGRAM_PATH);
    const auto end_program = [pid] {
      ::kill(pid, SIGKILL);
      (void)::waitpid(pid, nullptr, 0);
    };
    if (!eventually(
            [&] {
              const std::size_t ready = file_text(log_path).rfind("Kolvo ready");
              return ready != std::string::npos && ready != ready_before;
            },
            std::chrono::seconds(120))) {
      end_program();
      return fail("the window never said it was ready");
    }
    const std::optional<std::string> port = hosted_port(file_text(log_path));
    if (!port) {
      end_program();
      return fail("no port in the log");
    }
    // The design open on the window's server, and one unsaved edit of it.
    const kolvo::client::Client server = kolvo::client::Client::create("http://127.0.0.1:" + *port);
    std::optional<kolvo::client::DesignView> opened;
    eventually(
        [&] {
          auto current = kolvo::client::get_design_at(server, "/designs/current");
          if (current && current->file == design && !current->items.empty()) opened = *current;
          return opened.has_value();
        },
        std::chrono::seconds(120));
    kolvo::client::ItemChange change;
    change.quantity = 7;
    if (!opened || !kolvo::client::patch_item(server, opened->id, opened->items.front().id, change)) {
      end_program();
      return fail("the design did not open, or its edit was refused");
    }

    const auto signalled = Clock::now();
    ::kill(pid, SIGTERM);
    int status = 0;
    (void)::waitpid(pid, &status, 0);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - signalled).count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail("the program did not end cleanly");
    if (!fs::exists(kept)) return fail("the unsaved design was not kept");
  }
  std::error_code ignored;
  fs::remove_all(home, ignored);
}
BENCHMARK(BM_WindowEndsOnTerminationKeepingTheDesign)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
