// What a design file is when this program reads or replaces it, and the
// locks that let other SQLite programs' readers and writers work beside us.
//
// A save replaces the file by a rename, which goes around both the file's
// mode and any lock another program holds on it; so before it renames, a
// save checks the file's mode, takes the lock a SQLite writer takes, and
// compares the file with what this design last read or wrote (its identity).
// An open takes the lock a SQLite reader takes while it copies the bytes.
//
// The locks are SQLite's own protocol for POSIX systems (byte ranges past
// the first gibibyte: the pending byte, the reserved byte and the shared
// range), taken as open-file-description locks: they conflict with SQLite's
// process-wide record locks in other programs, and another descriptor of the
// same file closed elsewhere in this process does not drop them.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"

namespace kolvo::design::store {

// The file as one read or write left it: a save elsewhere changes at least
// one of these (a rename makes a new inode; a write in place changes the
// modification time, and SQLite's own writers the header's change counter).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::uint32_t change_counter = 0;  // bytes 24..27 of a SQLite header; 0 for another file
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the open file `fd`; fails with the system's text.
Result<FileIdentity> file_identity(int fd);

// Whether the file's mode denies this process writing it: the write bit of
// the class the process falls in (owner, group, others), read from the mode
// alone, so that a process that may write anyway (root) is told the same.
bool mode_denies_writing(const struct stat& info);

// How a file is held, as SQLite names its locks: a reader's, a writer's
// while it prepares its change (other readers go on), a writer's at commit.
enum class SqliteLockLevel { Shared, Reserved, Exclusive };

// One lock of SQLite's protocol on an open file, released when destroyed (the
// descriptor must outlive it). Taking it is retried until `limit` passes; a
// lock another program keeps past that fails with "the file is in use by
// another program". An exclusive lock needs a descriptor open for writing.
// On a file system that keeps no record locks the lock is granted empty.
class SqliteFileLock {
 public:
  static Result<SqliteFileLock> acquire(int fd, SqliteLockLevel level, std::chrono::milliseconds limit);
  // Takes the rest of SQLite's steps up to `level`, waiting as acquire does;
  // a failure keeps the lock as it was.
  Status raise(SqliteLockLevel level, std::chrono::milliseconds limit);
  SqliteFileLock(SqliteFileLock&& other) noexcept;
  SqliteFileLock& operator=(SqliteFileLock&&) = delete;
  SqliteFileLock(const SqliteFileLock&) = delete;
  SqliteFileLock& operator=(const SqliteFileLock&) = delete;
  ~SqliteFileLock();

 private:
  SqliteFileLock(int fd, int steps) : fd_(fd), steps_(steps) {}
  int fd_ = -1;    // -1 once moved from, or on a file system without locks
  int steps_ = 0;  // how many of SQLite's steps are held
};

// Whether another program holds SQLite's reserved lock on the file: it is in
// the middle of a transaction, so a journal beside the file is its live one,
// not one left by a transaction cut short.
bool reserved_by_another(int fd);

// The sentence of a lock held past the wait.
inline constexpr std::string_view FILE_IN_USE = "the file is in use by another program";

}  // namespace kolvo::design::store
