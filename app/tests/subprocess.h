// Test support of the program tests: the shared temporary folder, and the kolvo beside
// the test binary run as a user runs it, with its own environment, standard
// output and standard error captured and a bound on how long it may take.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace kolvo::app::testing {

using test_support::TempFolder;

// The kolvo executable built beside this test.
inline std::string kolvo_path() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kolvo").string();
}

struct Finished {
  int status = -1;  // the exit status, or -1 when it did not exit normally
  int signal = 0;   // the signal that ended it
  std::string out;
  std::string err;
};

struct Launch {
  std::vector<std::string> args;                          // after the program's name
  std::map<std::string, std::optional<std::string>> env;  // set (or, with none, unset) over this process's
  bool close_stdout = false;  // standard output is a pipe whose reading end is closed
  std::chrono::milliseconds limit{60000};
  // Sent once, as soon as `signal_when` answers true (asked every 20 ms).
  int signal = 0;
  std::function<bool()> signal_when;
};

// The child's environment: this process's, with the launch's changes.
inline std::vector<std::string> child_environment(const Launch& launch) {
  std::map<std::string, std::string> env_map;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) env_map[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : launch.env) {
    if (value) {
      env_map[name] = *value;
    } else {
      env_map.erase(name);
    }
  }
  std::vector<std::string> env_text;
  for (const auto& [name, value] : env_map) env_text.push_back(name + "=" + value);
  return env_text;
}

// Runs kolvo to its end (killed past `limit`).
inline Finished run_kolvo(const Launch& launch) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
  const std::string program = kolvo_path();
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The child's environment, made before the fork: only exec runs after it.
  std::vector<std::string> env_text = child_environment(launch);
  std::vector<char*> envp;
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);
  if (launch.close_stdout) {
    // Closed before the fork, so no process holds a reader when kolvo writes.
    ::close(out[0]);
    out[0] = -1;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    test_support::end_with_parent(parent);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Finished finished;
  bool launch_signalled = false;
  const auto deadline = std::chrono::steady_clock::now() + launch.limit;
  std::vector<pollfd> open;
  for (int fd : {out[0], err[0]}) {
    if (fd >= 0) open.push_back({fd, POLLIN, 0});
  }
  while (!open.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    if (launch.signal != 0 && !launch_signalled && launch.signal_when && launch.signal_when()) {
      ::kill(pid, launch.signal);
      launch_signalled = true;
    }
    const bool watching = launch.signal != 0 && !launch_signalled;
    const int wait = static_cast<int>(watching ? std::min<long long>(left.count(), 20) : left.count());
    if (::poll(open.data(), open.size(), wait) <= 0) continue;
    for (std::size_t i = 0; i < open.size();) {
      if (open[i].revents == 0) {
        ++i;
        continue;
      }
      char buffer[65536];
      const ssize_t n = ::read(open[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (open[i].fd == out[0] ? finished.out : finished.err).append(buffer, static_cast<std::size_t>(n));
        ++i;
      } else {
        ::close(open[i].fd);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  for (const pollfd& fd : open) ::close(fd.fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) finished.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) finished.signal = WTERMSIG(status);
  return finished;
}

}  // namespace kolvo::app::testing
