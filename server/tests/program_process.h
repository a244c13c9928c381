// A real `kolvo --server --port 0` in a child process, for the tests that
// kill the program in the middle of its work: HOME is the test's folder, the
// host, library and config variables are cleared, and its standard output and
// error go to "<home>/server.err". Killed with SIGKILL and reaped when it goes,
// or when the test process ends.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/tests/test_server.h"
#include "tests/support/child_process.h"
#include "tests/support/whole_file.h"

namespace kolvo::server::testing {

class ProgramProcess {
 public:
  // `env`: more variables for the child, set after the cleared ones.
  ProgramProcess(const char* program, const std::string& home,
                 std::vector<std::pair<std::string, std::string>> env = {})
      : err_(home + "/server.err") {
    std::filesystem::remove(err_);  // the last program's port is never read as this one's
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      test_support::end_with_parent(parent);
      // Both outputs to the file: the test's own standard output is ctest's
      // pipe, which a child must not hold.
      const int fd = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::setenv("HOME", home.c_str(), 1);
      ::unsetenv("KOLVO_HOST");
      ::unsetenv("KOLVO_LIBRARY");
      ::unsetenv("KOLVO_CONFIG");
      for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
      ::execl(program, program, "--server", "--port", "0", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;
  ~ProgramProcess() { kill(); }

  // The port from the program's first line, or 0 after 60 s.
  std::uint16_t port() const {
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + 60s;
    const std::string mark = "listening on http://localhost:";
    while (std::chrono::steady_clock::now() < until) {
      // Not there until the child has opened it.
      const std::string text = test_support::read_whole_file(err_).value_or("");
      if (const std::size_t at = text.find(mark); at != std::string::npos && text.find('\n', at) != std::string::npos)
        return static_cast<std::uint16_t>(std::stoi(text.substr(at + mark.size())));
      std::this_thread::sleep_for(20ms);
    }
    return 0;
  }

  pid_t pid() const { return pid_; }

  // Sends SIGTERM and waits for the program to exit, at most `limit`: its
  // exit status as waitpid gives it, or none while it still runs (it is then
  // killed when it goes).
  std::optional<int> terminate(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return std::nullopt;
    ::kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  std::string err_;
  pid_t pid_ = -1;
};

// One JSON call to the program on loopback; an empty answer (status 0) when
// the exchange itself failed.
inline HttpAnswer call_program(std::uint16_t port, const std::string& method, const std::string& path,
                               std::optional<std::string> body, std::chrono::milliseconds timeout) {
  Result<HttpAnswer> answer = http_call({.method = method,
                                         .url = "http://127.0.0.1:" + std::to_string(port) + path,
                                         .headers = {"Content-Type: application/json"},
                                         .body = std::move(body),
                                         .timeout = timeout});
  return answer ? std::move(*answer) : HttpAnswer{};
}

// A new design of these catalog items on the program, its id (empty when it
// could not be made). Each add's nest lands before the next add: an add
// re-nests from the last landed layout, so adds sent faster than a loaded
// machine nests would lay the same items out otherwise, and the exports these
// tests compare would differ for that alone.
inline std::string open_design_of(std::uint16_t port, std::initializer_list<const char*> products) {
  using namespace std::chrono_literals;
  const HttpAnswer created = call_program(port, "POST", "/designs", std::nullopt, 60s);
  EXPECT_EQ(created.status, 201) << created.body;
  if (created.status != 201) return {};
  const std::string id = nlohmann::json::parse(created.body)["id"];
  for (const char* product : products) {
    const HttpAnswer added =
        call_program(port, "POST", "/designs/" + id + "/items", nlohmann::json{{"product", product}}.dump(), 300s);
    EXPECT_EQ(added.status, 201) << product << ": " << added.body;
    EXPECT_EQ(call_program(port, "GET", "/designs/" + id + "/layout", std::nullopt, 300s).status, 200) << product;
  }
  return id;
}

}  // namespace kolvo::server::testing
