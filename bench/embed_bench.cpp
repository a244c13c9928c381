// The time from nothing to a served /health answer. Goals: building the
// server state, starting the hosted server and its first /health answer
// under 300 ms; spawning `kolvo --server --port 0` to its first /health
// answer under 300 ms.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/embed/embedded_server.h"
#include "client/client.h"
#include "server/state/server_state.h"

namespace {

// A fresh per-user folder for each run, removed after it.
struct TempHome {
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kolvo-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

void BM_HostedStartToFirstHealth(benchmark::State& state) {
  // One folder serves all passes of the loop, so only the first pass is sure to start with it
  // empty.
  TempHome home;
  ::setenv("HOME", home.path.c_str(), 1);
  ::unsetenv("KOLVO_LIBRARY");
  ::unsetenv("KOLVO_CONFIG");
  for (auto _ : state) {
    auto parts = kolvo::app::build_server_state(std::nullopt);
    if (!parts) {
      state.SkipWithError(parts.error().message.c_str());
      return;
    }
    auto hosted = kolvo::app::EmbeddedServer::start(*parts, std::nullopt);
    if (!hosted) {
      state.SkipWithError(hosted.error().message.c_str());
      return;
    }
    // Stopping the server is not part of the start being measured.
    state.PauseTiming();
    hosted->stop();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HostedStartToFirstHealth)->Unit(benchmark::kMillisecond)->UseRealTime();

// The port from "kolvo-server listening on http://localhost:{port}".
int read_port(int fd) {
  // Gathers all reads, since a pipe may hand over the line in pieces and the marker can be split
  // between two of them.
  std::string text;
  const std::string marker = "listening on http://localhost:";
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    // Waits up to ten seconds for each piece of output, not for the whole line. A timeout or an
    // error gives port 0, which the caller takes as no server.
    if (::poll(&wait, 1, 10000) <= 0) return 0;
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // Zero bytes means the child's end is closed, as when the program could not be run. The parent
    // has to close its own copy of that end first, or this would never be seen.
    if (n <= 0) return 0;
    text.append(buffer, static_cast<std::size_t>(n));
    const std::size_t at = text.find(marker);
    // Waits for the line's end as well: with only "localhost:80" of "localhost:8080" read so far,
    // atoi would give 80.
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      return std::atoi(text.c_str() + at + marker.size());
    }
  }
}

void BM_SpawnedServerToFirstHealth(benchmark::State& state) {
  TempHome home;
  kolvo::client::init_http_client();
  for (auto _ : state) {
    int err[2];
    if (::pipe(err) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("HOME", home.path.c_str(), 1);
      ::dup2(err[1], 2);
      ::close(err[0]);
      ::execl(KOLVO_PROGRAM_PATH, KOLVO_PROGRAM_PATH, "--server", "--port", "0", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(err[1]);
    const int port = read_port(err[0]);
    bool answered = false;
    if (port > 0) {
      const auto client = kolvo::client::Client::create("http://127.0.0.1:" + std::to_string(port));
      // Asks again at once after a failure, at most 1000 times, and stops at the first answer.
      for (int i = 0; i < 1000 && !answered; ++i) answered = static_cast<bool>(client.get_text("/health"));
    }
    // Ending the child is not timed. The pipe's read end is closed only after the child has
    // exited, so its last messages still have a reader.
    state.PauseTiming();
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(err[0]);
    state.ResumeTiming();
    // Checked after the clean-up, so a failed pass also has its child waited for and its pipe
    // closed.
    if (!answered) {
      state.SkipWithError("the spawned server did not answer /health");
      return;
    }
  }
}
BENCHMARK(BM_SpawnedServerToFirstHealth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
