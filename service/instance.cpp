/*
 * Lets the first process of a user own an instance and receive launches from later ones. Ownership
 * is an flock on a file that stays open for the lock's lifetime; a later process connects to the
 * owner's local socket, writes its message and closes. The owner's listener runs one thread that
 * accepts a connection, reads it to its end and calls the handler before it accepts the next. A
 * pipe polled beside each socket lets stop() interrupt both the wait for a connection and a read
 * in progress. The lock should be held before the listener starts, because starting removes the
 * socket file it finds.
 */
#include "service/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/log.h"
#include "base/unicode.h"
#include "base/unique_fd.h"
#include "base/utf8_error.h"
#include "service/files/replace_file.h"

namespace kolvo::service {
namespace {

constexpr std::string_view kTarget = "lib_sandle::instance";

// Callers pass errno, or a copy saved before other calls can change it.
std::string system_text(int error) { return std::system_category().message(error); }

// The socket address of `path`, or the sentence saying it does not fit.
Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // One byte is kept for the terminating NUL, which the zeroed address supplies. With Linux's
  // 108-byte sun_path, a path of 107 bytes fits and one of 108 is refused.
  if (text.size() >= sizeof address.sun_path) {
    return fail("the hand-off socket path " + text + " is " + std::to_string(text.size()) +
                " bytes long; a local socket address holds at most " +
                std::to_string(sizeof address.sun_path - 1));
  }
  std::memcpy(address.sun_path, text.data(), text.size());
  return address;
}

// The folder and its missing ancestors, each new one its owner's only; folders
// that exist keep their modes.
Status create_private_folders(const std::filesystem::path& folder) { return create_folders(folder.native(), 0700); }

// Milliseconds left until `deadline`, at least 0, for poll().
int millis_until(std::chrono::steady_clock::time_point deadline) {
  // Rounded up so that a wait does not end before its deadline: 0.3 ms left becomes 1, where
  // cutting it to 0 would make poll return at once.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

std::filesystem::path instance_folder() {
  const char* home = std::getenv("HOME");
  // A blank HOME counts as unset; otherwise the folder would be placed under a name made of
  // spaces.
  if (home != nullptr && !unicode::trim_white_space(home).empty()) return std::filesystem::path(home) / ".kolvo";
  return ".kolvo";
}

// ---------------------------------------------------------------- the lock

Result<std::optional<InstanceLock>> InstanceLock::take(const std::filesystem::path& folder, std::string_view name) {
  KOLVO_TRY_STATUS(create_private_folders(folder));
  std::filesystem::path path = folder / (std::string(name) + ".lock");
  // O_CLOEXEC matters for the lock as well: a started program that inherited the descriptor would
  // share the open file description and could keep the lock after this process ended.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd.valid()) return fail("cannot open the lock file " + path.native() + ": " + system_text(errno));
  // flock locks belong to the open file description, so a second open in this
  // process conflicts too, and the system drops the lock when the process ends.
  int rc;
  // LOCK_NB makes a held lock an immediate answer, so a later launch goes on to its hand-off
  // instead of waiting.
  do {
    rc = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return std::optional<InstanceLock>(InstanceLock(std::move(fd)));
  int error = errno;
  // An empty optional is the normal "someone else holds it" answer, kept apart from a failure so
  // the caller can tell the two cases.
  if (error == EWOULDBLOCK) return std::optional<InstanceLock>();
  return fail("cannot lock " + path.native() + ": " + system_text(error));
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::move(other.fd_)) {}

// The lock held so far is released before the other one is taken over. Without the self check,
// assigning an object to itself would give up its own lock.
InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::move(other.fd_);
  }
  return *this;
}

InstanceLock::~InstanceLock() { release(); }

void InstanceLock::release() {
  if (!fd_.valid()) return;
  // Unlocking explicitly frees the lock even while a forked child still has a copy of the
  // descriptor; closing alone would not.
  if (::flock(fd_.get(), LOCK_UN) != 0) log::debug(kTarget, "cannot release the instance lock: " + system_text(errno));
  fd_.reset();
}

// ---------------------------------------------------------------- hand-off

std::filesystem::path handoff_socket_path(const std::filesystem::path& folder, std::string_view name) {
  return folder / (std::string(name) + ".sock");
}

// An empty result means that no file was given, and the listener turns an empty message back into
// no path.
std::string handoff_message(const std::optional<std::filesystem::path>& file) {
  if (!file) return {};
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(*file, error);
  return error ? file->native() : absolute.native();
}

namespace {

// An empty message skips the send loop: connecting and closing is then the whole hand-off. Success
// means the bytes were accepted by the socket; no reply is read.
Status send_handoff(const std::filesystem::path& path, std::string_view message) {
  KOLVO_TRY(sockaddr_un address, socket_address(path));
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return fail("cannot open a local socket: " + system_text(errno));
  // Bounds both the connect (a full backlog) and every send (a peer that does
  // not read).
  timeval limit{static_cast<time_t>(kHandoffReadLimit.count()), 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  int rc;
  do {
    rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return fail("cannot connect: " + system_text(errno));
  std::size_t sent = 0;
  while (sent < message.size()) {
    // MSG_NOSIGNAL turns a peer that has closed into an EPIPE error; a plain send would raise
    // SIGPIPE, which ends the process by default. A partial send moves `sent` on and the loop
    // offers the rest.
    ssize_t n = ::send(fd.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      if (error == EAGAIN || error == EWOULDBLOCK) return fail("the running instance did not take the message within 5 s");
      return fail("cannot send: " + system_text(error));
    }
    sent += static_cast<std::size_t>(n);
  }
  fd.reset();  // marks the end of the message
  return ok();
}

}  // namespace

Status hand_off(const std::filesystem::path& folder, std::string_view name, std::string_view message) {
  std::filesystem::path path = handoff_socket_path(folder, name);
  Status sent = send_handoff(path, message);
  if (!sent) log::debug(kTarget, "no instance took the handoff on " + path.native() + ": " + sent.error().message);
  return sent;
}

// ---------------------------------------------------------------- the listener

HandoffListener::HandoffListener(std::filesystem::path path, UniqueFd listen_fd, UniqueFd wake_read,
                                 UniqueFd wake_write)
    : path_(std::move(path)),
      listen_fd_(std::move(listen_fd)),
      wake_read_(std::move(wake_read)),
      wake_write_(std::move(wake_write)) {}

// The address is checked first, so a path that is too long fails before anything on disk changes.
// The old socket file must go before bind, which refuses a name that exists. Each later failure
// undoes what was set up before it.
Result<std::unique_ptr<HandoffListener>> HandoffListener::start(const std::filesystem::path& folder,
                                                               std::string_view name, HandoffHandler handler) {
  std::filesystem::path path = handoff_socket_path(folder, name);
  KOLVO_TRY(sockaddr_un address, socket_address(path));
  KOLVO_TRY_STATUS(create_private_folders(folder));
  // A socket file left by a process that ended abnormally.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    return fail("cannot remove the old hand-off socket " + path.native() + ": " + system_text(errno));
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return fail("cannot open a local socket: " + system_text(errno));
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), 128) != 0) {
    return fail("cannot listen on " + path.native() + ": " + system_text(errno));
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    // Saved first, because closing and unlinking may change errno. No listener object exists yet,
    // so the socket file is removed by hand.
    int error = errno;
    fd.reset();
    ::unlink(path.c_str());
    return fail("cannot open the listener's wake-up pipe: " + system_text(error));
  }
  // From here on the object owns the descriptors and the socket file, and stop() is the one way to
  // clean up.
  std::unique_ptr<HandoffListener> listener(
      new HandoffListener(path, std::move(fd), UniqueFd(wake[0]), UniqueFd(wake[1])));
  try {
    // The thread keeps a raw pointer, which stays valid because the destructor joins the thread
    // before the members go away.
    listener->thread_ = std::thread([raw = listener.get(), handler = std::move(handler)]() mutable {
      raw->listen_loop(std::move(handler));
    });
  } catch (const std::system_error& e) {
    // No thread was started, so stop() skips the join and only closes the descriptors and removes
    // the socket file.
    listener->stop();
    return fail(std::string("cannot start the thread launch-handoff: ") + e.what());
  }
  return listener;
}

