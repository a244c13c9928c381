// The sqlite3 command line as "the other program": a child that opens a file
// and holds a transaction on it (a read, BEGIN IMMEDIATE with a change,
// BEGIN EXCLUSIVE) until the test lets it go, so that the test sees what a reader or
// a writer beside a real SQLite program does. Header-only; POSIX.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

extern char** environ;

namespace kolvo::test_support {

class SqliteHolder {
 public:
  // Which of SQLite's locks the child is to hold on the file: the byte or
  // range of SQLite's POSIX protocol whose lock shows that it does.
  enum class Held { Shared, Reserved, Exclusive };

  // Starts `sqlite3 path`, sends `sql` (which must leave a transaction open)
  // and waits, at most 10 s, until the lock shows. `ready()` says whether it did.
  SqliteHolder(const std::string& path, const std::string& sql, Held held) {
    int in[2];
    if (::pipe(in) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "sqlite3";
    std::string batch = "-batch";
    std::string file = path;
    char* args[] = {program.data(), batch.data(), file.data(), nullptr};
    const int spawned = ::posix_spawnp(&pid_, "sqlite3", &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    if (spawned != 0) {
      ::close(in[1]);
      pid_ = -1;
      return;
    }
    input_ = in[1];
    const std::string text = sql + "\n";
    if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready_ && std::chrono::steady_clock::now() < deadline) {
      struct flock probe{};
      probe.l_type = F_WRLCK;
      probe.l_whence = SEEK_SET;
      probe.l_start = held == Held::Reserved ? 0x40000001 : 0x40000002;
      probe.l_len = held == Held::Reserved ? 1 : 510;
      const short shows = held == Held::Shared ? F_RDLCK : F_WRLCK;
      ready_ = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == shows;
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(fd);
  }
  SqliteHolder(const SqliteHolder&) = delete;
  SqliteHolder& operator=(const SqliteHolder&) = delete;
  ~SqliteHolder() { release(); }

  bool ready() const { return ready_; }

  // Sends more of the session (a COMMIT, say); false when the child is gone.
  bool send(const std::string& sql) {
    if (input_ < 0) return false;
    const std::string text = sql + "\n";
    return ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  // Ends the child: its input closes, so it rolls back and leaves.
  void release() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    if (pid_ > 0) {
      int status = 0;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  bool ready_ = false;
};

}  // namespace kolvo::test_support
