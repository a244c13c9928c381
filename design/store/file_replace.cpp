/*
 * Replaces a file as a whole: works out its folder and name, builds a temporary path beside it,
 * renames the finished temporary over the target and syncs the folder. The rename, unlink and
 * fsync calls go through one process-wide FileSteps pointer, so a scope can swap in other steps. A
 * TargetLock makes threads of this process take turns on one path; it locks nothing on disk.
 */
#include "design/store/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "base/unicode.h"

namespace kolvo::design::store {

namespace {

FileSteps& system_steps() {
  static FileSteps steps;
  return steps;
}

// Atomic, since any thread may read the pointer while a ScopedFileSteps swaps it. Nested scopes
// must end in reverse order, or an older pointer is put back.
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

}  // namespace

int FileSteps::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSteps::unlink(const char* path) { return ::unlink(path); }
int FileSteps::fsync(int fd) { return ::fsync(fd); }

FileSteps& file_steps() { return *current_steps().load(); }

ScopedFileSteps::ScopedFileSteps(FileSteps& steps) : previous_(current_steps().exchange(&steps)) {}
ScopedFileSteps::~ScopedFileSteps() { current_steps().store(previous_); }

// Paths are compared as text, so two spellings of one file do not exclude each other. A thread
// that already holds the path would wait for itself forever.
TargetLock::TargetLock(std::string absolute_path) : path_(std::move(absolute_path)) {
  LockTable& table = lock_table();
  std::unique_lock lock(table.mutex);
  LockTable::Entry& entry = table.paths[path_];  // map entries stay where they are
  ++entry.users;
  table.freed.wait(lock, [&] { return !entry.held; });
  entry.held = true;
}

TargetLock::~TargetLock() {
  LockTable& table = lock_table();
  {
    std::lock_guard lock(table.mutex);
    auto entry = table.paths.find(path_);
    entry->second.held = false;
    // Waiters are counted too, so the entry they refer to is erased only after the last one
    // leaves.
    if (--entry->second.users == 0) table.paths.erase(entry);
  }
  // All are woken because waiters for different paths share the condition; waking one could pick a
  // thread whose path is still held.
  table.freed.notify_all();
}

Result<FilePlace> file_place(const std::string& target) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(target, error);
  if (error) return fail(error.message());
  absolute = absolute.lexically_normal();
  // Normalising leaves a path ending in "/", "." or ".." with no file name.
  std::string name = absolute.filename().string();
  // "/a/b/../c.db" gives folder "/a" and name "c.db", by text alone, without following links.
  std::string folder = absolute.parent_path().string();
  if (name.empty() || name == "." || name == ".." || folder.empty()) return fail(target + " is not a file path");
  return FilePlace{absolute.string(), folder, name};
}

// In the target's own folder, as a rename cannot cross file systems: "/a" and "b.db" in process 77
// give "/a/.b.db-77.tmp".
std::string temporary_path(const FilePlace& place) {
  std::string folder = place.folder;
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + "." + valid_utf8(place.name) + "-" + std::to_string(::getpid()) + ".tmp";
}

void remove_quietly(const std::string& path) { (void)file_steps().unlink(path.c_str()); }

Status rename_over(const std::string& from, const std::string& to) {
  if (file_steps().rename(from.c_str(), to.c_str()) != 0) return fail(std::strerror(errno));
  return ok();
}

// A rename changes the folder's entries, so the folder itself must be synced for the new name to
// survive a power loss.
Status sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  int synced = file_steps().fsync(fd);
  // Kept before close, which may overwrite errno.
  int error = errno;
  ::close(fd);
  if (synced != 0) return fail(std::strerror(error));
  return ok();
}

}  // namespace kolvo::design::store