HandoffListener::~HandoffListener() { stop(); }

// The order matters: wake the thread, join it, then close the descriptors it was polling. The join
// waits for a handler call in progress, so stop() must not be called from the handler, where the
// thread would join itself.
void HandoffListener::stop() {
  // The exchange lets one caller through; another call returns at once, even while the first is
  // still joining.
  if (stopped_.exchange(true)) return;
  char byte = 1;
  ssize_t ignored = ::write(wake_write_.get(), &byte, 1);
  (void)ignored;
  if (thread_.joinable()) thread_.join();
  listen_fd_.reset();
  wake_read_.reset();
  wake_write_.reset();
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
    log::debug(kTarget, "cannot remove the handoff socket " + path_.native() + ": " + system_text(errno));
}

namespace {

enum class Wait { ready, woken, timed_out, failed };

// Waits until `fd` is readable, the wake-up pipe has a byte or `deadline` passes.
Wait wait_readable(int fd, int wake, std::optional<std::chrono::steady_clock::time_point> deadline) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    // Worked out anew on each round, so signals that interrupt poll do not extend the deadline; -1
    // waits without limit.
    int timeout = deadline ? millis_until(*deadline) : -1;
    int n = ::poll(fds, 2, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Wait::failed;
    }
    // Checked before the socket, so a stop wins over waiting data. The byte is never read from the
    // pipe, so each later wait reports woken too.
    if (fds[1].revents != 0) return Wait::woken;
    // Any event counts, hang-up and error included: the accept or read that follows then reports
    // what happened.
    if (fds[0].revents != 0) return Wait::ready;
    if (n == 0) return Wait::timed_out;
  }
}

