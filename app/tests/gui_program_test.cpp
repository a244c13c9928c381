// The window's process as a user starts it, under Xvfb: which server it
// talks to (one it hosts, a Kolvo server already on the port, none of some
// other program), the hand-off of a later launch, the orderly end on a
// termination signal, and the failures without a display.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/tests/subprocess.h"
#include "tests/support/whole_file.h"

namespace kolvo::app {
namespace gui_program_test {

using testing::Finished;
using testing::Launch;
using testing::TempFolder;

// A program on a loopback port that answers every request with one fixed
// answer, as a stranger on the port would.
class FixedAnswerPeer {
 public:
  explicit FixedAnswerPeer(std::string answer) : answer_(std::move(answer)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "cannot listen on a loopback port";
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (!stopping_) {
        const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) continue;
        char request[4096];
        (void)::recv(peer, request, sizeof request, 0);
        (void)::send(peer, answer_.data(), answer_.size(), MSG_NOSIGNAL);
        ::close(peer);
      }
    });
  }
  ~FixedAnswerPeer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }

 private:
  std::string answer_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// A free loopback port (closed again at once).
std::uint16_t free_port() {
  FixedAnswerPeer probe("");
  return probe.port();
}

// A kolvo left running: its output in files, ended by a signal or its own quit.
class Running {
 public:
  explicit Running(const Launch& launch, const std::string& folder) : out_(folder + "/out.txt"), err_(folder + "/err.txt") {
    const std::string program = testing::kolvo_path();
    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = testing::child_environment(launch);
    std::vector<char*> envp;
    for (std::string& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out);
    ::close(err);
  }
  ~Running() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      (void)::waitpid(pid_, nullptr, 0);
    }
  }

  // The exit status after `signal`, or -1 when it had to be killed.
  int end_with(int signal, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    ::kill(pid_, signal);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  std::string err() const { return test_support::read_whole_file(err_).value_or(""); }

 private:
  std::string out_;
  std::string err_;
  pid_t pid_ = -1;
};

class GuiProgram : public ::testing::Test {
 protected:
  Launch launch(std::vector<std::string> args, bool display) const {
    Launch l;
    l.args = std::move(args);
    l.env = {{"HOME", home_.path()}, {"USERPROFILE", std::nullopt}, {"KOLVO_LOG", std::nullopt},
             {"KOLVO_HOST", std::nullopt}, {"KOLVO_LIBRARY", std::nullopt}, {"KOLVO_CONFIG", std::nullopt},
             {"QT_QPA_PLATFORM", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    if (!display) l.env["DISPLAY"] = std::nullopt;
    return l;
  }
  Finished run(std::vector<std::string> args, bool display) const { return testing::run_kolvo(launch(args, display)); }
  std::string log_text() const { return test_support::read_whole_file(home_.path() + "/.kolvo/kolvo.log").value_or(""); }
  // Waits (bounded) until `done` holds.
  static bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
  }
  bool log_shows(const std::string& line) const {
    return eventually([&] { return log_text().find(line) != std::string::npos; });
  }

  TempFolder home_;
  TempFolder work_;
};

TEST_F(GuiProgram, WindowTestsNeedADisplay) { ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run"; }

TEST_F(GuiProgram, WithoutADisplayItStopsItsServerAndFails) {
  const Finished done = run({"--port", "0"}, false);
  EXPECT_EQ(done.status, 1);
  EXPECT_NE(done.err.find("cannot start the UI: "), std::string::npos) << done.err;
  const std::string log = log_text();
  const std::size_t started = log.find("started a Kolvo server on port ");
  const std::size_t stopping = log.find("stopping the Kolvo server.");
  EXPECT_NE(started, std::string::npos) << log;
  EXPECT_NE(stopping, std::string::npos) << log;
  EXPECT_LT(started, stopping);
}

TEST_F(GuiProgram, OnlyAKolvoServerCountsAsOneOnThePort) {
  // "ok" without the header: the port is someone else's, so hosting fails.
  FixedAnswerPeer stranger("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  const std::string port = std::to_string(stranger.port());
  const Finished taken = run({"--port", port}, false);
  EXPECT_EQ(taken.status, 1);
  EXPECT_TRUE(taken.err.starts_with("cannot start the Kolvo server: server_not_started: cannot bind ")) << taken.err;
  EXPECT_EQ(log_text().find("attaching to the Kolvo server"), std::string::npos);

  // The client mode does not attach to it either, nor to an error status.
  const Finished stranger_client = run({"--client", "--server-url", "http://127.0.0.1:" + port}, false);
  EXPECT_EQ(stranger_client.status, 1);
  EXPECT_TRUE(stranger_client.err.starts_with("Cannot reach the Kolvo server at http://127.0.0.1:" + port + ": "))
      << stranger_client.err;
  FixedAnswerPeer failing(
      "HTTP/1.1 500 Internal Server Error\r\nKolvo-Server: 1\r\nContent-Length: 4\r\nConnection: close\r\n\r\nfail");
  const std::string url = "http://127.0.0.1:" + std::to_string(failing.port());
  const Finished refused = run({"--client", "--server-url", url}, false);
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.err.starts_with("Cannot reach the Kolvo server at " + url + ": ")) << refused.err;
}

TEST_F(GuiProgram, AttachesToAKolvoServerOnThePortAndLeavesItRunning) {
  const std::string port = std::to_string(free_port());
  TempFolder server_folder;
  Running server(launch({"--server", "--port", port}, false), server_folder.path());
  // The server says on standard error when it listens.
  ASSERT_TRUE(eventually([&] { return server.err().find("listening on") != std::string::npos; })) << server.err();
  TempFolder gui_folder;
  Running gui(launch({"--port", port}, true), gui_folder.path());
  ASSERT_TRUE(log_shows("Kolvo ready")) << log_text() << gui.err();
  EXPECT_NE(log_text().find("attaching to the Kolvo server already on port " + port), std::string::npos);
  EXPECT_EQ(gui.end_with(SIGTERM), 0) << gui.err();
  EXPECT_EQ(log_text().find("stopping the Kolvo server."), std::string::npos) << log_text();
  EXPECT_EQ(server.end_with(SIGTERM), 0) << server.err();
}

TEST_F(GuiProgram, ALaterLaunchHandsItsFileToTheRunningWindow) {
  TempFolder first_folder;
  Running first(launch({"--port", "0"}, true), first_folder.path());
  ASSERT_TRUE(log_shows("Kolvo ready")) << log_text() << first.err();
  EXPECT_NE(log_text().find("started a Kolvo server on port "), std::string::npos);

  const std::string design = work_.path() + "/boxes.kolvo";
  std::ofstream(design) << "x";
  const Finished second = run({design}, true);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(log_shows("handed the launch to the running Kolvo"));
  EXPECT_TRUE(log_shows("asked to open " + design)) << log_text();

  EXPECT_EQ(first.end_with(SIGTERM), 0) << first.err();
  const std::string log = log_text();
  EXPECT_LT(log.find("Kolvo ready"), log.find("stopping the Kolvo server.")) << log;
}

}  // namespace gui_program_test
}  // namespace kolvo::app
