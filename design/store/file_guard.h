// A design file's identity, and the locks that let other SQLite programs work
// beside us. A rename goes around the file's mode and any lock on it, so
// before renaming a save checks the mode, takes a SQLite writer's lock and
// compares the identity; an open takes a reader's lock while it copies.
//
// The locks are SQLite's POSIX protocol (pending byte, reserved byte and
// shared range past the first gibibyte), taken as open-file-description
// locks: they conflict with SQLite's process-wide record locks elsewhere, and
// closing another descriptor of the file in this process does not drop them.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "design/store/wal_file.h"

namespace kolvo::design::store {

// A save elsewhere changes at least one field (a rename the inode, a write in
// place the modification time, SQLite's rollback writers the header's change
// counter, its WAL writers the log beside the file).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::uint32_t change_counter = 0;  // bytes 24..27 of a SQLite header; 0 for another file
  WalIdentity wal;                   // what SQLite would play from the `-wal` beside it
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The file alone, its log left out.
Result<FileIdentity> file_identity(int fd);
// The file at `path`, open as `fd`, with the log beside it.
Result<FileIdentity> design_file_identity(int fd, const std::string& path);

// Where a design's file is, whatever the spelling of its path: the folder's
// device and inode and the name in it. A link to the folder, another
// spelling or a renamed folder name the same place.
struct FileLocation {
  std::uint64_t folder_device = 0;
  std::uint64_t folder_inode = 0;
  std::string name;
  friend bool operator==(const FileLocation&, const FileLocation&) = default;
};

// Fails as files::file_place fails.
Result<FileLocation> file_location(const std::string& path);

// The write bit of this process's class (owner, group, others), from the mode
// alone, so a process that may write anyway (root) is told the same.
bool mode_denies_writing(const struct stat& info);

// Whether a new file made by this process may be given the owner and the
// group of the file `info` describes (root may give any; others their own
// user, and a group they are in).
struct OwnerKept {
  bool owner = true;
  bool group = true;
};
OwnerKept owner_a_save_keeps(const struct stat& info);

// SQLite's names: a reader's, a writer's while it prepares (readers go on), a
// writer's at commit.
enum class SqliteLockLevel { Shared, Reserved, Exclusive };

// Released when destroyed; the descriptor must outlive it. Retried until
// `limit`, then fails with "the file is in use by another program". While
// acquire waits it holds nothing, as SQLite's own busy wait does: a writer
// that holds the reserved lock can then commit, where a reader's lock kept
// meanwhile would hold its commit back. Exclusive needs a descriptor open for
// writing. Without record locks in the file system it is granted empty.
class SqliteFileLock {
 public:
  static Result<SqliteFileLock> acquire(int fd, SqliteLockLevel level, std::chrono::milliseconds limit);
  // Waits as acquire does; a failure keeps the lock as it was.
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

// Another program mid-transaction: a journal beside the file is live, not one
// left by a transaction cut short.
bool reserved_by_another(int fd);

inline constexpr std::string_view FILE_IN_USE = "the file is in use by another program";

}  // namespace kolvo::design::store
