#include "base/files/file_replace.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "base/quoted_text.h"
#include "base/unicode.h"
#include "base/unique_fd.h"

namespace kolvo::files {

namespace {

FileSteps& system_steps() {
  static FileSteps steps;
  return steps;
}

std::atomic<FileSteps*>& current_steps() {
  static std::atomic<FileSteps*> steps{&system_steps()};
  return steps;
}

// Each path in use with the count of its holder and waiters; a waiter sleeps
// on the shared condition until the path is free.
struct LockTable {
  struct Entry {
    int users = 0;
    bool held = false;
  };
  std::mutex mutex;
  std::condition_variable freed;
  std::map<std::string, Entry, std::less<>> paths;
};

LockTable& lock_table() {
  static LockTable table;
  return table;
}

std::string valid_utf8(const std::string& raw) {
  if (unicode::is_valid_utf8(raw)) return raw;
  std::string text;
  for (char32_t code_point : unicode::decode_utf8(raw)) unicode::append_utf8(text, code_point);
  return text;
}

Status write_all(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return ok();
}

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

int FileSteps::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSteps::unlink(const char* path) { return ::unlink(path); }
int FileSteps::fsync(int fd) { return ::fsync(fd); }

FileSteps& file_steps() { return *current_steps().load(); }

ScopedFileSteps::ScopedFileSteps(FileSteps& steps) : previous_(current_steps().exchange(&steps)) {}
ScopedFileSteps::~ScopedFileSteps() { current_steps().store(previous_); }

namespace {

// "{refusal}: {another} did not finish within {n} s".
std::string busy_text(const std::string& refusal, const std::string& another, std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  const std::string seconds =
      std::to_string(ms / 1000) + (ms % 1000 == 0 ? std::string() : "." + std::to_string(ms % 1000 / 100));
  return refusal + ": " + another + " did not finish within " + seconds + " s";
}

// Waits, until the deadline, for no other thread of this process to hold the
// key's turn, and takes it; false past the deadline.
bool take_turn(const std::string& key, std::chrono::steady_clock::time_point deadline) {
  LockTable& table = lock_table();
  std::unique_lock lock(table.mutex);
  LockTable::Entry& entry = table.paths[key];  // map entries stay where they are
  ++entry.users;
  if (!table.freed.wait_until(lock, deadline, [&] { return !entry.held; })) {
    if (--entry.users == 0) table.paths.erase(key);
    return false;
  }
  entry.held = true;
  return true;
}

// An exclusive flock on the open folder, tried until the deadline: 0, or the
// errno that refused it (EWOULDBLOCK once the deadline passed).
int flock_until(int fd, std::chrono::steady_clock::time_point deadline) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}

}  // namespace

Result<TargetLock> TargetLock::acquire(const FilePlace& place, std::chrono::milliseconds limit, const Words& words) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const std::string refusal = words.refusal.empty() ? "cannot save " + shown_path(place.given) : words.refusal;
  const std::string another = words.another.empty() ? std::string("another save of it") : words.another;
  const std::string busy = busy_text(refusal, another, limit);
  std::string key = std::to_string(place.folder_device) + ":" + std::to_string(place.folder_inode) + "/" + place.name;
  if (!take_turn(key, deadline)) return fail(busy);
  // From here the destructor gives the turn back, whatever fails below.
  TargetLock held(std::move(key), UniqueFd());
  held.folder_fd_.reset(::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!held.folder_fd_.valid()) return fail(refusal + ": " + std::strerror(errno));
  if (const int refused = flock_until(held.folder_fd_.get(), deadline); refused != 0)
    return fail(refused == EWOULDBLOCK ? busy : refusal + ": " + std::strerror(refused));
  return held;
}

Result<TargetLock> TargetLock::acquire_folder(const std::string& folder, std::chrono::milliseconds limit,
                                              const Words& words) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const std::string refusal = words.refusal.empty() ? "cannot write into " + shown_path(folder) : words.refusal;
  const std::string busy = busy_text(refusal, words.another.empty() ? "another writer" : words.another, limit);
  struct stat named{};
  if (::stat(folder.c_str(), &named) != 0) return fail(refusal + ": " + std::strerror(errno));
  // Keyed apart from every file's turn ("/" and a name follow a file's folder).
  std::string key = std::to_string(named.st_dev) + ":" + std::to_string(named.st_ino) + ":folder";
  if (!take_turn(key, deadline)) return fail(busy);
  TargetLock held(std::move(key), UniqueFd());
  for (;;) {
    held.folder_fd_.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!held.folder_fd_.valid()) return fail(refusal + ": " + std::strerror(errno));
    if (const int refused = flock_until(held.folder_fd_.get(), deadline); refused != 0)
      return fail(refused == EWOULDBLOCK ? busy : refusal + ": " + std::strerror(refused));
    // The holder before may have removed the folder, or put another in its
    // place, while this one waited: the lock is the folder's the name now
    // names, or it is taken again on that one.
    struct stat locked{};
    struct stat now{};
    if (::fstat(held.folder_fd_.get(), &locked) != 0) return fail(refusal + ": " + std::strerror(errno));
    if (::stat(folder.c_str(), &now) != 0) return fail(refusal + ": " + std::strerror(errno));
    if (locked.st_dev == now.st_dev && locked.st_ino == now.st_ino) return held;
    if (std::chrono::steady_clock::now() >= deadline) return fail(busy);
  }
}

