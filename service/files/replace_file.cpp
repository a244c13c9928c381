/*
 * Puts new content in place by writing a temporary file, syncing it and renaming it over the
 * target. Missing folders are made first when asked for, then the target's lock is taken and held
 * until the return. A failure up to the rename removes the temporary file again.
 */
#include "service/files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "design/store/file_replace.h"

namespace kolvo::service {

namespace store = design::store;

namespace {

// One write may take fewer bytes than asked: with 4 of 10 taken, the next call offers the other 6.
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

Status create_folders(const std::string& folder, mode_t mode) {
  if (folder.empty()) return ok();
  struct stat info{};
  if (::stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return ok();
    return fail("cannot create the folder " + store::shown_path(folder) + ": " + std::strerror(ENOTDIR));
  }
  const std::string parent = parent_of(folder);
  // mkdir makes one level, so ancestors come first; "/" is its own parent, which ends the
  // recursion.
  if (!parent.empty() && parent != folder) KOLVO_TRY_STATUS(create_folders(parent, mode));
  // EEXIST counts as success: another process may have made the folder since the stat.
  if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) {
    return fail("cannot create the folder " + store::shown_path(folder) + ": " + std::strerror(errno));
  }
  return ok();
}

Status replace_file(const std::string& path, std::string_view bytes, const ReplaceOptions& options) {
  if (options.folder_mode) KOLVO_TRY_STATUS(create_folders(parent_of(path), *options.folder_mode));
  KOLVO_TRY(store::FilePlace place, store::file_place(path));
  KOLVO_TRY(store::TargetLock turn, store::TargetLock::acquire(place));
  const std::string temporary = store::temporary_path(place);
  // A leftover of an interrupted write would make O_EXCL fail; the lock is already held here.
  store::remove_quietly(temporary);
  Status written = [&]() -> Status {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.file_mode);
    if (fd < 0) return fail(std::strerror(errno));
    // The umask may have narrowed the mode given to open; fchmod sets it exactly.
    Status status = ::fchmod(fd, options.file_mode) == 0 ? ok() : fail(std::strerror(errno));
    if (status) status = write_all(fd, bytes);
    // Synced before the rename, or a crash could leave the target's name on content not yet on
    // disk.
    if (status && store::file_steps().fsync(fd) != 0) status = fail(std::strerror(errno));
    if (::close(fd) != 0 && status) status = fail(std::strerror(errno));
    if (status) status = store::rename_over(temporary, place.absolute);
    return status;
  }();
  if (!written) {
    store::remove_quietly(temporary);
    return written;
  }
  // The rename itself is durable only once the folder is synced. A failure here is returned
  // although the new content is already in place.
  const Status synced = store::sync_folder(place.folder);
  if (!synced) {
    return fail("the system did not confirm that it reached the disk: " + synced.error().message);
  }
  return ok();
}

}  // namespace kolvo::service
