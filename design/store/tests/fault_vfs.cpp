/*
 * Forwards SQLite's file calls to the VFS that was the default at installation, and turns one
 * chosen mutation into an error code or a SIGKILL. Opening a file through vfs_open ties it to a
 * wrapper whose methods ask strike() before they pass a change on. FaultSteps asks the same
 * strike(), so SQLite's changes and the replacement steps share one running count in fault_plan().
 * The plan's folder has to be set before a file is opened, since whether its writes count is
 * settled at that moment.
 */
#include "design/store/tests/fault_vfs.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kolvo::design::store::testing {

namespace {

sqlite3_vfs* real_vfs = nullptr;

// A plain prefix comparison of the path as given. SQLite passes a null name for its temporary
// files, which therefore don't count.
bool watched(const char* path) {
  const std::string& folder = fault_plan().folder;
  return path != nullptr && !folder.empty() && std::strncmp(path, folder.c_str(), folder.size()) == 0;
}

// True when this mutation is the one that fails.
bool strike() {
  // Has a side effect: each call counts one mutation, so callers test the path first and call this
  // last. With fail_at 3, calls one and two return false, the third true and the fourth false
  // again, so later work, such as a rollback, goes through. With fail_at 0 and seen starting at 0,
  // nothing fails and seen ends as the total.
  FaultPlan& plan = fault_plan();
  if (plan.folder.empty()) return false;
  if (++plan.seen != plan.fail_at) return false;
  // Runs before the caller forwards the change, so the process ends with that mutation not done.
  if (plan.kill) ::raise(SIGKILL);
  return true;
}

// `base` must stay the first member: SQLite holds only a sqlite3_file pointer, which real_of() and
// counts() cast back to this struct. `watched` is kept because the later calls carry no path.
struct FaultFile {
  sqlite3_file base;
  sqlite3_file* real;
  bool watched;
};

sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<FaultFile*>(file)->real; }
bool counts(sqlite3_file* file) { return reinterpret_cast<FaultFile*>(file)->watched; }

int file_close(sqlite3_file* file) {
  int code = real_of(file)->pMethods != nullptr ? real_of(file)->pMethods->xClose(real_of(file)) : SQLITE_OK;
  return code;
}
int file_read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return real_of(file)->pMethods->xRead(real_of(file), buffer, amount, offset);
}
int file_write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  if (counts(file) && strike()) return SQLITE_IOERR_WRITE;
  return real_of(file)->pMethods->xWrite(real_of(file), buffer, amount, offset);
}
int file_truncate(sqlite3_file* file, sqlite3_int64 size) {
  if (counts(file) && strike()) return SQLITE_IOERR_TRUNCATE;
  return real_of(file)->pMethods->xTruncate(real_of(file), size);
}
int file_sync(sqlite3_file* file, int flags) {
  if (counts(file) && strike()) return SQLITE_IOERR_FSYNC;
  return real_of(file)->pMethods->xSync(real_of(file), flags);
}
int file_size(sqlite3_file* file, sqlite3_int64* size) { return real_of(file)->pMethods->xFileSize(real_of(file), size); }
int file_lock(sqlite3_file* file, int level) { return real_of(file)->pMethods->xLock(real_of(file), level); }
int file_unlock(sqlite3_file* file, int level) { return real_of(file)->pMethods->xUnlock(real_of(file), level); }
int file_reserved(sqlite3_file* file, int* out) {
  return real_of(file)->pMethods->xCheckReservedLock(real_of(file), out);
}
int file_control(sqlite3_file* file, int op, void* arg) {
  return real_of(file)->pMethods->xFileControl(real_of(file), op, arg);
}
int file_sector(sqlite3_file* file) { return real_of(file)->pMethods->xSectorSize(real_of(file)); }
int file_characteristics(sqlite3_file* file) {
  return real_of(file)->pMethods->xDeviceCharacteristics(real_of(file));
}

