// One GUI process per user. The first takes an exclusive lock on
// `{folder}/{name}.lock` and listens on the local stream socket
// `{folder}/{name}.sock`; a later launch finds the lock held, sends the file
// it was asked to open (or nothing) over that socket and ends.
//
// A hand-off message is one connection's whole byte stream: the UTF-8
// absolute path of the file to open, or empty; at most 65,536 bytes. The
// listener takes peers of the same user only and gives each at most 5 s.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "base/result.h"
#include "base/unique_fd.h"

namespace kolvo::service {

inline constexpr std::size_t kHandoffLimit = 65536;
inline constexpr std::chrono::seconds kHandoffReadLimit{5};

// `.kolvo` in HOME, or relative to the working folder when HOME is unset or
// blank.
std::filesystem::path instance_folder();

class InstanceLock {
 public:
  // Nothing when another process (or another open in this one) holds it; the
  // failure to create the folder or open the file. The file is created when
  // missing and never truncated nor deleted.
  static Result<std::optional<InstanceLock>> take(const std::filesystem::path& folder, std::string_view name);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  ~InstanceLock();

  // Unlocks and closes; an unlock failure is logged at debug level. A second
  // call does nothing.
  void release();

 private:
  explicit InstanceLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

std::filesystem::path handoff_socket_path(const std::filesystem::path& folder, std::string_view name);

// The file made absolute against the working folder without resolving links
// (unchanged when that fails), in the path's own bytes, UTF-8 or not, so the
// window names the file launched; empty without a file.
std::string handoff_message(const std::optional<std::filesystem::path>& file);

// Closing the connection marks the message's end. A failure (no listener, a
// path longer than the socket address holds, a send not done within 5 s) is
// logged at debug level and returned.
Status hand_off(const std::filesystem::path& folder, std::string_view name, std::string_view message);

// On the listener thread, the path or nothing for an empty message. It should
// only pass the path on (the UI posts a task to its thread).
using HandoffHandler = std::function<void(std::optional<std::string>)>;

class HandoffListener {
 public:
  // Removes a socket file left by an earlier process, binds, listens and
  // starts the thread "launch-handoff".
  static Result<std::unique_ptr<HandoffListener>> start(const std::filesystem::path& folder, std::string_view name,
                                                        HandoffHandler handler);
  ~HandoffListener();
  HandoffListener(const HandoffListener&) = delete;
  HandoffListener& operator=(const HandoffListener&) = delete;

  // Wakes the thread, joins it and removes the socket file; runs once.
  void stop();

  const std::filesystem::path& socket_path() const { return path_; }

 private:
  HandoffListener(std::filesystem::path path, UniqueFd listen_fd, UniqueFd wake_read, UniqueFd wake_write);
  void listen_loop(HandoffHandler handler);

  std::filesystem::path path_;
  UniqueFd listen_fd_;
  UniqueFd wake_read_;  // the thread polls it beside the socket; stop writes one byte
  UniqueFd wake_write_;
  std::atomic<bool> stopped_{false};
  std::thread thread_;
};

}  // namespace kolvo::service
