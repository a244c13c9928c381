#include "tests/support/gui/hang_report.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern char** environ;

namespace kolvo::gui_test {

namespace {

// How long gdb may take to attach and print before it is killed: a report
// that hangs too would use up CTest's time and print nothing.
constexpr std::chrono::seconds kReportBound{120};

void print_stacks() {
  const std::string pid = std::to_string(::getpid());
  std::fprintf(stderr, "\nthe test is still running; every thread's stack follows (gdb -p %s):\n", pid.c_str());
  std::fflush(stderr);
  // Yama's restricted ptrace lets only a declared process attach.
  ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  // The main thread (the window's, where a test waits) first, and frames
  // without their arguments: a CI log keeps only so much of a test's output.
  std::string gdb = "gdb", nx = "-nx", batch = "-batch", p = "-p", ex = "-ex";
  std::string short_frames = "set print frame-arguments none", main_thread = "thread 1", main_stack = "bt 40",
              every_stack = "thread apply all bt 40";
  char* args[] = {gdb.data(),         nx.data(), batch.data(),        p.data(), const_cast<char*>(pid.c_str()),
                  ex.data(),          short_frames.data(),            ex.data(), main_thread.data(),
                  ex.data(),          main_stack.data(),              ex.data(), every_stack.data(),
                  nullptr};
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, "gdb", &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "gdb could not be started (error %d); no stacks\n", spawned);
    return;
  }
  const auto until = std::chrono::steady_clock::now() + kReportBound;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      std::fprintf(stderr, "gdb did not finish within %lld s\n", static_cast<long long>(kReportBound.count()));
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::fflush(stderr);
}

}  // namespace

HangReport::HangReport(std::chrono::seconds after) {
  thread_ = std::thread([this, after] {
    std::unique_lock guard(lock_);
    if (woken_.wait_for(guard, after, [this] { return stopping_; })) return;
    guard.unlock();
    std::fprintf(stderr, "\nno end after %lld s\n", static_cast<long long>(after.count()));
    print_stacks();
    std::abort();
  });
}

HangReport::~HangReport() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  woken_.notify_all();
  thread_.join();
}

std::chrono::seconds hang_report_after(std::chrono::seconds fallback) {
  const char* text = std::getenv("KOLVO_HANG_REPORT_SECONDS");
  if (text == nullptr) return fallback;
  const std::string_view view(text);
  long long seconds = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), seconds);
  if (error != std::errc{} || end != view.data() + view.size() || seconds <= 0) return fallback;
  return std::chrono::seconds(seconds);
}

}  // namespace kolvo::gui_test
