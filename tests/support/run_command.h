// Runs a shell command line for a test and gives back what it printed to its
// standard output and how it ended, for the tests that check our files with
// an outside tool. The line runs as given: a test that wants the tool's
// errors too adds "2>&1". A command that runs past five minutes is stopped
// (status 124, as the timeout tool reports it).
// Header only, so the benchmarks that share the tests' fixtures use it too.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace kolvo::test_support {

struct CommandRun {
  // The exit status, as the shell gives it (128 + N when signal N ended the
  // command); -1 when it could not be started.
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

// Whether `tool` is on the PATH: a test that cross-checks with an outside
// tool skips that check (or itself) on a machine without it.
inline bool have_tool(std::string_view tool) {
  return run_command("command -v " + shell_quoted(tool) + " > /dev/null 2>&1").status == 0;
}

}  // namespace kolvo::test_support