// Version 1 tells SQLite that the shared-memory and memory-mapping entries, null here, are not to
// be used; a connection can then use WAL only in exclusive locking mode.
const sqlite3_io_methods FILE_METHODS = {
    1,           file_close,   file_read,    file_write,    file_truncate,   file_sync,
    file_size,   file_lock,    file_unlock,  file_reserved, file_control,    file_sector,
    file_characteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int vfs_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* ours = reinterpret_cast<FaultFile*>(file);
  // Null methods tell SQLite there is nothing to close, which covers the early return below.
  ours->base.pMethods = nullptr;
  // The real file lives directly behind the wrapper, in the same block that SQLite allocates from
  // szOsFile.
  ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
  ours->watched = watched(name);
  // The flag alone decides: an open that may create counts even when the file already exists.
  if (ours->watched && (flags & SQLITE_OPEN_CREATE) != 0 && strike()) return SQLITE_CANTOPEN;
  int code = real_vfs->xOpen(real_vfs, name, ours->real, flags, out_flags);
  // Follows the real file's methods, not `code`: SQLite closes a file whose methods are set even
  // after a failed open, and file_close must then reach the real one.
  if (ours->real->pMethods != nullptr) ours->base.pMethods = &FILE_METHODS;
  return code;
}
// Counts as one mutation, whether or not a directory sync is asked for with it.
int vfs_delete(sqlite3_vfs*, const char* name, int sync_dir) {
  if (watched(name) && strike()) return SQLITE_IOERR_DELETE;
  return real_vfs->xDelete(real_vfs, name, sync_dir);
}
int vfs_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return real_vfs->xAccess(real_vfs, name, flags, out);
}
int vfs_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return real_vfs->xFullPathname(real_vfs, name, size, out);
}
void* vfs_dl_open(sqlite3_vfs*, const char* name) { return real_vfs->xDlOpen(real_vfs, name); }
void vfs_dl_error(sqlite3_vfs*, int size, char* out) { real_vfs->xDlError(real_vfs, size, out); }
void (*vfs_dl_sym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return real_vfs->xDlSym(real_vfs, handle, symbol);
}
void vfs_dl_close(sqlite3_vfs*, void* handle) { real_vfs->xDlClose(real_vfs, handle); }
int vfs_randomness(sqlite3_vfs*, int size, char* out) { return real_vfs->xRandomness(real_vfs, size, out); }
int vfs_sleep(sqlite3_vfs*, int micros) { return real_vfs->xSleep(real_vfs, micros); }
int vfs_current_time(sqlite3_vfs*, double* out) { return real_vfs->xCurrentTime(real_vfs, out); }
int vfs_last_error(sqlite3_vfs*, int size, char* out) { return real_vfs->xGetLastError(real_vfs, size, out); }
int vfs_current_time64(sqlite3_vfs*, sqlite3_int64* out) { return real_vfs->xCurrentTimeInt64(real_vfs, out); }

// SQLite keeps the pointer it is given at registration, so this needs static lifetime.
sqlite3_vfs fault_vfs = {};

}  // namespace

FaultPlan& fault_plan() {
  static FaultPlan plan;
  return plan;
}

void install_fault_vfs() {
  // A second run would find fault_vfs itself as the default, and each forwarded call would then
  // recurse without end.
  if (real_vfs != nullptr) return;
  real_vfs = sqlite3_vfs_find(nullptr);
  fault_vfs.iVersion = 2;
  // Room for both the wrapper and the real file behind it, as vfs_open lays them out.
  fault_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + real_vfs->szOsFile;
  fault_vfs.mxPathname = real_vfs->mxPathname;
  fault_vfs.zName = "kolvo-fault";
  fault_vfs.xOpen = vfs_open;
  fault_vfs.xDelete = vfs_delete;
  fault_vfs.xAccess = vfs_access;
  fault_vfs.xFullPathname = vfs_full_pathname;
  fault_vfs.xDlOpen = vfs_dl_open;
  fault_vfs.xDlError = vfs_dl_error;
  fault_vfs.xDlSym = vfs_dl_sym;
  fault_vfs.xDlClose = vfs_dl_close;
  fault_vfs.xRandomness = vfs_randomness;
  fault_vfs.xSleep = vfs_sleep;
  fault_vfs.xCurrentTime = vfs_current_time;
  fault_vfs.xGetLastError = vfs_last_error;
  fault_vfs.xCurrentTimeInt64 = vfs_current_time64;
  sqlite3_vfs_register(&fault_vfs, 1);
}

int FaultSteps::rename(const char* from, const char* to) {
  // Judged by the destination; on a strike the base step is not called, so both names stay as they
  // were.
  if (watched(to) && strike()) {
    errno = EIO;
    return -1;
  }
  return FileSteps::rename(from, to);
}

int FaultSteps::unlink(const char* path) {
  if (watched(path) && strike()) {
    errno = EIO;
    return -1;
  }
  return FileSteps::unlink(path);
}

int FaultSteps::fsync(int fd) {
  // Only the folder sync of a replacement comes through here.
  if (strike()) {
    errno = EIO;
    return -1;
  }
  return FileSteps::fsync(fd);
}

}  // namespace kolvo::design::store::testing
