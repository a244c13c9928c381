// Replacing a file whole: the new content goes to a temporary file beside the
// target, is synced, renamed over the target, and the folder is synced, so a
// crash or a power cut leaves the old file or the new one, never a mix or an
// empty file. Replacements of one target take turns, within the process and
// between processes. Design saves (which fill the temporary file through
// SQLite), the component library, the settings, the token file and the
// bug-report outbox write through here; the export folder takes the same turn.
//
// The file-system steps go through a replaceable table so that tests can fail
// any one of them; SQLite's own writes are failed through a test VFS.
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

// Where a target lives: the folder resolved once (links in it followed, so
// no later step meets one), the file name as its raw bytes, and the folder's
// identity (device and inode), which with the name keys the target's lock and
// temporary file.
struct FilePlace {
  std::string absolute;  // folder + "/" + name
  std::string folder;
  std::string name;
  std::string given;  // the target as the caller named it, for messages
  std::uint64_t folder_device = 0;
  std::uint64_t folder_inode = 0;
};
// Fails with the target as given + " is not a file path" when there is no
// folder or no file name (a root, a path ending in "/", "." or ".."), or with
// "cannot reach the folder of {target}: " + the system's reason when the
// folder cannot be resolved.
Result<FilePlace> file_place(const std::string& target);

// How long a save waits for another save of its target.
inline constexpr std::chrono::milliseconds TARGET_LOCK_LIMIT{10000};

// Held while one target is being replaced: saves of one target take turns,
// between threads (keyed by the folder's identity and the raw name, so two
// names never share a turn or a temporary file) and between processes (an
// exclusive `flock` on the folder, which the GUI, the server and the export
// all take). A save that cannot have its turn within the limit fails with a
// sentence.
class TargetLock {
 public:
  // How a turn's failures speak of it: "{refusal}: {another} did not finish
  // within {n} s", or "{refusal}: " and the system's reason. Empty: the
  // save's words, "cannot save {target}" and "another save of it".
  struct Words {
    std::string refusal;
    std::string another;
  };
  static Result<TargetLock> acquire(const FilePlace& place, std::chrono::milliseconds limit = TARGET_LOCK_LIMIT,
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
// identity and the raw name, and ".tmp": short whatever the name's length,
// and the same for every save of the target, so that the next save removes
// what a killed one left (it holds the target's lock while it does).
std::string temporary_path(const FilePlace& place);

// The path as the system gives it, invalid UTF-8 replaced, for messages; a
// path holding a control byte (a line feed the file system allows) is shown
// quoted and escaped (quoted_text).
std::string shown_path(const std::string& path);

// Removes the file, ignoring every failure.
void remove_quietly(const std::string& path);
// Renames over the target; fails with the system's text.
Status rename_over(const std::string& from, const std::string& to);
// Makes the folder's entries durable (after a rename); fails with the
// system's text.
Status sync_folder(const std::string& folder);

struct ReplaceOptions {
  mode_t file_mode = 0644;  // the new file's permission bits, whatever the umask
  // Missing folders above the file are created with these bits (umask
  // applied as well); none: a missing folder fails the write.
  std::optional<mode_t> folder_mode = 0755;
};

// Writes `bytes` as the whole content of `path`, taking the target's turn for
// the write: the temporary file is created exclusively, never through a link,
// so a link planted at the target is replaced, not followed. Fails with the
// reason alone (the system's text, "cannot create the folder {folder}:
// {reason}", the lock's sentence, or "the system did not confirm that it
// reached the disk: {reason}" once the new content is in place); callers say
// which file it was.
Status replace_file(const std::string& path, std::string_view bytes, const ReplaceOptions& options = {});

// The steps of replace_file once the turn is taken, for a caller that holds
// the target's turn across a read and the write (`turn` is that proof): the
// bytes go to the temporary file (created exclusively, never through a link)
// with exactly `file_mode`, are synced and renamed over the target; a failure
// removes the temporary file, leaves the target as it was and comes back with
// the system's text. The folder is not synced here: the caller does, with its
// own sentence should that fail (the new content is then in place).
Status write_over(const FilePlace& place, const TargetLock& turn, std::string_view bytes, mode_t file_mode);

// Creates the folder and every missing one above it with `mode`; fails with
// "cannot create the folder {folder}: {reason}".
Status create_folders(const std::string& folder, mode_t mode);

}  // namespace kolvo::files
