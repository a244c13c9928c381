// Replacing a file whole: a temporary file beside the target, synced, renamed
// over it, and the folder synced, so a crash or power cut leaves the old file
// or the new, never a mix or an empty file. Replacements of one target take
// turns, within the process and between processes; design saves fill the
// temporary file through SQLite.
//
// The file-system steps go through a replaceable table so that tests can fail
// any one; SQLite's own writes are failed through a test VFS.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/unique_fd.h"

namespace kolvo::files {

// The steps, each answering as the system call does (0, or -1 with errno).
class FileSteps {
 public:
  virtual ~FileSteps() = default;
  virtual int rename(const char* from, const char* to);
  virtual int unlink(const char* path);
  virtual int fsync(int fd);
};

// The system's unless a test installed others.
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

// The folder resolved once (links followed, so no later step meets one); its
// identity with the raw name keys the target's lock and temporary file.
struct FilePlace {
  std::string absolute;  // folder + "/" + name
  std::string folder;
  std::string name;      // raw bytes
  std::string given;  // the target as the caller named it, for messages
  std::uint64_t folder_device = 0;
  std::uint64_t folder_inode = 0;
};
// Fails with the target as given + " is not a file path" when there is no
// folder or no file name (a root, a path ending in "/", "." or ".."), or with
// "cannot reach the folder of {target}: " + the system's reason when the
// folder cannot be resolved.
Result<FilePlace> file_place(const std::string& target);

// How long a save waits for another of its target.
inline constexpr std::chrono::milliseconds TARGET_LOCK_LIMIT{10000};

// Saves of one target take turns between threads (keyed by the folder's
// identity and the raw name, so two names never share a turn or a temporary
// file) and between processes (an exclusive `flock` on the folder, which the
// GUI and the server both take; saves are short, so two files of one folder
// saved at once by two processes only wait a moment for each other). An
// export into a folder takes that folder's own turn (acquire_folder). No turn
// within the limit fails with a sentence.
class TargetLock {
 public:
  // "{refusal}: {another} did not finish within {n} s", or "{refusal}: " and
  // the system's reason. Empty: "cannot save {target}" and "another save of it".
  struct Words {
    std::string refusal;
    std::string another;
  };
  static Result<TargetLock> acquire(const FilePlace& place, std::chrono::milliseconds limit = TARGET_LOCK_LIMIT,
                                    const Words& words = {});
  // The turn of an existing folder written into for a long while (an export):
  // keyed by the folder itself and an exclusive `flock` on the folder, not on
  // the folder it stands in, so that writers of other folders beside it, and
  // saves of files there, never wait for it. Empty words: "cannot write into
  // {folder}" and "another writer". A folder removed or replaced while the
  // lock was awaited is locked as the name then finds it.
  static Result<TargetLock> acquire_folder(const std::string& folder, std::chrono::milliseconds limit,
                                           const Words& words = {});
  TargetLock(TargetLock&& other) noexcept;
  TargetLock& operator=(TargetLock&&) = delete;
  TargetLock(const TargetLock&) = delete;
  TargetLock& operator=(const TargetLock&) = delete;
  ~TargetLock();

 private:
  TargetLock(std::string key, UniqueFd folder_fd) : key_(std::move(key)), folder_fd_(std::move(folder_fd)) {}
  std::string key_;  // empty once moved from
  UniqueFd folder_fd_;
};

// The folder, "/.kolvo-", 16 hexadecimal digits of a hash of the folder's
// identity and the raw name, and ".tmp": short whatever the name, and the same
// for every save, so the next save (holding the lock) removes what a killed
// one left.
std::string temporary_path(const FilePlace& place);

// For messages: invalid UTF-8 replaced; a path holding a control byte is shown
// quoted and escaped (quoted_text).
std::string shown_path(const std::string& path);

void remove_quietly(const std::string& path);
// Fails with the system's text.
Status rename_over(const std::string& from, const std::string& to);
// After a rename; fails with the system's text.
Status sync_folder(const std::string& folder);

struct ReplaceOptions {
  mode_t file_mode = 0644;  // the new file's permission bits, whatever the umask
  // Missing folders above the file are created with these bits (umask
  // applied as well); none: a missing folder fails the write.
  std::optional<mode_t> folder_mode = 0755;
};

// Takes the target's turn; the temporary file is created exclusively, never
// through a link, so a link planted at the target is replaced, not followed.
// Fails with the reason alone (the system's text,
// "cannot create the folder {folder}: {reason}", the lock's sentence, or
// "the system did not confirm that it reached the disk: {reason}" once the new
// content is in place); callers say which file it was.
Status replace_file(const std::string& path, std::string_view bytes, const ReplaceOptions& options = {});

// replace_file's steps after the turn, for a caller holding it across a read
// and the write (`turn` is the proof); exactly `file_mode`. A failure removes
// the temporary file, leaves the target as it was and comes back with the
// system's text. The caller syncs the folder, with its own sentence should
// that fail (the new content is then in place).
Status write_over(const FilePlace& place, const TargetLock& turn, std::string_view bytes, mode_t file_mode);

// The folder and every missing one above it, with `mode`; fails with
// "cannot create the folder {folder}: {reason}".
Status create_folders(const std::string& folder, mode_t mode);

}  // namespace kolvo::files
