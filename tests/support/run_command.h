// Runs an outside tool for a test and gives back what it printed to its
// standard output and how it ended, for the tests that check our files with
// an outside tool: run_program with the tool's arguments, no shell between
// (a path with spaces or quotes reaches the tool as it is), or run_command
// with a shell command line, run as given (a test that wants the tool's
// errors too adds "2>&1"; a path in it goes through shell_quoted). Either
// stops a tool that runs past five minutes (status 124, as the timeout tool
// reports it).
// Header only, so the benchmarks that share the tests' fixtures use it too.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace kolvo::test_support {

struct CommandRun {
  // The exit status, as the shell gives it (128 + N when signal N ended the
  // command); -1 when it could not be started (127 from run_program when the
  // program is not on the PATH, 126 when it cannot be run, as the timeout
  // tool reports them).
  int status = -1;
  std::string output;
};

// `text` as one word of a shell command line, whatever characters it holds.
inline std::string shell_quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

inline CommandRun run_command(const std::string& command) {
  // Bounded: a hung tool fails its test instead of holding the run.
  const std::string bounded = "timeout -k 10 300 /bin/sh -c " + shell_quoted(command);
  CommandRun run;
  std::FILE* pipe = ::popen(bounded.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// What becomes of a program's standard error under run_program.
enum class ErrorOutput {
  shown,     // the test's own standard error
  dropped,   // /dev/null
  captured,  // into the output, with the standard output
};

// Runs argv[0] (found on the PATH) with the other arguments, each as it is.
inline CommandRun run_program(const std::vector<std::string>& argv, ErrorOutput errors = ErrorOutput::shown) {
  CommandRun run;
  if (argv.empty()) return run;
  // Bounded: a hung tool fails its test instead of holding the run.
  std::vector<std::string> bounded{"timeout", "-k", "10", "300"};
  bounded.insert(bounded.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (std::string& arg : bounded) args.push_back(arg.data());
  args.push_back(nullptr);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (errors == ErrorOutput::captured) posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  if (errors == ErrorOutput::dropped)
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, "timeout", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return run;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return run;
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  return run;
}

// Whether `tool` is on the PATH: a test that cross-checks with an outside
// tool skips that check (or itself) on a machine without it.
inline bool have_tool(std::string_view tool) {
  return run_command("command -v " + shell_quoted(tool) + " > /dev/null 2>&1").status == 0;
}

}  // namespace kolvo::test_support
