// Replacing a file whole: the new content goes to a temporary file beside the
// target, is synced, renamed over the target, and the folder is synced, so a
// crash or a power cut leaves the old file or the new one, never a mix or an
// empty file. Replacements of one target within the process take turns (the
// temporary name depends only on the target and the process).
//
// The file-system steps go through a replaceable table so that tests can fail
// any one of them; SQLite's own writes are failed through a test VFS.
#pragma once

#include <string>

#include "base/result.h"

namespace kolvo::design::store {

// The steps, each answering as the system call does (0, or -1 with errno).
class FileSteps {
 public:
  virtual ~FileSteps() = default;
  virtual int rename(const char* from, const char* to);
  virtual int unlink(const char* path);
  virtual int fsync(int fd);
};

// The steps in use: the system's, unless a test installed others.
FileSteps& file_steps();

// Installs other steps for its lifetime (tests; one at a time).
class ScopedFileSteps {
 public:
  explicit ScopedFileSteps(FileSteps& steps);
  ~ScopedFileSteps();
  ScopedFileSteps(const ScopedFileSteps&) = delete;
  ScopedFileSteps& operator=(const ScopedFileSteps&) = delete;

 private:
  FileSteps* previous_;
};

// Held while one target is being replaced; a second holder of the same
// absolute path waits. The process-wide table forgets a path when its last
// holder leaves.
class TargetLock {
 public:
  explicit TargetLock(std::string absolute_path);
  ~TargetLock();
  TargetLock(const TargetLock&) = delete;
  TargetLock& operator=(const TargetLock&) = delete;

 private:
  std::string path_;
};

// Where a target lives: made absolute against the current folder without
// touching the file system, split into folder and file name.
struct FilePlace {
  std::string absolute;
  std::string folder;
  std::string name;
};
// Fails with the system's text, or with the target as given + " is not a
// file path" when there is no folder or no file name (a root, a path ending
// in "/", "." or "..").
Result<FilePlace> file_place(const std::string& target);

// The folder, "/.", the file name (invalid UTF-8 replaced), "-", the process
// id and ".tmp": box.kolvo saved by process 4242 goes first to .box.kolvo-4242.tmp.
std::string temporary_path(const FilePlace& place);

// Removes the file, ignoring every failure.
void remove_quietly(const std::string& path);
// Renames over the target; fails with the system's text.
Status rename_over(const std::string& from, const std::string& to);
// Makes the folder's entries durable (after a rename); fails with the
// system's text.
Status sync_folder(const std::string& folder);

}  // namespace kolvo::design::store
