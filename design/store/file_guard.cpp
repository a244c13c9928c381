#include "design/store/file_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "base/files/file_replace.h"

namespace kolvo::design::store {

namespace {

// SQLite's lock bytes (os_unix.c): never read or written, only locked.
constexpr off_t PENDING_BYTE = 0x40000000;
constexpr off_t RESERVED_BYTE = PENDING_BYTE + 1;
constexpr off_t SHARED_FIRST = PENDING_BYTE + 2;
constexpr off_t SHARED_SIZE = 510;

// One open-file-description lock request: true when granted.
bool set_lock(int fd, short type, off_t start, off_t length) {
  struct flock request{};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = start;
  request.l_len = length;
  request.l_pid = 0;
  while (true) {
    if (::fcntl(fd, F_OFD_SETLK, &request) == 0) return true;
    if (errno != EINTR) return false;
  }
}

void release_all(int fd) { (void)set_lock(fd, F_UNLCK, PENDING_BYTE, SHARED_SIZE + 2); }

// SQLite's shared lock: the pending byte read-locked for the moment of
// taking the shared range, so that a writer waiting for its exclusive lock
// (holding the pending byte) keeps new readers out.
bool take_shared(int fd) {
  if (!set_lock(fd, F_RDLCK, PENDING_BYTE, 1)) return false;
  const bool shared = set_lock(fd, F_RDLCK, SHARED_FIRST, SHARED_SIZE);
  (void)set_lock(fd, F_UNLCK, PENDING_BYTE, 1);
  return shared;
}

}  // namespace

Result<FileIdentity> file_identity(int fd) {
  struct stat info{};
  if (::fstat(fd, &info) != 0) return fail(std::strerror(errno));
  FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.inode = static_cast<std::uint64_t>(info.st_ino);
  identity.size = static_cast<std::int64_t>(info.st_size);
  identity.modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  unsigned char counter[4] = {};
  if (info.st_size >= 28 && ::pread(fd, counter, sizeof counter, 24) == static_cast<ssize_t>(sizeof counter)) {
    identity.change_counter = (std::uint32_t{counter[0]} << 24) | (std::uint32_t{counter[1]} << 16) |
                              (std::uint32_t{counter[2]} << 8) | std::uint32_t{counter[3]};
  }
  return identity;
}

Result<FileIdentity> design_file_identity(int fd, const std::string& path) {
  KOLVO_TRY(FileIdentity identity, file_identity(fd));
  Result<WalIdentity> wal = read_wal_identity(path + "-wal");
  if (!wal) return fail("its write-ahead log " + files::shown_path(path + "-wal") + " cannot be read: " + wal.error().message);
  identity.wal = *wal;
  return identity;
}

Result<FileLocation> file_location(const std::string& path) {
  KOLVO_TRY(files::FilePlace place, files::file_place(path));
  return FileLocation{place.folder_device, place.folder_inode, place.name};
}

namespace {

bool in_group(gid_t group) {
  if (group == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  for (int k = 0; k < got; ++k) {
    if (groups[static_cast<std::size_t>(k)] == group) return true;
  }
  return false;
}

}  // namespace

bool mode_denies_writing(const struct stat& info) {
  if (info.st_uid == ::geteuid()) return (info.st_mode & S_IWUSR) == 0;
  if (in_group(info.st_gid)) return (info.st_mode & S_IWGRP) == 0;
  return (info.st_mode & S_IWOTH) == 0;
}

OwnerKept owner_a_save_keeps(const struct stat& info) {
  if (::geteuid() == 0) return {};
  return OwnerKept{info.st_uid == ::geteuid(), in_group(info.st_gid)};
}

namespace {

// The steps a SQLite writer takes in turn, each kept once granted: the
// shared lock, the reserved byte (no other writer), the pending byte (no
// new reader), the shared range for writing (the readers gone). Takes the
// steps from `step` up to `steps`, retrying until `limit` passes; `step`
// ends at the steps held. `from_nothing`: a step refused gives back every
// step taken before the wait, so the wait holds no lock.
Status take_steps(int fd, int& step, int steps, std::chrono::milliseconds limit, bool from_nothing) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    bool granted = true;
    while (granted && step < steps) {
      switch (step) {
        case 0: granted = take_shared(fd); break;
        case 1: granted = set_lock(fd, F_WRLCK, RESERVED_BYTE, 1); break;
        case 2: granted = set_lock(fd, F_WRLCK, PENDING_BYTE, 1); break;
        default: granted = set_lock(fd, F_WRLCK, SHARED_FIRST, SHARED_SIZE); break;
      }
      if (granted) ++step;
    }
    if (step == steps) return ok();
    const int error = errno;
    if (from_nothing && step > 0) {
      release_all(fd);
      step = 0;
    }
    errno = error;
    if (error != EAGAIN && error != EACCES) return fail(std::strerror(error));
    if (std::chrono::steady_clock::now() >= deadline) return fail(std::string(FILE_IN_USE));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int steps_of(SqliteLockLevel level) {
  switch (level) {
    case SqliteLockLevel::Shared: return 1;
    case SqliteLockLevel::Reserved: return 2;
    case SqliteLockLevel::Exclusive: return 4;
  }
  return 4;
}

}  // namespace

Result<SqliteFileLock> SqliteFileLock::acquire(int fd, SqliteLockLevel level, std::chrono::milliseconds limit) {
  int step = 0;
  Status taken = take_steps(fd, step, steps_of(level), limit, true);
  if (taken) return SqliteFileLock(fd, step);
  const int error = errno;
  release_all(fd);
  // A file system without record locks (SQLite's own locking fails there
  // too): the file is read and replaced as before locks were taken.
  if (error == ENOLCK || error == EINVAL || error == EOPNOTSUPP) return SqliteFileLock(-1, 0);
  return fail(taken.error());
}

Status SqliteFileLock::raise(SqliteLockLevel level, std::chrono::milliseconds limit) {
  if (fd_ < 0) return ok();
  Status taken = take_steps(fd_, steps_, std::max(steps_, steps_of(level)), limit, false);
  if (!taken && (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP)) return ok();
  return taken;
}

SqliteFileLock::SqliteFileLock(SqliteFileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), steps_(std::exchange(other.steps_, 0)) {}

SqliteFileLock::~SqliteFileLock() {
  if (fd_ >= 0) release_all(fd_);
}

bool reserved_by_another(int fd) {
  struct flock probe{};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = RESERVED_BYTE;
  probe.l_len = 1;
  probe.l_pid = 0;
  if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
  return probe.l_type != F_UNLCK;
}

}  // namespace kolvo::design::store