TargetLock::TargetLock(TargetLock&& other) noexcept
    : key_(std::exchange(other.key_, std::string())), folder_fd_(std::move(other.folder_fd_)) {}

TargetLock::~TargetLock() {
  folder_fd_.reset();  // closing gives the flock back, before the turn is given up
  if (key_.empty()) return;
  LockTable& table = lock_table();
  {
    std::lock_guard lock(table.mutex);
    auto entry = table.paths.find(key_);
    entry->second.held = false;
    if (--entry->second.users == 0) table.paths.erase(entry);
  }
  table.freed.notify_all();
}

std::string shown_path(const std::string& path) {
  // A name the file system allows may hold a line feed or another control
  // byte: shown quoted and escaped, so it can neither break a message's line
  // nor hide part of it. Every other path is shown as it is.
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return quoted_text(valid_utf8(path));
  }
  return valid_utf8(path);
}

Result<FilePlace> file_place(const std::string& target) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(target, error);
  if (error) return fail(error.message());
  absolute = absolute.lexically_normal();
  // Normalising leaves a path ending in "/", "." or ".." with no file name.
  std::string name = absolute.filename().string();
  std::string folder = absolute.parent_path().string();
  if (name.empty() || name == "." || name == ".." || folder.empty()) return fail(target + " is not a file path");
  // The folder is resolved once: every later step names the real folder, so
  // links above the file are followed here and nowhere else.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
  const std::string cannot = "cannot reach the folder of " + shown_path(target) + ": ";
  if (!real) return fail(cannot + std::strerror(errno));
  struct stat info{};
  if (::stat(real.get(), &info) != 0) return fail(cannot + std::strerror(errno));
  FilePlace place;
  place.folder = real.get();
  place.name = std::move(name);
  place.absolute = (place.folder == "/" ? std::string() : place.folder) + "/" + place.name;
  place.given = target;
  place.folder_device = static_cast<std::uint64_t>(info.st_dev);
  place.folder_inode = static_cast<std::uint64_t>(info.st_ino);
  return place;
}

std::string temporary_path(const FilePlace& place) {
  const std::string identity =
      std::to_string(place.folder_device) + ":" + std::to_string(place.folder_inode) + "/" + place.name;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(identity.data()), identity.size());
  static constexpr char HEX[] = "0123456789abcdef";
  std::string name = ".kolvo-";
  for (int i = 0; i < 8; ++i) {
    name += HEX[digest[i] >> 4];
    name += HEX[digest[i] & 15];
  }
  return (place.folder == "/" ? std::string() : place.folder) + "/" + name + ".tmp";
}

void remove_quietly(const std::string& path) { (void)file_steps().unlink(path.c_str()); }

Status rename_over(const std::string& from, const std::string& to) {
  if (file_steps().rename(from.c_str(), to.c_str()) != 0) return fail(std::strerror(errno));
  return ok();
}

Status sync_folder(const std::string& folder) {
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return fail(std::strerror(errno));
  if (file_steps().fsync(fd.get()) != 0) return fail(std::strerror(errno));
  return ok();
}

Status create_folders(const std::string& folder, mode_t mode) {
  if (folder.empty()) return ok();
  struct stat info{};
  if (::stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return ok();
    return fail("cannot create the folder " + shown_path(folder) + ": " + std::strerror(ENOTDIR));
  }
  const std::string parent = parent_of(folder);
  if (!parent.empty() && parent != folder) KOLVO_TRY_STATUS(create_folders(parent, mode));
  if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) {
    return fail("cannot create the folder " + shown_path(folder) + ": " + std::strerror(errno));
  }
  return ok();
}

Status write_over(const FilePlace& place, [[maybe_unused]] const TargetLock& turn, std::string_view bytes,
                  mode_t file_mode) {
  const std::string temporary = temporary_path(place);
  remove_quietly(temporary);
  Status written = [&]() -> Status {
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, file_mode));
    if (!fd.valid()) return fail(std::strerror(errno));
    Status status = ::fchmod(fd.get(), file_mode) == 0 ? ok() : fail(std::strerror(errno));
    if (status) status = write_all(fd.get(), bytes);
    if (status && file_steps().fsync(fd.get()) != 0) status = fail(std::strerror(errno));
    if (fd.close() != 0 && status) status = fail(std::strerror(errno));
    if (status) status = rename_over(temporary, place.absolute);
    return status;
  }();
  if (!written) remove_quietly(temporary);
  return written;
}

Status replace_file(const std::string& path, std::string_view bytes, const ReplaceOptions& options) {
  if (options.folder_mode) KOLVO_TRY_STATUS(create_folders(parent_of(path), *options.folder_mode));
  KOLVO_TRY(FilePlace place, file_place(path));
  KOLVO_TRY(TargetLock turn, TargetLock::acquire(place));
  KOLVO_TRY_STATUS(write_over(place, turn, bytes, options.file_mode));
  const Status synced = sync_folder(place.folder);
  if (!synced) {
    return fail("the system did not confirm that it reached the disk: " + synced.error().message);
  }
  return ok();
}

}  // namespace kolvo::files