struct Received {
  std::optional<std::string> error;  // what to log instead of handing the message on
  std::string message;
  bool woken = false;                // stop was called while reading
};

// Reads one message to the sender's close. A result carries either an error, the woken flag or a
// complete message; text read before an error is not handed on.
Received receive(int conn, int wake) {
  Received got;
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    got.error = "cannot identify the sender: " + system_text(errno);
    return got;
  }
  // Checked before any byte is read, so another user's message is not even buffered.
  if (peer.uid != ::getuid()) {
    got.error = "the sender belongs to another user (uid " + std::to_string(peer.uid) + ")";
    return got;
  }
  // One deadline covers the whole message, so a sender that trickles bytes cannot renew its time.
  auto deadline = std::chrono::steady_clock::now() + kHandoffReadLimit;
  char buffer[16384];
  for (;;) {
    Wait wait = wait_readable(conn, wake, deadline);
    if (wait == Wait::woken) {
      got.woken = true;
      return got;
    }
    if (wait == Wait::timed_out) {
      got.error = "the sender did not finish its message within " + std::to_string(kHandoffReadLimit.count()) + " s";
      return got;
    }
    if (wait == Wait::failed) {
      got.error = "cannot wait for the sender: " + system_text(errno);
      return got;
    }
    // At most one byte past the limit is read: enough to know it was exceeded.
    std::size_t room = kHandoffLimit + 1 - got.message.size();
    ssize_t n = ::read(conn, buffer, std::min(room, sizeof buffer));
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      got.error = "cannot read: " + system_text(errno);
      return got;
    }
    if (n == 0) break;  // the sender closed: the message is complete
    got.message.append(buffer, static_cast<std::size_t>(n));
    // Exactly 65,536 bytes followed by the close is accepted: the next read has room for 1 byte
    // and returns 0. A byte there instead makes 65,537 and the message is refused.
    if (got.message.size() > kHandoffLimit) {
      got.error = "a launch handoff is over " + std::to_string(kHandoffLimit) + " bytes";
      return got;
    }
  }
  // A path is any bytes but NUL: one that is not UTF-8 reaches the window as
  // it was launched, which says why it cannot open it.
  if (got.message.find('\0') != std::string::npos) got.error = "a launch handoff holds a NUL byte";
  return got;
}

}  // namespace

// Connections are served one at a time, so a slow sender delays the others, which wait in the
// listen backlog, by up to the read limit.
void HandoffListener::listen_loop(HandoffHandler handler) {
  log::set_thread_name("launch-handoff");
  for (;;) {
    Wait wait = wait_readable(listen_fd_.get(), wake_read_.get(), std::nullopt);
    if (wait == Wait::woken) return;
    if (wait == Wait::failed) {
      log::warn(kTarget, "failed to receive a launch handoff: " + system_text(errno));
      return;  // poll itself broke: nothing further can be waited for
    }
    UniqueFd conn(::accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!conn.valid()) {
      // These errors are passed over quietly: a signal came, or the peer left between poll and
      // accept.
      if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED)
        log::warn(kTarget, "failed to receive a launch handoff: " + system_text(errno));
      continue;
    }
    Received got = receive(conn.get(), wake_read_.get());
    // Closed before the handler runs, so the connection does not stay open for as long as the
    // handler takes.
    conn.reset();
    if (got.woken) return;
    if (got.error) {
      log::warn(kTarget, "failed to receive a launch handoff: " + *got.error);
      continue;
    }
    std::optional<std::string> path;
    if (!got.message.empty()) path = std::move(got.message);
    // An exception that left the thread's body would end the process; here it is logged and the
    // loop goes on.
    log::catch_logged("the launch handoff handler", [&] { handler(std::move(path)); });
  }
}

}  // namespace kolvo::service
